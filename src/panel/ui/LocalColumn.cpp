/*
 * Lays out the local list from top to bottom (path bar, problem line, filter line, table) and
 * wires it to the panel's state. Folder, problem and loading state live in the LocalBrowser: the
 * bar, the buttons and the table ask it to move, and its signals bring the result back into the
 * widgets. Column layout lives in the settings and the filter in the FilePanelState, and both are
 * followed in the same way.
 */
#include "panel/ui/LocalColumn.h"

#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FilesSettings.h"
#include "files/LocalBrowser.h"
#include "files/ui/FileTable.h"
#include "files/ui/FilterField.h"
#include "files/ui/PathBar.h"
#include "files/ui/ProblemLine.h"
#include "kit/ui/SymbolButton.h"
#include "kit/ui/Symbols.h"
#include "panel/FilePanelState.h"
#include "panel/LocalActions.h"
#include "panel/PanelMarks.h"
#include "panel/ui/FilterLine.h"
#include "panel/ui/LocalMenus.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Shortcuts.h"
#include "platform/TildePath.h"

#include <QCoroTask>
#include <QDir>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

// The order of the members matters here. The two builders given to PathBar assign the button
// members, which are declared before m_bar so that their nullptr initializers have already run and
// can't wipe the buttons out again. PathBar has to call both builders while it is constructed,
// since the body below uses the buttons. LocalMenus takes the actions and the table, so it comes
// last.
LocalColumn::LocalColumn(FilePanelState &state, PanelRequests &requests, Defaults &settings,
                         QWidget *parent)
    : QWidget(parent), m_state(state), m_settings(settings),
      m_bar(new PathBar(
          tr("Local"), QStringLiteral("laptopcomputer"),
          [this] {
              m_home = SymbolButton::labelled(QStringLiteral("house"), tr("Home Folder"),
                                              tr("Home Folder"));
              m_home->setObjectName(QStringLiteral("homeFolder"));
              return QList<QWidget *>{m_home};
          },
          [this] {
              m_reveal = SymbolButton::labelled(
                  QStringLiteral("folder"), tr("Show in File Manager"), tr("Show in File Manager"));
              m_reveal->setObjectName(QStringLiteral("showInFileManager"));
              m_filter = SymbolButton::labelled(
                  QStringLiteral("line.3.horizontal.decrease.circle"), tr("Filter"),
                  tr("Filter (%1)").arg(Shortcuts::Find.toString(QKeySequence::NativeText)));
              m_more =
                  SymbolButton::labelled(QStringLiteral("ellipsis.circle"), tr("More"), tr("More"));
              m_more->setObjectName(QStringLiteral("more"));
              return QList<QWidget *>{m_reveal, m_filter, m_more};
          },
          this)),
      m_problem(new ProblemLine(this)), m_table(new FileTable(state.localModel(), this)),
      m_actions(new LocalActions(state, requests, this)),
      m_menus(new LocalMenus(*m_actions, state, requests, settings, m_table))
{
    setObjectName(QStringLiteral("localColumn"));
    m_table->setObjectName(QStringLiteral("localList"));
    m_table->setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_problem);
    column->addWidget(filterLine(state, PanelSide::Local, this));
    column->addWidget(m_table, 1);

    LocalBrowser *local = state.local();
    connect(local, &LocalBrowser::folderChanged, this, &LocalColumn::showFolder);
    connect(local, &LocalBrowser::problemChanged, this, &LocalColumn::showProblem);
    connect(local, &LocalBrowser::loadingChanged, this,
            [this, local] { m_table->setLoading(local->loading()); });
    // Dismissing clears the problem in the browser, not just in the line, so the browser remains
    // its one holder.
    connect(m_problem, &ProblemLine::dismissed, local,
            [local] { local->setProblem(std::nullopt); });
    // Goes up by text: "/srv/data" becomes "/srv/data/..", which cleanPath turns into "/srv". The
    // root has no parent, so nothing is opened there.
    connect(m_bar, &PathBar::up, this, [this, local] {
        const QString folder = local->folder();
        if (folder != QLatin1String("/"))
            open(QDir::cleanPath(folder + QStringLiteral("/..")));
    });
    // A relative path counts from the folder shown when the user enters it, so the folder is asked
    // for at that moment.
    connect(m_bar, &PathBar::go, this,
            [this, local](const QString &typed) { open(typedFolder(typed, local->folder())); });

    // The layout travels both ways: the table takes it from the setting now and at each change,
    // and a change made in the table is stored in the setting.
    m_table->setColumns(settings.get(Settings::FilesColumnsLocal));
    settings.onChange(Settings::FilesColumnsLocal, this,
                      [this] { m_table->setColumns(m_settings.get(Settings::FilesColumnsLocal)); });
    connect(m_table, &FileTable::columnsChanged, this, [this](const QByteArray &layout) {
        FileColumns::store(m_settings, Settings::FilesColumnsLocal, layout);
    });
    connect(m_table, &FileTable::go, local, [local](bool back) { local->go(back); });
    connect(m_home, &QToolButton::clicked, this, [this] { open(QDir::homePath()); });
    connect(m_reveal, &QToolButton::clicked, this,
            [local] { FileManager::reveal({local->folder()}); });
    // Toggles between no filter (nullopt) and an open one with empty text. The test is whether a
    // filter exists, not whether it has text, so a second click closes an empty filter too.
    connect(m_filter, &QToolButton::clicked, this, [this] {
        const auto side = FilePanelState::Side::Local;
        m_state.setFilter(side,
                          m_state.filter(side) ? std::nullopt : std::optional<QString>(QString()));
    });
    connect(&state, &FilePanelState::filterChanged, this, [this](FilePanelState::Side side) {
        if (side == FilePanelState::Side::Local)
            showFilter();
    });
    // The menu stays empty until it is about to show. Filling it each time lets its entries match
    // the selection and the state of that moment.
    auto *more = new QMenu(m_more);
    m_more->setMenu(more);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_more->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(more, &QMenu::aboutToShow, this, [this, more] { m_menus->fillMore(more); });
    connect(m_menus, &LocalMenus::showServerInstead, this, &LocalColumn::showServerInstead);
    // A file that was not opened can still be shown where it is.
    connect(m_actions, &LocalActions::refused, this, [this](const QString &path) {
        // The offer belongs to a problem line, so it is made only while the browser has a problem.
        // The path is copied into the offer, which keeps pointing at the refused file whatever is
        // selected later.
        if (m_state.local()->problem())
            m_problem->setOffer(tr("Show in File Manager"),
                                [path] { FileManager::reveal({path}); });
    });
    connect(&state.marks(), &PanelMarks::marksChanged, this,
            [this] { m_table->setMarks(m_state.marks().localMarks()); });
    connect(&state, &FilePanelState::highlightedSelected, this,
            [this](FilePanelState::Side side, const QModelIndex &current) {
                if (side == FilePanelState::Side::Local)
                    m_table->scrollTo(current);
            });
    // The connections above tell only of changes, so what the browser and the state already hold
    // is shown once here.
    m_table->setLoading(local->loading());
    m_table->setMarks(state.marks().localMarks());
    showFolder();
    showProblem();
    showFilter();
}

