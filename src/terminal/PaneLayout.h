#pragma once

#include "terminal/Pane.h"

#include <QList>
#include <functional>
#include <optional>
#include <vector>

struct SavedLayout;

// The tree of a window's panes: a leaf holding one pane, or a split whose children are
// stacked top to bottom (vertical) or placed left to right. A value: every edit returns a new
// tree, and the panes in it share their terminal handles with the old one.
class PaneLayout {
public:
    // A leaf.
    explicit PaneLayout(Pane pane);
    // A split with a new identity.
    PaneLayout(bool vertical, std::vector<PaneLayout> children);

    // The tree of a saved layout, taken as saved (a split with one child stays one): every
    // pane and split gets a new identity, every pane a new terminal handle.
    static PaneLayout fromSaved(const SavedLayout &saved, const NewTerminalRef &newRef);

    bool isPane() const { return !m_split; }
    // A leaf's pane (a split's is empty).
    const Pane &pane() const { return m_pane; }
    bool vertical() const { return m_vertical; }
    const std::vector<PaneLayout> &children() const { return m_children; }
    // The pane's identity for a leaf, the split's for a split.
    QUuid id() const { return m_split ? m_id : m_pane.id; }

    // The leaves in depth-first order: left to right, top to bottom.
    QList<Pane> panes() const;
    // The pane with this identity, if the tree holds it.
    std::optional<Pane> pane(const QUuid &id) const;

    // The saved form, each pane's server passed through transform first. Identities are not
    // saved.
    SavedLayout saved(const std::function<Host(const Host &)> &transform) const;

    // The tree with newPane next to the pane target: in the split that already holds target
    // when it runs the same way, else in a new split of the two. Unchanged without target.
    PaneLayout splitting(const QUuid &target, const Pane &newPane, bool vertical) const;
    // The tree without the pane target; a split left with one child gives way to that child.
    // None when no pane would be left.
    std::optional<PaneLayout> removing(const QUuid &target) const;

    bool operator==(const PaneLayout &) const = default;

private:
    bool m_split = false;
    Pane m_pane;
    QUuid m_id;
    bool m_vertical = false;
    std::vector<PaneLayout> m_children;
};
