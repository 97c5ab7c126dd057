#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class PreviewWindow;

// Previews of local files (a Local row's own file, or a local copy of a server file) in the
// application's one preview window: the list being previewed, shared by every window, and
// showing or hiding the preview on a list. A new preview replaces the previous list. Main
// thread only.
class QuickLook : public QObject {
    Q_OBJECT
public:
    // The one object, made on first use.
    static QuickLook &shared();

    // The previewed files, in order; kept while the window is hidden.
    QList<QUrl> urls() const { return m_urls; }

    // Shows the preview on the list at its first file: an empty list does nothing. A hidden
    // window is placed over the active window and shown, raised and activated; a shown one
    // stays where it is and switches to the new list.
    static void show(const QList<QUrl> &urls);
    // Hides the preview when it is shown, whatever the list; else show(urls).
    static void toggle(const QList<QUrl> &urls);

    // The preview window, once made (it goes with the window it stands over).
    PreviewWindow *window() const;
    bool isShown() const;

private:
    QuickLook() = default;
    // The window, made or moved over the active window while it is hidden.
    PreviewWindow *panel();

    QList<QUrl> m_urls;
    QPointer<PreviewWindow> m_window;
    bool m_placed = false;
};
