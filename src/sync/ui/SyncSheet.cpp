/*
 * Builds the synchronize dialog and keeps its widgets in step with a SyncComparison, which holds
 * the direction, the deleting choice, the patterns and the plan. The user's choices go into the
 * comparison, and its signals come back to the show methods, which read its state afresh and
 * redraw their part. The summary area is a stack of three pages: comparing, a message, or the list
 * of what would be done. Comparing starts when the sheet is shown. Synchronize takes a copy of the
 * plan, closes the sheet and then calls run, while m_done keeps that from happening twice.
 */
#include "sync/ui/SyncSheet.h"

#include "kit/ui/CentredText.h"
#include "kit/ui/ClampedLabel.h"
#include "kit/ui/HeadElidedLabel.h"
#include "kit/ui/ScaledFont.h"
#include "kit/ui/SchemePalette.h"
#include "kit/ui/Symbols.h"
#include "model/Host.h"
#include "platform/MainThread.h"
#include "platform/TildePath.h"
#include "sync/SyncSummaryModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int Width = 560;
constexpr int Height = 520;
constexpr int Padding = 20;
constexpr int Spacing = 14;
constexpr int SymbolSize = 16;
constexpr int LargeSymbolSize = 40;
constexpr int ProgressWidth = 160;
constexpr qreal TitleScale = 1.3;

