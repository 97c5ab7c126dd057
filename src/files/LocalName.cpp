#include "files/LocalName.h"

#include "platform/Text.h"
#include "remote/RemoteText.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

// Characters that show nothing (or a blank that reads as no character) and that no script
// needs in a name: the soft hyphen, the Hangul, half-width Hangul and Braille fillers, the
// Khmer inherent vowels, the Mongolian vowel separator, the zero-width space, the word joiner
// and the invisible operators, the deprecated format controls (which swap mirrored characters
// and shape digits), the interlinear annotation marks, the byte order mark, the shorthand and
// musical format controls. The joiners U+200C and U+200D are not among them: Persian, the
// Indic scripts and emoji sequences need them.
bool invisible(char32_t c)
{
    switch (c) {
    case 0x00AD:
    case 0x115F:
    case 0x1160:
    case 0x17B4:
    case 0x17B5:
    case 0x180E:
    case 0x200B:
    case 0x2800:
    case 0x3164:
    case 0xFEFF:
    case 0xFFA0:
        return true;
    default:
        return (c >= 0x2060 && c <= 0x2064) || (c >= 0x206A && c <= 0x206F) ||
               (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
               (c >= 0x1D173 && c <= 0x1D17A);
    }
}

// The tag characters: invisible copies of ASCII (and the language tag U+E0001), which can
// carry a whole hidden text.
bool isTag(char32_t c)
{
    return c >= 0xE0000 && c <= 0xE007F;
}

constexpr char32_t WavingBlackFlag = 0x1F3F4;
constexpr char32_t CancelTag = 0xE007F;
// The longest subdivision code of a flag (two letters or three digits for the region, and up
// to four letters or digits after them).
constexpr int LongestSubdivision = 7;

bool isSubdivisionTag(char32_t c)
{
    return (c >= 0xE0030 && c <= 0xE0039) || (c >= 0xE0061 && c <= 0xE007A);
}

// A character that must not stand in a local name whatever stands around it: tags are judged
// by refusedAt() in their sequence.
bool refusedAlone(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 ||
           Text::isDirectionControl(c) || invisible(c) || isTag(c);
}

// The characters of a text, each with where it stands. An escaped byte is a lone surrogate
// (U+DC80...U+DCFF) and stands for itself: not a character of the ranges above.
struct Character {
    char32_t code;
    qsizetype at;
    qsizetype size;
};

QList<Character> characters(QStringView text)
{
    QList<Character> all;
    all.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            all.append({QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2});
            ++i;
        } else {
            all.append({c.unicode(), i, 1});
        }
    }
    return all;
}

// Which of the characters a local name can't hold. Tags may stand only in a flag of a
// subdivision (the flag of Scotland: the waving black flag, the tags of "gbsct", the cancel
// tag), the one form of tag sequence that shows as a picture; anywhere else they hide text.
QList<bool> refusedAt(const QList<Character> &all)
{
    QList<bool> refused(all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        refused[i] = refusedAlone(all.at(i).code);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).code != WavingBlackFlag)
            continue;
        qsizetype end = i + 1;
        while (end < all.size() && end - i - 1 < LongestSubdivision &&
               isSubdivisionTag(all.at(end).code))
            ++end;
        if (end > i + 1 && end < all.size() && all.at(end).code == CancelTag) {
            std::fill(refused.begin() + i + 1, refused.begin() + end + 1, false);
            i = end;
        }
    }
    return refused;
}

} // namespace

bool LocalName::allowed(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')))
        return false;
    const QList<bool> refused = refusedAt(characters(name));
    return std::none_of(refused.cbegin(), refused.cend(), [](bool each) { return each; });
}

std::optional<QString> LocalName::refusedPart(const QString &path)
{
    const QStringList names = path.split(QLatin1Char('/'));
    const auto found = std::find_if(names.cbegin(), names.cend(),
                                    [](const QString &name) { return !allowed(name); });
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

QString LocalName::coded(const QString &text)
{
    const QString readable = RemoteText::shown(text);
    const QList<Character> all = characters(readable);
    const QList<bool> refused = refusedAt(all);
    QString shown;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Character &c = all.at(i);
        if (refused.at(i))
            shown += QStringLiteral("<U+%1>").arg(uint(c.code), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QStringView(readable).mid(c.at, c.size);
    }
    return shown;
}

QString LocalName::refusal(const QString &name)
{
    return QCoreApplication::translate("LocalName",
                                       "Quillmere can't save “%1” under that name here.")
        .arg(coded(name));
}

bool LocalName::hasControl(const QString &path)
{
    return std::any_of(path.cbegin(), path.cend(), [](QChar c) {
        const char16_t unit = c.unicode();
        return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || Text::isLineBreak(c);
    });
}
