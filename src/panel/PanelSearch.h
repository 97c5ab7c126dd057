#pragma once

#include "panel/PanelSide.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

class Defaults;
class FileBrowser;
class LocalBrowser;

// The subfolder search of a file panel's two lists: each side searches below its shown folder
// for the text of its filter line, and its results stand in for the folder's rows until they
// are cleared. Only a side's latest search may land, and only while the side's filter still
// holds the text searched for; a failed server search keeps the results shown. The local
// search walks off the main thread. Main thread only.
class PanelSearch : public QObject {
    Q_OBJECT
public:
    // The side's filter text now; none while its filter line is closed.
    using Filter = std::function<std::optional<QString>(PanelSide)>;

    PanelSearch(QPointer<FileBrowser> browser, LocalBrowser *local, const Defaults &settings,
                Filter filter, QObject *parent = nullptr);
    ~PanelSearch() override;

    // Searches the side again with its filter's text; an empty or closed filter clears its
    // results and starts nothing.
    void search(PanelSide side);
    // The side's results; none while its folder's rows are shown.
    const std::optional<QList<RemoteFile>> &results(PanelSide side) const;
    void clear(PanelSide side);
    // The side's latest search runs.
    bool searching(PanelSide side) const { return m_searching.contains(side); }
    // The generation of the side's latest search; 0 before the first.
    int searches(PanelSide side) const { return m_searches.value(side); }

Q_SIGNALS:
    void resultsChanged(PanelSide side);
    void searchingChanged(PanelSide side);

private:
    QCoro::Task<void> run(PanelSide side, QString text, int generation);
    void setResults(PanelSide side, std::optional<QList<RemoteFile>> results);
    void setSearching(PanelSide side, bool searching);

    QPointer<FileBrowser> m_browser;
    QPointer<LocalBrowser> m_local;
    const Defaults &m_settings;
    Filter m_filter;
    QHash<PanelSide, int> m_searches;
    QSet<PanelSide> m_searching;
    std::optional<QList<RemoteFile>> m_serverResults;
    std::optional<QList<RemoteFile>> m_localResults;
    // Last: goes first.
    AwaitGuard m_guard;
};
