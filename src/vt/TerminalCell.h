#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Colours of a cell, packed in 32 bits: 0 is the terminal's default colour (foreground or
// background, depending on where it is used); otherwise the top byte says whether the low
// bits hold a palette index (0-255) or a 24-bit RGB value.
namespace TerminalColor {
constexpr uint32_t Default = 0;
constexpr uint32_t IndexedFlag = 0x01000000;
constexpr uint32_t RgbFlag = 0x02000000;

constexpr uint32_t indexed(int index)
{
    return IndexedFlag | uint32_t(index & 0xff);
}
constexpr uint32_t rgb(int red, int green, int blue)
{
    return RgbFlag | (uint32_t(red & 0xff) << 16) | (uint32_t(green & 0xff) << 8) |
           uint32_t(blue & 0xff);
}
constexpr bool isDefault(uint32_t color)
{
    return color == Default;
}
constexpr bool isIndexed(uint32_t color)
{
    return (color & IndexedFlag) != 0;
}
constexpr bool isRgb(uint32_t color)
{
    return (color & RgbFlag) != 0;
}
constexpr int index(uint32_t color)
{
    return int(color & 0xff);
}
constexpr int red(uint32_t color)
{
    return int((color >> 16) & 0xff);
}
constexpr int green(uint32_t color)
{
    return int((color >> 8) & 0xff);
}
constexpr int blue(uint32_t color)
{
    return int(color & 0xff);
}
} // namespace TerminalColor

namespace TerminalAttr {
enum : uint16_t {
    Bold = 1 << 0,
    Italic = 1 << 1,
    Underline = 1 << 2,
    DoubleUnderline = 1 << 3,
    CurlyUnderline = 1 << 4,
    Blink = 1 << 5,
    Reverse = 1 << 6,
    Strike = 1 << 7,
    // The first of the two cells of a double-width character, and the second one.
    Wide = 1 << 8,
    WideTail = 1 << 9,
    // Protected against selective erase (DECSCA).
    Protected = 1 << 10,
    // Drawn dimmed (SGR 2), and not drawn at all (SGR 8).
    Faint = 1 << 11,
    Conceal = 1 << 12,
    AnyUnderline = Underline | DoubleUnderline | CurlyUnderline,
};
}

// Characters above the Unicode range name an entry of the screen's table of grapheme
// clusters (a base character with combining marks).
constexpr char32_t TerminalClusterBase = 0x110000;

struct TerminalCell {
    char32_t ch = 0; // 0: nothing was written here
    uint32_t fg = TerminalColor::Default;
    uint32_t bg = TerminalColor::Default;
    uint16_t attrs = 0;
    uint16_t link = 0; // hyperlink id, 0 for none

    bool operator==(const TerminalCell &) const = default;

    // Replaces the attributes in mask with those of value.
    void setAttrs(uint16_t mask, uint16_t value)
    {
        attrs = uint16_t((attrs & ~mask) | (value & mask));
    }
    void setAttr(uint16_t attr, bool on) { setAttrs(attr, on ? attr : 0); }

    // Shows nothing but the default background: such cells at the end of a line are not text.
    bool isBlank() const
    {
        return (ch == 0 || ch == U' ') && bg == TerminalColor::Default &&
               !(attrs & (TerminalAttr::Reverse | TerminalAttr::AnyUnderline |
                          TerminalAttr::Strike | TerminalAttr::WideTail));
    }
};

struct TerminalLine {
    std::vector<TerminalCell> cells;
    // Cells from this column on are all zero bytes (nothing was written there since the line
    // was cleared); Unknown when that is not known.
    static constexpr int Unknown = INT32_MAX;
    int zeroFrom = Unknown;
    // The program's text ran past the last column and continues on the next line.
    bool wrapped = false;

    // Cells before end may now hold other bytes.
    void written(int end)
    {
        if (zeroFrom < end)
            zeroFrom = end;
    }
};

// A line as readers see it, wherever it is stored (a screen row or the scrollback). Cells
// read in place are valid until the terminal changes; a line the scrollback keeps in its
// compact form is decoded into cells the reference holds (storage), valid as long as any copy
// of it is.
struct TerminalLineRef {
    const TerminalCell *cells = nullptr;
    int size = 0;
    bool wrapped = false;
    std::shared_ptr<const TerminalCell[]> storage;

    TerminalLineRef() = default;
    TerminalLineRef(const TerminalCell *cells, int size, bool wrapped)
        : cells(cells), size(size), wrapped(wrapped)
    {
    }
    TerminalLineRef(std::shared_ptr<const TerminalCell[]> decoded, int size, bool wrapped)
        : cells(decoded.get()), size(size), wrapped(wrapped), storage(std::move(decoded))
    {
    }
    TerminalLineRef(const TerminalLine &line)
        : cells(line.cells.data()), size(int(line.cells.size())), wrapped(line.wrapped)
    {
    }
    const TerminalCell &operator[](int column) const { return cells[column]; }
    const TerminalCell *begin() const { return cells; }
    const TerminalCell *end() const { return cells + size; }
    // Cells up to the last one that is not blank (TerminalCell::isBlank).
    int usedLength() const
    {
        int used = size;
        while (used > 0 && cells[used - 1].isBlank())
            --used;
        return used;
    }
};

struct TerminalPosition {
    int row = 0;
    int column = 0;
    bool operator==(const TerminalPosition &) const = default;
};

// Half-open rectangle of cells, as the parser reports it.
struct TerminalRect {
    int startRow = 0;
    int endRow = 0;
    int startColumn = 0;
    int endColumn = 0;
};
