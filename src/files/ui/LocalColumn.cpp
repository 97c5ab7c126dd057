/*
 * Ties the local list's widgets to the panel state. Changes in the LocalBrowser arrive as signals
 * and are drawn by showFolder(), showProblem() and the table; what the user does goes the other
 * way, through open() and activate(), without touching the bar or the problem line directly. The
 * constructor connects first and then pulls the present values once, because the signals tell only
 * of later changes.
 */
#include "files/ui/LocalColumn.h"

#include "files/FileColumns.h"
#include "files/FileListModel.h"
#include "files/FilePanelState.h"
#include "files/LocalBrowser.h"
#include "files/PanelMarks.h"
#include "files/ui/FileTable.h"
#include "files/ui/FilterField.h"
#include "files/ui/FilterLine.h"
#include "files/ui/PathBar.h"
#include "files/ui/ProblemLine.h"
#include "platform/Defaults.h"
#include "platform/FileManager.h"
#include "platform/Settings.h"
#include "platform/TildePath.h"

#include <QCoroTask>
#include <QDir>
#include <QVBoxLayout>

// Both references are kept, so state and settings have to outlive the column.
LocalColumn::LocalColumn(FilePanelState &state, Defaults &settings, QWidget *parent)
    : QWidget(parent), m_state(state), m_settings(settings),
      m_bar(new PathBar(tr("Local"), QStringLiteral("laptopcomputer"), {}, {}, this)),
      m_problem(new ProblemLine(this)), m_table(new FileTable(state.macModel(), this))
{
    setObjectName(QStringLiteral("localColumn"));
    m_table->setObjectName(QStringLiteral("localList"));
    m_table->setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(filterLine(state, PanelSide::Mac, this));
    column->addWidget(m_problem);
    column->addWidget(m_table, 1);

    LocalBrowser *local = state.local();
    connect(local, &LocalBrowser::folderChanged, this, &LocalColumn::showFolder);
    connect(local, &LocalBrowser::problemChanged, this, &LocalColumn::showProblem);
    connect(local, &LocalBrowser::loadingChanged, this,
            [this, local] { m_table->setLoading(local->loading()); });
    // The browser is the context object, so the connection ends with it. Only the stored problem
    // is cleared here; the line is redrawn on problemChanged.
    connect(m_problem, &ProblemLine::dismissed, local,
            [local] { local->setProblem(std::nullopt); });
    connect(m_bar, &PathBar::up, this, [this, local] {
        // From "/a/b" the joined "/a/b/.." cleans to "/a"; at the root there is nothing above, so
        // the click does nothing.
        const QString folder = local->folder();
        if (folder != QLatin1String("/"))
            open(QDir::cleanPath(folder + QStringLiteral("/..")));
    });
    connect(m_bar, &PathBar::go, this, [this, local](const QString &typed) {
        if (!typed.trimmed().isEmpty())
            open(typedFolder(typed, local->folder()));
    });

    m_table->setColumns(settings.get(Settings::FilesColumnsMac));
    settings.onChange(Settings::FilesColumnsMac, this,
                      [this] { m_table->setColumns(m_settings.get(Settings::FilesColumnsMac)); });
    connect(m_table, &FileTable::columnsChanged, this, [this](const QByteArray &layout) {
        FileColumns::store(m_settings, Settings::FilesColumnsMac, layout);
    });
    connect(m_table, &FileTable::go, local, [local](bool back) { local->go(back); });
    connect(m_table, &FileTable::primaryRows, this, &LocalColumn::activate);
    connect(&state.marks(), &PanelMarks::marksChanged, this,
            [this] { m_table->setMarks(m_state.marks().macMarks()); });
    connect(&state, &FilePanelState::highlightedSelected, this,
            [this](FilePanelState::Side side, const QModelIndex &current) {
                // The signal carries the side it is about; a row selected in the other list must
                // not scroll this one.
                if (side == FilePanelState::Side::Mac)
                    m_table->scrollTo(current);
            });
    m_table->setLoading(local->loading());
    m_table->setMarks(state.marks().macMarks());
    showFolder();
    showProblem();
}

// An absolute path stands alone and a relative one is joined to folder: "../b/" typed in "/a/c"
// becomes "/a/c/../b/" and cleans to "/a/b". Nothing here checks that the folder exists.
QString LocalColumn::typedFolder(const QString &typed, const QString &folder)
{
    const QString expanded = TildePath::expand(typed.trimmed());
    return QDir::cleanPath(QDir(folder).absoluteFilePath(expanded));
}

void LocalColumn::showFolder()
{
    m_bar->setPath(m_state.local()->folder());
}

void LocalColumn::showProblem()
{
    m_problem->setLine(m_state.local()->problem(), QStringLiteral("exclamationmark.triangle"));
}

void LocalColumn::open(const QString &folder)
{
    // The list says in its problem line when the folder can't be opened.
    m_state.local()->open(folder, true);
}

void LocalColumn::activate(const QSet<QString> &ids)
{
    LocalBrowser *local = m_state.local();
    // Both lists are asked for with the same arguments because they are paired by index below; the
    // loop ends with the shorter one, so neither is read past its end.
    const QList<RemoteFile> rows = m_state.macItems(ids, true);
    const QList<QUrl> urls = m_state.urls(ids, true);
    // One folder opens in the list; files open as documents.
    for (qsizetype i = 0; i < rows.size() && i < urls.size(); ++i) {
        const QString path = urls.at(i).toLocalFile();
        if (rows.at(i).leadsToFolder()) {
            // With several rows chosen, folders are passed over: a folder and two files open the
            // two files, and the list stays where it is.
            if (ids.size() == 1)
                open(path);
            continue;
        }
        // A returned text means the open was refused; the loop still goes on, and a later refusal
        // is set over an earlier one.
        if (const std::optional<QString> refused = FileManager::open(path))
            local->setProblem(*refused);
    }
}
