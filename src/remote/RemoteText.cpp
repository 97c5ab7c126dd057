/*
 * Converts bytes to UTF-16 text and back so that bytes which aren't valid UTF-8 survive the trip.
 * Decoding checks each sequence strictly and turns a byte that starts no valid one into a lone low
 * surrogate, 0xDC00 plus the byte. Valid input can't yield such a unit, since encoded surrogates
 * are refused, so encoding can tell it apart and write the single byte back.
 */
#include "remote/RemoteText.h"

namespace {

// The length of the valid UTF-8 sequence starting at `at`, or 0 when the byte there does not
// start one (overlong forms, encoded surrogates and values past U+10FFFF are invalid).
qsizetype sequenceLength(const unsigned char *s, qsizetype at, qsizetype size, char32_t &value)
{
    const unsigned char lead = s[at];
    qsizetype length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop reads ahead: a sequence cut off by the end of the input is invalid.
    if (at + length > size)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const unsigned char next = s[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // The lead byte alone doesn't rule these out: E0 80 AF would give 0x2F, below the minimum
    // 0x800, ED A0 80 a surrogate, and F4 90 80 80 the value 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

QString RemoteText::decode(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(size);
    qsizetype at = 0;
    while (at < size) {
        char32_t value = 0;
        const qsizetype length = sequenceLength(s, at, size, value);
        if (length == 0) {
            // Only this one byte is consumed, so a valid sequence may start right after it: E2 41
            // becomes 0xDCE2 and then "A".
            out.append(QChar(char16_t(0xDC00 + s[at])));
            ++at;
            continue;
        }
        if (value < 0x10000) {
            out.append(QChar(char16_t(value)));
        } else {
            out.append(QChar(QChar::highSurrogate(value)));
            out.append(QChar(QChar::lowSurrogate(value)));
        }
        at += length;
    }
    return out;
}

QByteArray RemoteText::encode(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs are tested first, as a low half can look like an escaped byte: U+1F480 is D83D
        // DC80.
        if (QChar::isHighSurrogate(unit) && i + 1 < size &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (isEscapedByte(unit)) {
            out.append(char(unit - 0xDC00));
        } else if (QChar::isSurrogate(unit)) {
            // An unpaired surrogate has no UTF-8 form, so this one doesn't come back as it was.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString RemoteText::shown(QStringView text)
{
    QString out = text.toString();
    for (QChar &c : out) {
        if (isEscapedByte(c.unicode()))
            c = QChar(QChar::ReplacementCharacter);
    }
    return out;
}
