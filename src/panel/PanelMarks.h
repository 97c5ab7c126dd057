#pragma once

#include "files/ListCompare.h"
#include "platform/AwaitGuard.h"
#include "remote/RemoteFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class Defaults;
class FileBrowser;
class ListPair;
class LocalBrowser;
class PanelCoupling;
class QTimer;

// The compare marks of one file panel: with "filesCompare" on, each row of the server list and
// of the local list beside it is marked against its namesake in the other list; beside a
// second server only this panel's server list is marked (the other server's panel marks its
// own). The marks are computed off the main thread and each set lands in one change; a set
// computed for lists that changed meanwhile is dropped. While a list loads, is not ready or a
// folder change is being passed between the lists, there are no marks: they would compare
// with a folder about to be replaced. Main thread only.
class PanelMarks : public QObject {
    Q_OBJECT
public:
    // What the marks are computed from: the server list's rows and expanded folders' rows,
    // whether the other list is the local one, and the other list's rows and children.
    struct CompareInput {
        QList<RemoteFile> files;
        QHash<QString, QList<RemoteFile>> children;
        bool local = false;
        QList<RemoteFile> other;
        QHash<QString, QList<RemoteFile>> otherChildren;
        friend bool operator==(const CompareInput &, const CompareInput &) = default;
    };

    PanelMarks(FileBrowser *browser, LocalBrowser *local, FileBrowser *beside, ListPair *pair,
               const PanelCoupling &coupling, const Defaults &settings, QObject *parent = nullptr);
    ~PanelMarks() override;

    // The input of the lists as they are now; none while marks are not wanted or not sound.
    std::optional<CompareInput> compareInput() const;
    // Computes both sets from input (none: both empty) and lands them together.
    void updateMarks(std::optional<CompareInput> input);

    const ListCompare::Marks &serverMarks() const { return m_serverMarks; }
    const ListCompare::Marks &localMarks() const { return m_localMarks; }
    // A computation is under way.
    bool isComputing() const { return m_computing; }

Q_SIGNALS:
    // Both sets changed at once.
    void marksChanged();

private:
    struct Result {
        ListCompare::Marks server;
        ListCompare::Marks local;
        // Equal to the sets shown when the computation started.
        bool same = false;
    };
    // Computes the input again once the current turn of the event loop has ended, so that a
    // burst of changes costs one comparison.
    void schedule();
    void refresh();
    QCoro::Task<void> compute(CompareInput input, quint64 generation);
    void land(Result result);
    void watch(QObject *list);

    QPointer<FileBrowser> m_browser;
    QPointer<LocalBrowser> m_local;
    QPointer<FileBrowser> m_beside;
    QPointer<ListPair> m_pair;
    const PanelCoupling &m_coupling;
    const Defaults &m_settings;
    QTimer *m_refresh;
    // The input the marks shown (or being computed) come from; none for no marks.
    std::optional<CompareInput> m_input;
    bool m_started = false;
    quint64 m_generation = 0;
    bool m_computing = false;
    ListCompare::Marks m_serverMarks;
    ListCompare::Marks m_localMarks;
    // Last: goes first.
    AwaitGuard m_guard;
};
