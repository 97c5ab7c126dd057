#include "editor/EditorText.h"

namespace {
constexpr char16_t ByteOrderMark = 0xFEFF;
constexpr char16_t ParagraphSeparator = 0x2029;
} // namespace

EditorText EditorText::fromFile(const QString &file)
{
    EditorText text;
    QString body = file;
    if (body.startsWith(QChar(ByteOrderMark))) {
        text.bom = true;
        body.remove(0, 1);
    }
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar ch = body.at(i);
        if (ch == u'\r') {
            text.lineEnd = i + 1 < body.size() && body.at(i + 1) == u'\n' ? QStringLiteral("\r\n")
                                                                          : QStringLiteral("\r");
            break;
        }
        if (ch == u'\n' || ch == QChar(ParagraphSeparator))
            break;
    }
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    body.replace(QChar(ParagraphSeparator), u'\n');
    text.body = std::move(body);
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
    if (lineEnd == QLatin1String("\n")) {
        file.append(body);
        return file;
    }
    QString lines = body;
    lines.replace(QStringLiteral("\n"), lineEnd);
    file.append(lines);
    return file;
}

bool EditorText::differ(const QString &a, const QString &b)
{
    return a.size() != b.size() || a != b;
}
