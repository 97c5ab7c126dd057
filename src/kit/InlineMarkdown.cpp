/*
 * Turns a caption's inline markup into rich text, or gives up on the whole caption when its
 * markers do not fit. toRichText evens out the line ends and hands the text to convert, which
 * walks it from left to right and cuts it into pieces: finished HTML, and emphasis runs still
 * undecided. Link labels go through convert again with links off, so that recursion ends one level
 * down. pairMarkers then settles which runs open and which close, and only after that are the
 * emphasis tags written.
 */
#include "kit/InlineMarkdown.h"

#include <QList>
#include <QStringView>

namespace InlineMarkdown {
namespace {

// A piece of the converted text: finished rich text, or a run of emphasis markers that may
// pair with another run.
struct Piece {
    QString html;
    QChar marker;
    // Zero marks finished text. A marker run has 1 or 2, as convert makes no piece of a longer
    // one.
    int length = 0;
    // Both flags can hold at once: in "a*b*c" each run touches text on both sides.
    bool canOpen = false;
    bool canClose = false;
    enum Pairing { Unpaired, Opens, Closes } pairing = Unpaired;

    bool isMarker() const { return length > 0; }
};

bool isAsciiPunctuation(QChar c)
{
    static const QString punctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
    return c.unicode() < 0x80 && punctuation.contains(c);
}

QString escaped(QStringView text)
{
    return text.toString().toHtmlEscaped();
}

int runLength(QStringView text, qsizetype at, QChar c)
{
    int length = 0;
    while (at + length < text.size() && text.at(at + length) == c)
        ++length;
    return length;
}

// Where the code span opened by `length` backticks at `from` ends: the start of the next run
// of exactly as many backticks, or -1.
qsizetype codeSpanEnd(QStringView text, qsizetype from, int length)
{
    // For "``a`b``", called with from 2 and length 2, the single backtick at 3 is skipped as a run
    // of one and 5 is returned.
    qsizetype at = from;
    while (at < text.size()) {
        if (text.at(at) != QLatin1Char('`')) {
            ++at;
            continue;
        }
        const int run = runLength(text, at, QLatin1Char('`'));
        if (run == length)
            return at;
        at += run;
    }
    return -1;
}

struct Link {
    QStringView label;
    QStringView destination;
    qsizetype end = 0;
};

// A link "[label](destination)" starting at the "[" at `at`, if one is there.
std::optional<Link> linkAt(QStringView text, qsizetype at)
{
    // For "[a](b)" with at 0, the label ends at 2, the destination is the one character at 4, and
    // end is 6, just past the ")".
    qsizetype i = at + 1;
    int depth = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // An escaped bracket must not end the label. After a final backslash i lies one past the
        // end, which the test below the loop catches.
        if (c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        // A "]" inside a code span belongs to the code. Without a closing run only the backticks
        // themselves are skipped.
        if (c == QLatin1Char('`')) {
            const int run = runLength(text, i, c);
            const qsizetype close = codeSpanEnd(text, i + run, run);
            i = close < 0 ? i + run : close + run;
            continue;
        }
        if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (depth == 0)
                break;
            --depth;
        }
        ++i;
    }
    const qsizetype labelEnd = i;
    // This also catches a label that never closed, since i is then at or past the end of the text.
    if (labelEnd + 1 >= text.size() || text.at(labelEnd + 1) != QLatin1Char('('))
        return std::nullopt;
    qsizetype j = labelEnd + 2;
    while (j < text.size() && text.at(j) != QLatin1Char(')')) {
        if (text.at(j).isSpace() || text.at(j) == QLatin1Char('('))
            return std::nullopt;
        ++j;
    }
    if (j >= text.size())
        return std::nullopt;
    return Link{text.mid(at + 1, labelEnd - at - 1), text.mid(labelEnd + 2, j - labelEnd - 2),
                j + 1};
}

std::optional<QString> convert(QStringView text, bool allowLinks);

std::optional<QString> linkHtml(const Link &link)
{
    // A link inside a link's text is text.
    const std::optional<QString> label = convert(link.label, false);
    if (!label)
        return std::nullopt;
    const QUrl url(link.destination.toString(), QUrl::StrictMode);
    // A refused address is dropped, but the label keeps its own formatting.
    if (!url.isValid() || !opensLink(url))
        return label;
    // Both values go in through one arg() call, so a "%20" in the address is not taken for a place
    // marker.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), *label);
}

// Pairs the marker runs: a run that can close takes the innermost open run of the same kind;
// one that would close a run below another open one crosses it. Returns false when a run is
// left without its partner.
bool pairMarkers(QList<Piece> &pieces)
{
    QList<qsizetype> open;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        Piece &piece = pieces[i];
        if (!piece.isMarker())
            continue;
        const auto matches = [&](qsizetype index) {
            return pieces.at(index).marker == piece.marker &&
                   pieces.at(index).length == piece.length;
        };
        if (piece.canClose && !open.isEmpty()) {
            // Only the innermost open run may be closed, which keeps the written tags properly
            // nested.
            if (matches(open.last())) {
                pieces[open.takeLast()].pairing = Piece::Opens;
                piece.pairing = Piece::Closes;
                continue;
            }
            // In "**a *b** c*" the second "**" finds "*" innermost and its own partner below that,
            // so the pairing fails here.
            for (qsizetype index : open) {
                if (matches(index))
                    return false;
            }
        }
        // A run that can only close has nothing to close, as in "a* b". One that can do both opens
        // instead.
        if (!piece.canOpen)
            return false;
        open.append(i);
    }
    return open.isEmpty();
}

