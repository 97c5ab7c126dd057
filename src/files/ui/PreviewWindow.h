#pragma once

#include "files/PreviewContent.h"
#include "platform/AwaitGuard.h"

#include <QUrl>
#include <QWidget>

class HeadElidedLabel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class PictureView;

// The application's one preview window (QuickLook shows it): the current file of
// QuickLook::shared()'s list as a picture, the head of a text, or an information page, with
// its name as the title and, for several files, "%1 of %2" and arrows to step through them.
// A tool window over the window it was opened from; it only reads files, and opens one only
// through FileManager::open.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget *parent = nullptr);

    // Starts again at the first of QuickLook::shared().urls().
    void reload();
    int currentIndex() const { return m_index; }
    // What the shown page is; nothing while the current file is still being read.
    std::optional<PreviewPage::Kind> shownKind() const { return m_shown; }

Q_SIGNALS:
    // The current file's page is shown.
    void pageShown();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the key closes or steps (Space, Escape, the arrows), done if so.
    bool handleKey(const QKeyEvent *event);
    void step(int by);
    void showCurrent();
    QCoro::Task<void> load(QString path, quint64 generation);
    void present(const PreviewPage &page);
    void openCurrent();

    int m_index = 0;
    quint64 m_generation = 0;
    QString m_path;
    std::optional<PreviewPage::Kind> m_shown;

    QWidget *m_stepBar;
    QToolButton *m_previous;
    QToolButton *m_next;
    QLabel *m_position;
    QStackedWidget *m_pages;
    QWidget *m_waiting;
    PictureView *m_picture;
    QWidget *m_textPage;
    QPlainTextEdit *m_text;
    QLabel *m_cutNote;
    QWidget *m_information;
    QLabel *m_icon;
    HeadElidedLabel *m_name;
    QLabel *m_details;
    QLabel *m_reason;
    QLabel *m_refusal;
    QPushButton *m_open;
    QPushButton *m_reveal;
    // Last: goes first, so that a read that ends later finds it gone.
    AwaitGuard m_guard;
};