// The palette's placeholder colour, read at the time of the call, for symbols that should stand
// back behind the text.
QColor secondary(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

QLabel *symbolLabel(const QString &symbol, const QColor &tint, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is drawn for the parent's pixel ratio, so a 16 point symbol has 32 pixels a side
    // at ratio 2. Tint and ratio are fixed here: a label made once does not follow later changes
    // of either.
    label->setPixmap(
        Symbols::icon(symbol, tint).pixmap(QSize(size, size), parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The widgets come first, then the connections, then a first call of the show methods, which fill
// in the texts and states left open until then. The comparison and the model are children of the
// sheet and are deleted with it.
SyncSheet::SyncSheet(const SyncRequest &request, const QString &serverTitle,
                     SyncComparison::ServerScan scanServer, Run run, Defaults &settings,
                     QWidget *parent)
    : QDialog(parent),
      m_comparison(new SyncComparison(request, std::move(scanServer), settings, this)),
      m_model(new SyncSummaryModel(this)), m_run(std::move(run))
{
    QM_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("syncSheet"));
    setWindowTitle(tr("Synchronize"));
    // Blocks the parent's window alone; the application's other windows stay usable.
    setWindowModality(Qt::WindowModal);
    setFixedSize(Width, Height);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Padding, Padding, Padding, Padding);
    column->setSpacing(Spacing);

    auto *title = new QLabel(tr("Synchronize"), this);
    title->setObjectName(QStringLiteral("title"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    // Where each side is: its symbol, its name and its folder, the folder's end kept in view.
    auto *sides = new QGridLayout;
    sides->setHorizontalSpacing(8);
    sides->setVerticalSpacing(4);
    // Adds one row to the grid: symbol, name, folder. It captures the constructor's locals by
    // reference, so it must not outlive the constructor.
    const auto side = [&](int row, const QString &symbol, const QString &name,
                          const QString &folder, const QString &objectName) {
        sides->addWidget(symbolLabel(symbol, secondary(this), SymbolSize, this), row, 0,
                         Qt::AlignCenter);
        auto *label = new QLabel(name, this);
        // A server's title is the user's text.
        label->setTextFormat(Qt::PlainText);
        label->setForegroundRole(QPalette::PlaceholderText);
        sides->addWidget(label, row, 1);
        auto *path = new HeadElidedLabel(folder, this);
        path->setObjectName(objectName);
        sides->addWidget(path, row, 2);
    };
    side(0, QStringLiteral("laptopcomputer"), tr("Local"), TildePath::abbreviate(request.local),
         QStringLiteral("localFolder"));
    side(1, QStringLiteral("server.rack"), serverTitle, request.server,
         QStringLiteral("serverFolder"));
    // The folder column takes all the spare width, so a path is cut as late as possible.
    sides->setColumnStretch(2, 1);
    column->addLayout(sides);

    // The direction: one choice per direction, in their order.
    auto *choices = new QWidget(this);
    choices->setObjectName(QStringLiteral("direction"));
    choices->setAccessibleName(tr("Direction"));
    auto *choiceColumn = new QVBoxLayout(choices);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    choiceColumn->setSpacing(4);
    // A button group is exclusive unless told otherwise: checking one direction unchecks the one
    // before.
    m_directions = new QButtonGroup(this);
    const std::pair<SyncDirection, QString> directions[] = {
        {SyncDirection::ToServer, tr("From this computer to the server")},
        {SyncDirection::ToLocal, tr("From the server to this computer")},
        {SyncDirection::Both, tr("Both ways, the newest wins")},
    };
    for (const auto &[direction, text] : directions) {
        auto *button = new QRadioButton(text, choices);
        button->setObjectName(SettingText::encode(direction));
        // The enum's value is the button's id: the toggle handler casts it back to a direction,
        // and showDirection() finds the button by it. No direction may have the value -1, for
        // which the group would assign an id of its own.
        m_directions->addButton(button, int(direction));
        choiceColumn->addWidget(button);
    }
    column->addWidget(choices);

    // Made without a text: the wording depends on the direction, and showDeleting() sets it.
    m_deleting = new QCheckBox(this);
    m_deleting->setObjectName(QStringLiteral("deleting"));
    column->addWidget(m_deleting);

    // At most two lines, since the sheet's height is fixed and a long list of patterns would take
    // its room from the summary.
    m_leftOut = new ClampedLabel(2, this);
    m_leftOut->setObjectName(QStringLiteral("leftOut"));
    m_leftOut->setFont(calloutFont(font()));
    m_leftOut->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_leftOut);

    // The summary, in the rest of the height: one page per state.
    m_summary = new QStackedWidget(this);
    m_summary->setObjectName(QStringLiteral("summary"));

    m_comparing = new QWidget(m_summary);
    m_comparing->setObjectName(QStringLiteral("comparing"));
    auto *comparing = new QVBoxLayout(m_comparing);
    comparing->addStretch(1);
    auto *progress = new QProgressBar(m_comparing);
    // An empty range makes the bar a busy indicator: how long the scans take is not known.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedWidth(ProgressWidth);
    auto *comparingText = CentredText::make(m_comparing);
    comparingText->setText(tr("Comparing…"));
    // The bar shows no text of its own, so a screen reader gets the caption's.
    progress->setAccessibleName(comparingText->text());
    comparing->addWidget(progress, 0, Qt::AlignHCenter);
    comparing->addWidget(comparingText);
    comparing->addStretch(1);
    m_summary->addWidget(m_comparing);

    // "Can't Compare" and "Nothing to Do".
    m_unavailable = new QWidget(m_summary);
    m_unavailable->setObjectName(QStringLiteral("unavailable"));
    auto *unavailable = new QVBoxLayout(m_unavailable);
    unavailable->setSpacing(8);
    unavailable->addStretch(1);
    // Symbol, title and text stay empty here; showComparison() fills them just before it brings
    // this page up.
    m_unavailableSymbol = CentredText::make(m_unavailable);
    m_unavailableTitle = CentredText::make(m_unavailable);
    m_unavailableTitle->setObjectName(QStringLiteral("unavailableTitle"));
    QFont large = scaledFont(font(), TitleScale);
    large.setBold(true);
    m_unavailableTitle->setFont(large);
    // The system's or the server's words: the user may copy them.
    m_unavailableText = CentredText::make(m_unavailable);
    m_unavailableText->setObjectName(QStringLiteral("unavailableText"));
    m_unavailableText->setForegroundRole(QPalette::PlaceholderText);
    m_unavailableText->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                               Qt::TextSelectableByKeyboard);
    unavailable->addWidget(m_unavailableSymbol);
    unavailable->addWidget(m_unavailableTitle);
    unavailable->addWidget(m_unavailableText);
    unavailable->addStretch(1);
    m_summary->addWidget(m_unavailable);

    m_list = new QListView(m_summary);
    m_list->setObjectName(QStringLiteral("summaryList"));
    // The view does not take ownership of the model, which stays the sheet's child.
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::StyledPanel);
    m_list->setAlternatingRowColors(false);
    // With no wrapping and no horizontal scroll bar, a long row is cut in the middle, so that both
    // its start and its end stay readable.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setWordWrap(false);
    // A hundred thousand rows lay out at once only when they are all of one height.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summary->addWidget(m_list);
    // The one stretching item of the column: it gets the height the rows above and below leave,
    // and more when one of them is hidden.
    column->addWidget(m_summary, 1);

    // The buttons, and before them the warning when the plan deletes on the server.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_warning = new QWidget(this);
    m_warning->setObjectName(QStringLiteral("warning"));
    auto *warning = new QHBoxLayout(m_warning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(4);
    // Chosen for the light or dark scheme in force when the sheet is made.
    const QColor orange = Host::warningColor(SchemePalette::isDark(palette()));
    warning->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle"), orange, SymbolSize, m_warning));
    auto *warningText = new QLabel(tr("Deleting on the server can't be undone."), m_warning);
    warningText->setObjectName(QStringLiteral("warningText"));
    warningText->setFont(calloutFont(font()));
    // A label draws its text in the WindowText role, so changing that role in a copy of the
    // palette colours this label alone.
    QPalette warningPalette = warningText->palette();
    warningPalette.setColor(QPalette::WindowText, orange);
    warningText->setPalette(warningPalette);
    warning->addWidget(warningText);
    buttons->addWidget(m_warning, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default: with the focus on Cancel, Return would press it
    // instead of Synchronize.
    m_cancel->setAutoDefault(false);
    m_synchronize = new QPushButton(tr("Synchronize"), this);
    m_synchronize->setObjectName(QStringLiteral("synchronize"));
    m_synchronize->setDefault(true);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(m_synchronize, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_synchronize, &QPushButton::clicked, this, &SyncSheet::synchronize);
    // A change of direction toggles two buttons, the old one off and the new one on. Passing on
    // just the checked one sends the comparison one direction per change.
    connect(m_directions, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_comparison->setDirection(SyncDirection(id));
    });
    // toggled also comes when the program sets the box, which is why showDeleting() blocks its
    // signals.
    connect(m_deleting, &QCheckBox::toggled, this,
            [this](bool on) { m_comparison->setDeleting(on); });
    connect(m_comparison, &SyncComparison::directionChanged, this, &SyncSheet::showDirection);
    connect(m_comparison, &SyncComparison::deletingChanged, this, &SyncSheet::showDeleting);
    connect(m_comparison, &SyncComparison::patternsChanged, this, &SyncSheet::showPatterns);
    connect(m_comparison, &SyncComparison::changed, this, &SyncSheet::showComparison);
    // However the sheet closes, the scans stop, and nothing runs.
    connect(this, &QDialog::finished, this, [this] {
        m_done = true;
        m_comparison->cancel();
    });

    // Brings the deletion toggle up to date as well, so showDeleting() needs no call here. The
    // connections already exist: checking the button hands the comparison the direction it has
    // just given.
    showDirection();
    showPatterns();
    showComparison();
}

SyncSheet::~SyncSheet() = default;

// Moving to the Trash is said for ToLocal alone; the other directions, Both included, get the
// wording about the server.
QString SyncSheet::deletingTitle(SyncDirection direction)
{
    return direction == SyncDirection::ToLocal
               ? tr("Also move what isn't on the server to the Trash")
               : tr("Also delete what isn't on this computer from the server");
}

// The patterns "*.tmp" and ".git" give "Left out, as in Settings → Files: *.tmp, .git".
QString SyncSheet::leftOutLine(const QStringList &patterns)
{
    if (patterns.isEmpty())
        return {};
    return tr("Left out, as in Settings → Files: %1").arg(patterns.join(QStringLiteral(", ")));
}

// Qt sends this at each show, not just the first, so start() is called again if the sheet is
// hidden and shown once more.
void SyncSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The scans begin when the sheet first shows.
    m_comparison->start();
}

void SyncSheet::showDirection()
{
    const SyncDirection direction = m_comparison->direction();
    // The lookup gives null for a direction without a button; the choice then stays as it was.
    if (QAbstractButton *button = m_directions->button(int(direction)))
        button->setChecked(true);
    // The toggle's wording and whether it can be used hang on the direction, so they are renewed
    // with it.
    showDeleting();
}

void SyncSheet::showDeleting()
{
    // Without the blocker, setChecked() would emit toggled and send the comparison's own value
    // back to it as if the user had chosen it. It lasts to the end of the method.
    const QSignalBlocker quiet(m_deleting);
    m_deleting->setText(deletingTitle(m_comparison->direction()));
    // Enabled and checked are read separately, so the box shows what the comparison answers for
    // each, even while it can't be clicked.
    m_deleting->setEnabled(m_comparison->canDelete());
    m_deleting->setChecked(m_comparison->deleting());
}

void SyncSheet::showPatterns()
{
    const QStringList patterns = m_comparison->patterns();
    m_leftOut->setFullText(leftOutLine(patterns));
    // Hidden rather than left blank: a hidden label takes no room in the column, and the summary
    // gets its height.
    m_leftOut->setVisible(!patterns.isEmpty());
}

// Sets the summary page, the warning and the button from the comparison's present state alone, not
// from what was shown before, so it can be called at any time.
void SyncSheet::showComparison()
{
    const SyncComparison::State state = m_comparison->state();
    // References into the comparison, not copies: nothing in this method may change it while they
    // are in use.
    const std::optional<SyncPlan> &plan = m_comparison->plan();
    const SyncComparison::Summary &summary = m_comparison->summary();

    // Fills the message page before making it current. The symbol is drawn anew each time, with
    // the colour and pixel ratio of the moment.
    const auto showUnavailable = [this](const QString &symbol, const QString &title,
                                        const QString &text) {
        m_unavailableSymbol->setPixmap(
            Symbols::icon(symbol, secondary(this))
                .pixmap(QSize(LargeSymbolSize, LargeSymbolSize), devicePixelRatioF()));
        m_unavailableTitle->setText(title);
        m_unavailableText->setText(text);
        m_summary->setCurrentWidget(m_unavailable);
    };
    switch (state) {
    case SyncComparison::State::Failed:
        showUnavailable(QStringLiteral("exclamationmark.triangle"), tr("Can't Compare"),
                        m_comparison->failure().value_or(QString()));
        break;
    case SyncComparison::State::Comparing:
        m_summary->setCurrentWidget(m_comparing);
        break;
    case SyncComparison::State::Compared:
        // While a plan is made again, the last one's summary stays.
        if (summary.isEmpty()) {
            showUnavailable(QStringLiteral("checkmark.circle"), tr("Nothing to Do"),
                            tr("Both folders are the same."));
        } else {
            // An equal summary leaves the model alone, so the list is not given the same rows
            // anew.
            if (m_model->summary() != summary)
                m_model->setSummary(summary);
            m_summary->setCurrentWidget(m_list);
        }
        break;
    }
    // While comparing or after a failure the list is out of sight, and its rows are dropped, so
    // that they don't stay behind as the result of a comparison that no longer holds. The second
    // test spares the model a repeated clearing.
    if (state != SyncComparison::State::Compared && !m_model->summary().isEmpty())
        m_model->setSummary({});

    // The warning goes with the summary shown: it deletes on the server.
    const bool deletesOnServer =
        state == SyncComparison::State::Compared &&
        std::any_of(summary.cbegin(), summary.cend(), [](const SyncComparison::Part &part) {
            return part.section == SyncComparison::Section::DeletedOnServer;
        });
    // A plan that deletes on this computer alone has no DeletedOnServer part and shows no warning.
    m_warning->setVisible(deletesOnServer);
    // The plan is tested before it is read, as there may be none. The button follows the plan and
    // not the page shown.
    m_synchronize->setEnabled(plan && SyncComparison::runnable(*plan));
}

// Hands the plan to run at most once. The conditions are tested here again, so the method does not
// rely on the button being disabled.
void SyncSheet::synchronize()
{
    const std::optional<SyncPlan> &plan = m_comparison->plan();
    if (m_done || !plan || !SyncComparison::runnable(*plan))
        return;
    // Set before accept(), so that a call arriving while the sheet closes finds it done and
    // returns.
    m_done = true;
    // Whoever runs the plan may close this window and the sheet with it: the sheet closes
    // first, and run gets its own copies.
    const SyncPlan taken = *plan;
    const Run run = m_run;
    accept();
    // The sheet may be deleted during this call, so no member may be touched after it. The test is
    // needed because calling an empty std::function throws.
    if (run)
        run(taken);
}
