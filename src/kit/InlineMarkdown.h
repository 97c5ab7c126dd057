#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Short captions written with inline Markdown turned into rich text that a label can show
// safely: emphasis (*a*, _a_), strong emphasis (**a**, __a__), code spans (`a`), links
// ([text](address)) and backslash escapes. Everything else is text: raw HTML shows as typed,
// and a line that starts like a heading, list or quote ("#", "-", ">", "1.") stays as written,
// because only inline markup is read. Spaces and line breaks are kept.
namespace InlineMarkdown {

// The rich text for `markdown`, or none when its markers do not pair up (an unclosed "**" or
// "`", emphasis that crosses another): the caller then shows the text as it stands. A link
// becomes a link only when it may open (opensLink); otherwise its text shows without it.
std::optional<QString> toRichText(const QString &markdown);

// Whether a caption's link may be opened: http and https addresses with a host, and mailto.
bool opensLink(const QUrl &url);

} // namespace InlineMarkdown