std::optional<QString> convert(QStringView text, bool allowLinks)
{
    QList<Piece> pieces;
    QString plain;
    const auto flush = [&] {
        if (!plain.isEmpty())
            pieces.append(Piece{plain});
        plain.clear();
    };

    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // Before any other character, or at the end of the text, a backslash falls through and
        // shows as itself.
        if (c == QLatin1Char('\\') && i + 1 < text.size() && isAsciiPunctuation(text.at(i + 1))) {
            plain += escaped(text.mid(i + 1, 1));
            i += 2;
        } else if (c == QLatin1Char('\n')) {
            plain += QStringLiteral("<br>");
            ++i;
        } else if (c == QLatin1Char('`')) {
            const int run = runLength(text, i, c);
            const qsizetype close = codeSpanEnd(text, i + run, run);
            if (close < 0)
                return std::nullopt;
            plain += QStringLiteral("<code>%1</code>")
                         .arg(escaped(text.mid(i + run, close - i - run))
                                  .replace(QLatin1Char('\n'), QLatin1Char(' ')));
            i = close + run;
        } else if (c == QLatin1Char('[') && allowLinks) {
            const std::optional<Link> link = linkAt(text, i);
            if (!link) {
                plain += c;
                ++i;
                continue;
            }
            const std::optional<QString> html = linkHtml(*link);
            if (!html)
                return std::nullopt;
            // The label's emphasis is already paired and written, so a marker inside it cannot
            // pair with one outside the link.
            plain += *html;
            i = link->end;
        } else if (c == QLatin1Char('*') || c == QLatin1Char('_')) {
            const int run = runLength(text, i, c);
            // The edges of the text count as spaces, so a run at the very start can only open and
            // one at the very end can only close.
            const QChar before = i > 0 ? text.at(i - 1) : QChar(QLatin1Char(' '));
            const QChar after = i + run < text.size() ? text.at(i + run) : QChar(QLatin1Char(' '));
            // A run opens when text follows it and closes when text precedes it; "_" inside a
            // word (snake_case) does neither.
            bool canOpen = !after.isSpace();
            bool canClose = !before.isSpace();
            if (c == QLatin1Char('_')) {
                canOpen = canOpen && !before.isLetterOrNumber();
                canClose = canClose && !after.isLetterOrNumber();
            }
            if (!canOpen && !canClose) {
                plain += escaped(text.mid(i, run));
            } else {
                // "***a***" therefore fails the whole caption, while "***" between spaces was
                // already kept as text above.
                if (run > 2)
                    return std::nullopt;
                // The text gathered so far must become a piece before the marker does, or the two
                // would change places.
                flush();
                pieces.append(Piece{{}, c, run, canOpen, canClose});
            }
            i += run;
        } else {
            plain += escaped(text.mid(i, 1));
            ++i;
        }
    }
    flush();

    if (!pairMarkers(pieces))
        return std::nullopt;
    // Each run has a partner by now, so one that does not open must close.
    QString html;
    for (const Piece &piece : pieces) {
        if (!piece.isMarker()) {
            html += piece.html;
            continue;
        }
        const QString tag = piece.length == 2 ? QStringLiteral("b") : QStringLiteral("i");
        html += piece.pairing == Piece::Opens ? QStringLiteral("<%1>").arg(tag)
                                              : QStringLiteral("</%1>").arg(tag);
    }
    return html;
}

} // namespace

std::optional<QString> toRichText(const QString &markdown)
{
    QString text = markdown;
    // Must come before the lone "\r" is replaced, or "\r\n" would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const std::optional<QString> html = convert(text, true);
    if (!html)
        return std::nullopt;
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(*html);
}

bool opensLink(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    // Other schemes are refused, and so is an address without one, such as "page.html".
    return scheme == QLatin1String("mailto") && !url.path().isEmpty();
}

} // namespace InlineMarkdown
