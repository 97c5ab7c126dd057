/*
 * Shows a small, dimmed, wrapping caption. The constructor tries to turn the Markdown into rich
 * text and falls back to the source as plain text when that yields nothing; only the rich form has
 * links.
 */
#include "kit/ui/SettingsFooter.h"

#include "kit/InlineMarkdown.h"

#include <QDesktopServices>
#include <QUrl>

SettingsFooter::SettingsFooter(const QString &markdown, QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
    setForegroundRole(QPalette::PlaceholderText);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    setFont(caption);

    if (const std::optional<QString> richText = InlineMarkdown::toRichText(markdown)) {
        setTextFormat(Qt::RichText);
        setText(*richText);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // With this off the label emits linkActivated instead of opening links itself, so open()
        // can check each one.
        setOpenExternalLinks(false);
        connect(this, &QLabel::linkActivated, this, &SettingsFooter::open);
    } else {
        setTextFormat(Qt::PlainText);
        setText(markdown);
    }
}

void SettingsFooter::open(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (InlineMarkdown::opensLink(url))
        QDesktopServices::openUrl(url);
}
