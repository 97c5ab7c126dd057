#include "editor/EditorText.h"

#include <QBitArray>

namespace {

constexpr char16_t ByteOrderMark = 0xFEFF;
constexpr char16_t ParagraphSeparator = 0x2029;
// The noncharacters the view reads as the start and the end of a frame, which break a line.
constexpr char16_t FrameStart = 0xFDD0;
constexpr char16_t FrameEnd = 0xFDD1;
// "␍", the control picture of CR: the stand-in a CR gets when the file has none of its own.
constexpr char16_t CarriageReturnPicture = 0x240D;
// The private-use characters of the first plane: no text means anything by them, and each is
// one character in the view.
constexpr char16_t PrivateUseFirst = 0xE000;
constexpr char16_t PrivateUseLast = 0xF8FF;

// The break used throughout the text: CR LF when every LF follows a CR, CR when it has CRs
// but no LF, LF otherwise. A CR that is not part of that break is a character of its line.
QString lineEndOf(const QString &text)
{
    bool sawCarriageReturn = false;
    bool sawLineFeed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\n') {
            if (i == 0 || text.at(i - 1) != u'\r')
                return QStringLiteral("\n");
            sawLineFeed = true;
        } else if (ch == u'\r') {
            sawCarriageReturn = true;
        }
    }
    if (sawLineFeed)
        return QStringLiteral("\r\n");
    return sawCarriageReturn ? QStringLiteral("\r") : QStringLiteral("\n");
}

// The length of the line break at i in a text whose break is lineEnd; 0 when there is none.
qsizetype breakAt(const QString &text, qsizetype i, const QString &lineEnd)
{
    const QChar ch = text.at(i);
    if (ch == u'\n')
        return 1;
    if (ch != u'\r' || lineEnd == QLatin1String("\n"))
        return 0;
    if (lineEnd == QLatin1String("\r"))
        return 1;
    return i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 0;
}

// A character the view would take for a line break (once the text's own breaks are taken).
bool breaksTheView(QChar ch)
{
    return ch == u'\r' || ch == QChar(ParagraphSeparator) || ch == QChar(FrameStart) ||
           ch == QChar(FrameEnd);
}

// A character that is not in the text (nor taken by another stand-in), to stand in for kept.
std::optional<QChar> freeStandIn(const QBitArray &taken, QChar kept)
{
    if (kept == u'\r' && !taken.testBit(CarriageReturnPicture))
        return QChar(CarriageReturnPicture);
    for (char16_t ch = PrivateUseFirst; ch <= PrivateUseLast; ++ch) {
        if (!taken.testBit(ch))
            return QChar(ch);
    }
    return std::nullopt;
}

} // namespace

std::optional<EditorText> EditorText::fromFile(const QString &file)
{
    EditorText text;
    const bool bom = file.startsWith(QChar(ByteOrderMark));
    // Shares the file's characters when it has no mark.
    const QString content = bom ? file.mid(1) : file;
    text.bom = bom;
    text.lineEnd = lineEndOf(content);

    // Which characters need a stand-in, in the order first met.
    QString needed;
    for (qsizetype i = 0; i < content.size();) {
        if (const qsizetype length = breakAt(content, i, text.lineEnd)) {
            i += length;
            continue;
        }
        const QChar ch = content.at(i++);
        if (breaksTheView(ch) && !needed.contains(ch))
            needed.append(ch);
    }
    if (needed.isEmpty() && text.lineEnd == QLatin1String("\n")) {
        // Each line break is an LF already and nothing needs a stand-in: the view's form is
        // the file's.
        text.body = content;
        return text;
    }
    if (!needed.isEmpty()) {
        // The characters the file holds, which no stand-in may be (only characters that are
        // no line break can be one).
        QBitArray taken(0x10000);
        for (const QChar ch : content)
            taken.setBit(ch.unicode());
        for (const QChar kept : std::as_const(needed)) {
            const std::optional<QChar> shown = freeStandIn(taken, kept);
            if (!shown)
                return std::nullopt;
            taken.setBit(shown->unicode());
            text.standIns.append({kept, *shown});
        }
    }

    // Never longer than the file: written in place, then cut to its length.
    text.body.resize(content.size());
    QChar *out = text.body.data();
    qsizetype written = 0;
    for (qsizetype i = 0; i < content.size();) {
        if (const qsizetype length = breakAt(content, i, text.lineEnd)) {
            out[written++] = u'\n';
            i += length;
            continue;
        }
        QChar ch = content.at(i++);
        for (const StandIn &standIn : std::as_const(text.standIns)) {
            if (standIn.kept == ch) {
                ch = standIn.shown;
                break;
            }
        }
        out[written++] = ch;
    }
    text.body.resize(written);
    return text;
}

QString EditorText::fromView(QString raw)
{
    raw.replace(QChar(ParagraphSeparator), u'\n');
    return raw;
}

QString EditorText::toFile() const
{
    QString file;
    if (bom)
        file.append(QChar(ByteOrderMark));
    if (lineEnd == QLatin1String("\n") && standIns.isEmpty()) {
        file.append(body);
        return file;
    }
    file.reserve(file.size() + body.size());
    for (QChar ch : body) {
        if (ch == u'\n') {
            file.append(lineEnd);
            continue;
        }
        for (const StandIn &standIn : standIns) {
            if (standIn.shown == ch) {
                ch = standIn.kept;
                break;
            }
        }
        file.append(ch);
    }
    return file;
}

bool EditorText::differ(const QString &a, const QString &b)
{
    return a.size() != b.size() || a != b;
}
