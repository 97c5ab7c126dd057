/*
 * Builds an editor window's content as a stack of three pages (loading, failed, text) above a
 * status row, and keeps it in step with the editor's session. The constructor creates every widget
 * once, connects the session's signals to refresh() and calls it for the first state. From then on
 * refresh() derives the visible page, the labels and the Save button from the session, so the view
 * holds no copy of the state that could drift. User actions go the other way: Try Again and Save
 * call the editor, and performFind() drives the find bar over the text.
 */
#include "editor/ui/FileEditorView.h"

#include "editor/EditorSession.h"
#include "editor/ui/CodeTextView.h"
#include "editor/ui/EditorFindBar.h"
#include "editor/ui/FileEditor.h"
#include "kit/AppearanceSettings.h"
#include "kit/ui/ChosenFont.h"
#include "kit/ui/Symbols.h"
#include "platform/Defaults.h"

#include <QCoroTask>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// File names, server messages and other outside text go into these labels. Plain text format stops
// QLabel from detecting markup in them, so a name such as "<b>a</b>" shows literally.
QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

FileEditorView::FileEditorView(FileEditor &editor, const Defaults &settings, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_settings(settings)
{
    setObjectName(QStringLiteral("fileEditorView"));
    setMinimumSize(420, 260);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    // Loading: a busy bar and "Opening …", centred.
    m_loadingPage = new QWidget(m_pages);
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch();
    auto *spinner = new QProgressBar(m_loadingPage);
    // An empty range from 0 to 0 makes QProgressBar show a busy animation instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    m_opening = plainLabel(m_loadingPage);
    m_opening->setObjectName(QStringLiteral("opening"));
    m_opening->setAlignment(Qt::AlignCenter);
    loading->addWidget(m_opening, 0, Qt::AlignHCenter);
    loading->addStretch();
    m_pages->addWidget(m_loadingPage);

    // A failed load: a mark, "Can't Open …", the reason (selectable) and Try Again.
    m_failedPage = new QWidget(m_pages);
    auto *failed = new QVBoxLayout(m_failedPage);
    failed->setSpacing(8);
    failed->addStretch();
    auto *mark = new QLabel(m_failedPage);
    mark->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle")).pixmap(40, 40));
    failed->addWidget(mark, 0, Qt::AlignHCenter);
    m_cantOpen = plainLabel(m_failedPage);
    m_cantOpen->setObjectName(QStringLiteral("cantOpen"));
    QFont heading = m_cantOpen->font();
    heading.setBold(true);
    // Scaled from the label's own font, so a 10 point font gives a 13 point heading.
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    m_cantOpen->setFont(heading);
    m_cantOpen->setAlignment(Qt::AlignCenter);
    failed->addWidget(m_cantOpen, 0, Qt::AlignHCenter);
    m_failure = plainLabel(m_failedPage);
    m_failure->setObjectName(QStringLiteral("failure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failed->addWidget(m_failure);
    m_tryAgain = new QPushButton(tr("Try Again"), m_failedPage);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    // The task load() returns is not awaited here: what comes of it reaches the view through the
    // session's signals, connected at the end of this constructor.
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_editor.load(); });
    failed->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    failed->addStretch();
    m_pages->addWidget(m_failedPage);

    // Ready or saving: the text, with the find bar over it.
    m_textPage = new QWidget(m_pages);
    auto *textColumn = new QVBoxLayout(m_textPage);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(0);
    // The find bar takes the text view in its constructor, so the text view must exist first,
    // although the layout then places the bar above it.
    m_text = new CodeTextView(m_textPage);
    m_findBar = new EditorFindBar(m_text, m_textPage);
    textColumn->addWidget(m_findBar);
    textColumn->addWidget(m_text, 1);
    m_pages->addWidget(m_textPage);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // The status row.
    auto *status = new QWidget(this);
    status->setObjectName(QStringLiteral("editorStatus"));
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    m_problemIcon = new QLabel(status);
    m_problemIcon->setPixmap(
        Symbols::icon(QStringLiteral("exclamationmark.triangle.fill"), QColor(255, 149, 0))
            .pixmap(16, 16));
    row->addWidget(m_problemIcon);
    m_busy = new QProgressBar(status);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(48, 10);
    row->addWidget(m_busy);
    m_statusText = plainLabel(status);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statusText->setWordWrap(true);
    QPalette secondary = m_statusText->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    m_statusText->setPalette(secondary);
    // At most two lines.
    m_statusText->setMaximumHeight(m_statusText->fontMetrics().lineSpacing() * 2 + 2);
    row->addWidget(m_statusText, 1);
    m_save = new QPushButton(tr("Save"), status);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setToolTip(tr("Save on the server (Ctrl+S)"));
    // In a dialog, push buttons are auto-default and Enter would press them; this keeps Enter away
    // from Save wherever the view is placed.
    m_save->setAutoDefault(false);
    // A click on Save leaves the keyboard focus in the text, so the user can go on typing. The
    // button can't be reached with Tab either.
    m_save->setFocusPolicy(Qt::NoFocus);
    connect(m_save, &QPushButton::clicked, &m_editor, &FileEditor::saveFile);
    row->addWidget(m_save);
    column->addWidget(status);

    m_text->setFont(ChosenFont::of(m_settings));
    // Both settings lead to the same call, which works out the whole font again, so a change of
    // either one needs no knowledge of the other.
    m_settings.onChange({Settings::FontFamily, Settings::FontSize}, this,
                        [this] { m_text->setFont(ChosenFont::of(m_settings)); });
    const EditorSession &session = m_editor.session();
    connect(&session, &EditorSession::stateChanged, this, &FileEditorView::refresh);
    connect(&session, &EditorSession::problemChanged, this, &FileEditorView::refresh);
    connect(&session, &EditorSession::editedChanged, this, &FileEditorView::refresh);
    // The signals report only later changes, so the state the session already has must be shown
    // once here.
    refresh();
}

// Brings every state-dependent widget up to date from the session. It takes no hint of what
// changed, so all three signals can share it, and running it twice for one change does no harm.
void FileEditorView::refresh()
{
    const EditorSession &session = m_editor.session();
    const EditorSession::State state = session.state();
    // Every state other than Loading and Failed shows the text, so it stays in view while a save
    // runs.
    QWidget *page = m_textPage;
    if (state == EditorSession::State::Loading) {
        page = m_loadingPage;
        m_opening->setText(session.heading());
    } else if (state == EditorSession::State::Failed) {
        page = m_failedPage;
        m_cantOpen->setText(session.heading());
        m_failure->setText(session.failure());
    }
    // Only a real change of page moves the focus. This function also runs for edits and problems,
    // and without the check each such signal would pull the focus into the text, for example out
    // of the find bar while the user types there.
    if (m_pages->currentWidget() != page) {
        const bool textFocus = page == m_textPage;
        m_pages->setCurrentWidget(page);
        if (textFocus)
            m_text->setFocus(Qt::OtherFocusReason);
    }

    const bool problem = session.problem().has_value();
    m_problemIcon->setVisible(problem);
    // A problem takes precedence over the busy bar, so the row never shows both marks at once.
    m_busy->setVisible(!problem && state == EditorSession::State::Saving);
    m_statusText->setText(status());
    m_save->setEnabled(session.canSave());
}

QString FileEditorView::status() const
{
    return m_editor.session().status();
}

// Answers from the page and label actually on display rather than from the session, so it tells
// what the user sees as of the last refresh().
QString FileEditorView::heading() const
{
    if (m_pages->currentWidget() == m_loadingPage)
        return m_opening->text();
    if (m_pages->currentWidget() == m_failedPage)
        return m_cantOpen->text();
    return {};
}

// Find works only while the text page is up; on the loading and failed pages the request is
// dropped without opening the bar.
void FileEditorView::performFind(Action action)
{
    if (m_pages->currentWidget() != m_textPage)
        return;
    switch (action) {
    case Action::Show:
        m_findBar->open();
        break;
    case Action::Next:
    case Action::Previous:
        // With nothing to search for yet, Next and Previous open the bar so that the user can
        // enter a term.
        if (m_findBar->field()->text().isEmpty())
            m_findBar->open();
        else
            m_findBar->find(action == Action::Next);
        break;
    }
}
