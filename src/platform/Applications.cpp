/*
 * Finds the desktop applications that can open a file and starts one of them, using GIO for the
 * applications and Qt for file types. A file name becomes a content type, the type becomes a list
 * of applications, and the entry id of the one chosen goes back into launch(). GIO's objects are
 * held in AppInfo, which drops its reference at the end of its scope. The public functions that
 * call GIO must run on the main thread.
 */
#include "platform/Applications.h"

#include "platform/FileManager.h"
#include "platform/MainThread.h"
#include "platform/Text.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <memory>

namespace {

const QString PlainText = QStringLiteral("text/plain");

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, Unref>;

// Takes a GList of GAppInfo and the references it holds.
std::vector<AppInfo> taken(GList *list)
{
    std::vector<AppInfo> infos;
    for (GList *item = list; item; item = item->next)
        infos.emplace_back(G_APP_INFO(item->data));
    // Frees only the list's nodes; the references now belong to the vector's elements.
    g_list_free(list);
    return infos;
}

// Returns a theme name or a local file path, whichever the icon offers, and an empty string for no
// icon or another kind. The icon and its names belong to GIO and aren't freed here, but the path
// is a copy and must be.
QString iconName(GAppInfo *info)
{
    GIcon *icon = g_app_info_get_icon(info);
    if (!icon)
        return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar *const *names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    if (G_IS_FILE_ICON(icon)) {
        gchar *path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
        const QString local = path ? QString::fromUtf8(path) : QString();
        g_free(path);
        return local;
    }
    return {};
}

// An application without an id is left out, because launch() could not find it again.
std::optional<Applications::Application> described(GAppInfo *info)
{
    const char *id = g_app_info_get_id(info);
    if (!id)
        return std::nullopt;
    return Applications::Application{QString::fromUtf8(id),
                                     QString::fromUtf8(g_app_info_get_display_name(info)),
                                     iconName(info)};
}

// Sorted by title as the user's language sorts ("Editor 2" before "Editor 10"); equal titles
// keep their order.
void sortByTitle(QList<Applications::Application> &applications)
{
    // The C locale's collation is a plain comparison of code points, without numbers.
    const QLocale locale =
        QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(applications.begin(), applications.end(),
                     [&collator](const auto &a, const auto &b) {
                         return collator.compare(a.title, b.title) < 0;
                     });
}

// Looks the text up with its %1 still in place, since that form is the key of the translation, and
// only then puts the name in.
QString translated(const char *text, const QString &name)
{
    return QCoreApplication::translate("Applications", text).arg(name);
}

} // namespace

// Goes by the name alone: MatchExtension doesn't read the file, so it need not exist. A type that
// FileManager wouldn't open as a document is treated as plain text.
QString Applications::contentType(const QString &fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!FileManager::opensAsDocument(type))
        return PlainText;
    return type.name();
}

std::optional<Applications::Application> Applications::defaultFor(const QString &contentType)
{
    QM_ASSERT_MAIN_THREAD();
    const QByteArray type = contentType.toUtf8();
    const AppInfo info(g_app_info_get_default_for_type(type.constData(), FALSE));
    if (!info)
        return std::nullopt;
    return described(info.get());
}

// Puts the default application first and the others after it, sorted. A type derived from plain
// text also brings in the plain-text applications: for text/markdown, both text/markdown and
// text/plain are asked.
QList<Applications::Application> Applications::forName(const QString &fileName)
{
    QM_ASSERT_MAIN_THREAD();
    const QString type = contentType(fileName);
    const std::optional<Application> chosen = defaultFor(type);
    QStringList types{type};
    if (type != PlainText && QMimeDatabase().mimeTypeForName(type).inherits(PlainText))
        types.append(PlainText);
    // Holds the entry ids already listed. The default goes in first, so it doesn't appear again
    // among the others, and an application found under both types is listed once.
    QSet<QString> seen;
    if (chosen)
        seen.insert(chosen->entry);
    QList<Application> others;
    for (const QString &each : std::as_const(types)) {
        const QByteArray name = each.toUtf8();
        for (const AppInfo &info : taken(g_app_info_get_all_for_type(name.constData()))) {
            const std::optional<Application> application = described(info.get());
            if (!application || seen.contains(application->entry))
                continue;
            seen.insert(application->entry);
            others.append(*application);
        }
    }
    sortByTitle(others);
    QList<Application> result;
    // Marked as the default only after the sorting, so the added words have no effect on the
    // order.
    if (chosen) {
        Application first = *chosen;
        first.title = translated(QT_TRANSLATE_NOOP("Applications", "%1 (default)"), first.title);
        result.append(first);
    }
    result.append(others);
    return result;
}

QList<Applications::Application> Applications::all()
{
    QM_ASSERT_MAIN_THREAD();
    QList<Application> result;
    for (const AppInfo &info : taken(g_app_info_get_all())) {
        // Skips applications whose desktop entry asks not to be shown, such as helpers or those
        // meant for another desktop.
        if (!g_app_info_should_show(info.get()))
            continue;
        if (std::optional<Application> application = described(info.get()))
            result.append(*application);
    }
    sortByTitle(result);
    return result;
}

// Returns nothing on success and otherwise a message for the user. Invisible control characters
// are taken out of the name used in messages; the path that is opened keeps them.
std::optional<QString> Applications::launch(const QString &entry, const QString &path)
{
    QM_ASSERT_MAIN_THREAD();
    const QString name = Text::withoutInvisibleControls(QFileInfo(path).fileName());
    const QByteArray id = entry.toUtf8();
    const AppInfo info(G_APP_INFO(g_desktop_app_info_new(id.constData())));
    if (!info)
        return translated(
            QT_TRANSLATE_NOOP("Applications",
                              "The application chosen to open “%1” is no longer installed."),
            name);
    // The file goes as a file: URI, so that the application takes it as a document and no
    // argument of ours is ever read as an option or a command.
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // Needs an absolute path in the file system's own encoding, hence the conversion above; null
    // means that no URI could be made.
    gchar *uri = g_filename_to_uri(file.constData(), nullptr, nullptr);
    if (!uri)
        return translated(
            QT_TRANSLATE_NOOP("Applications", "“%1” can't be opened: its path can't be named."),
            name);
    // A list of one node on the stack, so only the URI needs freeing, and only after the launch
    // has used it.
    GList uris{};
    uris.data = uri;
    GError *error = nullptr;
    const bool launched = g_app_info_launch_uris(info.get(), &uris, nullptr, &error);
    g_free(uri);
    if (launched)
        return std::nullopt;
    const QString reason = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    // Both values go in with one arg() call. With two calls in a row, a file named "50%2.txt"
    // would have the reason put into its name.
    return QCoreApplication::translate("Applications", "“%1” could not be opened: %2")
        .arg(name, reason);
}