// The filled icon marks an open filter, even one whose text is still empty.
void LocalColumn::showFilter()
{
    m_filter->setIcon(Symbols::icon(m_state.filter(FilePanelState::Side::Local)
                                        ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                        : QStringLiteral("line.3.horizontal.decrease.circle")));
}

QString LocalColumn::typedFolder(const QString &typed, const QString &folder)
{
    // As typed: a folder's name may begin or end with a blank.
    const QString expanded = TildePath::expand(typed);
    // An absolute path stays as it is, and a relative one is joined to folder: "../logs" typed in
    // "/srv/data" gives "/srv/data/../logs", then "/srv/logs". cleanPath works on the text alone,
    // so ".." after a symbolic link leads to the parent as written, not to the parent of the
    // link's target.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(expanded));
}

void LocalColumn::showFolder()
{
    // The home folder shows as "~"; a typed "~" is expanded again (typedFolder).
    m_bar->setPath(TildePath::abbreviate(m_state.local()->folder()));
}

void LocalColumn::showProblem()
{
    m_problem->setLine(m_state.local()->problem(), QStringLiteral("exclamationmark.triangle.fill"));
}

// Up, Home Folder and typed paths all come through here. The bar isn't touched: it follows when
// the browser reports folderChanged.
void LocalColumn::open(const QString &folder)
{
    // The list says in its problem line when the folder can't be opened.
    m_state.local()->open(folder, true);
}
