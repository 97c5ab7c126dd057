/*
 * Sifts drag or clipboard data in one pass: the first usable item of a foreign panel fixes the
 * source, and later items add their paths only if they share its panel.
 */
#include "panel/OtherPanel.h"

#include "files/BrowserPanels.h"
#include "files/ServerItems.h"
#include "platform/MainThread.h"

bool usableServerPath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1Char('\n')) &&
           !path.contains(QLatin1Char('\r'));
}

std::optional<OtherPanel> otherPanel(const QMimeData *data, const QUuid &ownPanel)
{
    QM_ASSERT_MAIN_THREAD();
    std::optional<QUuid> first;
    QStringList paths;
    for (const SFTP::ServerItem &item : SFTP::serverItems(data)) {
        if (item.panel == ownPanel || !usableServerPath(item.path))
            continue;
        // With own panel O, items from O, A, B, A give A and its two paths.
        if (!first)
            first = item.panel;
        if (item.panel == *first)
            paths.append(item.path);
    }
    if (!first)
        return std::nullopt;
    // The window of the first foreign item decides, also when it has been closed.
    const QPointer<FileBrowser> source = BrowserPanels::of(*first);
    // Its paths are dropped with it, without trying the next panel.
    if (source.isNull())
        return std::nullopt;
    return OtherPanel{source, paths};
}
