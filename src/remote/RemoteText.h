#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Remote text is bytes: names on a server need not be UTF-8. This codec reads UTF-8 and keeps
// every byte that is not part of valid UTF-8 as the lone code unit U+DC80 plus the byte, which
// encode() writes back as that byte, so any name survives the way to a QString and back.
namespace RemoteText {
QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);

// True for a code unit that stands for an undecodable byte.
constexpr bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// A copy of the same length in which each escaped byte is U+FFFD: regular expressions match
// nothing in a string that holds a lone surrogate, and views show U+FFFD for such a byte.
// Offsets into the copy are offsets into the original.
QString shown(QStringView text);
} // namespace RemoteText
