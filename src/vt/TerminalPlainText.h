#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Plain text: printable ASCII and the characters beyond it that are never combined with
// others and have the same width everywhere, libvterm 0.1.4's tables included: Latin, Greek
// and Cyrillic letters (one column), kana, CJK ideographs, Hangul syllables and the
// emoticon and transport emoji (two columns). The emulator writes runs of it into its screen
// itself. (Inline: these run for every byte of output.)
namespace TerminalPlainText {

// The plain characters by the length of their UTF-8 form: two, three and four bytes. Each
// range lies above the largest character of the shorter forms.
inline bool plainOfTwo(char32_t ch)
{
    return (ch >= 0xa0 && ch <= 0x2ff) || (ch >= 0x370 && ch <= 0x482);
}
inline bool plainOfThree(char32_t ch)
{
    return (ch >= 0x3041 && ch <= 0x3096) || (ch >= 0x30a0 && ch <= 0x30ff) ||
           (ch >= 0x4e00 && ch <= 0x9fff) || (ch >= 0xac00 && ch <= 0xd7a3);
}
inline bool plainOfFour(char32_t ch)
{
    return (ch >= 0x1f5fb && ch <= 0x1f64f) || (ch >= 0x1f680 && ch <= 0x1f6c5);
}

inline bool isPlain(char32_t ch)
{
    return plainOfTwo(ch) || plainOfThree(ch) || plainOfFour(ch);
}

inline int width(char32_t ch)
{
    return ch >= 0x3000 ? 2 : 1;
}

// Eight bytes at once, all printable ASCII (0x20-0x7E).
inline bool eightPrintable(const char *bytes)
{
    constexpr uint64_t Ones = 0x0101010101010101ULL;
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    uint64_t x;
    std::memcpy(&x, bytes, sizeof x);
    const uint64_t below = (x - Ones * 0x20) & ~x;                            // a byte < 0x20
    const uint64_t del = ((x ^ (Ones * 0x7f)) - Ones) & ~(x ^ (Ones * 0x7f)); // a byte == 0x7F
    return ((x | below | del) & Highs) == 0;
}

// The end of the printable ASCII that starts at bytes and ends before end (bytes itself when
// there is none). The bytes up to readable (end or later) may be read but never count: where
// sixteen of them can be read, a short stretch of text is scanned in one step rather than
// byte by byte (text between colour changes and other characters seldom runs for sixteen).
inline const char *printableEnd(const char *bytes, const char *end, const char *readable)
{
#ifdef __SSE2__
    // Sixteen at a time. Compared as signed bytes, those from 0x80 are below 0x20 too.
    const __m128i belowPrintable = _mm_set1_epi8(0x1f);
    const __m128i del = _mm_set1_epi8(0x7f);
    while (bytes < end && readable - bytes >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
        const __m128i printable =
            _mm_and_si128(_mm_cmpgt_epi8(chunk, belowPrintable), _mm_cmplt_epi8(chunk, del));
        const unsigned mask = unsigned(_mm_movemask_epi8(printable));
        if (mask != 0xffff)
            return std::min(bytes + std::countr_one(mask), end);
        bytes += 16;
    }
    if (bytes >= end)
        return end;
#endif
    while (end - bytes >= 8 && eightPrintable(bytes))
        bytes += 8;
    while (bytes < end && static_cast<unsigned char>(*bytes) >= 0x20 &&
           static_cast<unsigned char>(*bytes) < 0x7f)
        ++bytes;
    return bytes;
}

inline const char *printableEnd(const char *bytes, const char *end)
{
    return printableEnd(bytes, end, end);
}

// The end of the ASCII (bytes below 0x80) that starts at bytes.
inline const char *asciiEnd(const char *bytes, const char *end)
{
#ifdef __SSE2__
    while (end - bytes >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
        if (const int high = _mm_movemask_epi8(chunk))
            return bytes + std::countr_zero(unsigned(high));
        bytes += 16;
    }
#endif
    while (bytes < end && static_cast<unsigned char>(*bytes) < 0x80)
        ++bytes;
    return bytes;
}

// For text already known to be plain: the length of the character at bytes, and its code.
inline int length(const char *bytes)
{
    const auto lead = static_cast<unsigned char>(*bytes);
    return lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

inline char32_t decode(const char *bytes, int length)
{
    const auto at = [bytes](int i) { return char32_t(static_cast<unsigned char>(bytes[i])); };
    switch (length) {
    case 1:
        return at(0);
    case 2:
        return (at(0) & 0x1f) << 6 | (at(1) & 0x3f);
    case 3:
        return (at(0) & 0x0f) << 12 | (at(1) & 0x3f) << 6 | (at(2) & 0x3f);
    default:
        return (at(0) & 0x07) << 18 | (at(1) & 0x3f) << 12 | (at(2) & 0x3f) << 6 | (at(3) & 0x3f);
    }
}

// The length of the plain UTF-8 character at bytes (2 to 4), with its code in ch, or 0 when
// it is not one or does not end before end. An overlong form is not a character (libvterm
// shows U+FFFD for it); every plain character lies above the range of the shorter forms, so
// the ranges of each length turn those away too. (Each length on its own: this runs for
// every character beyond ASCII.)
inline int plainCharacter(const char *bytes, const char *end, char32_t &ch)
{
    const auto at = [bytes](int i) { return char32_t(static_cast<unsigned char>(bytes[i])); };
    const auto continues = [&](int i) { return (at(i) & 0xc0) == 0x80; };
    const char32_t lead = at(0);
    if (lead < 0xc2 || lead > 0xf0)
        return 0;
    if (lead < 0xe0) {
        if (end - bytes < 2 || !continues(1))
            return 0;
        ch = (lead & 0x1f) << 6 | (at(1) & 0x3f);
        return plainOfTwo(ch) ? 2 : 0;
    }
    if (lead < 0xf0) {
        if (end - bytes < 3 || !continues(1) || !continues(2))
            return 0;
        ch = (lead & 0x0f) << 12 | (at(1) & 0x3f) << 6 | (at(2) & 0x3f);
        return plainOfThree(ch) ? 3 : 0;
    }
    if (end - bytes < 4 || !continues(1) || !continues(2) || !continues(3))
        return 0;
    ch = (at(1) & 0x3f) << 12 | (at(2) & 0x3f) << 6 | (at(3) & 0x3f); // lead 0xf0
    return plainOfFour(ch) ? 4 : 0;
}

// The length of the plain UTF-8 character at bytes, as plainCharacter.
inline int plainLength(const char *bytes, const char *end)
{
    char32_t ch;
    return plainCharacter(bytes, end, ch);
}

// The length of the plain character at bytes (1 for printable ASCII), with its code in ch,
// or 0 when it is not one or does not end before end.
inline int plainAt(const char *bytes, const char *end, char32_t &ch)
{
    const auto lead = static_cast<unsigned char>(*bytes);
    if (lead >= 0x20 && lead < 0x7f) {
        ch = lead;
        return 1;
    }
    return plainCharacter(bytes, end, ch);
}

} // namespace TerminalPlainText
