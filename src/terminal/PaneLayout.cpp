/*
 * Builds, queries and edits the pane tree by recursion: a leaf answers for its own pane, and a
 * split combines the answers of its children. The edits work on copies and leave the tree they are
 * called on as it was, so a caller has to keep the result.
 */
#include "terminal/PaneLayout.h"

#include "model/Session.h"

PaneLayout::PaneLayout(Pane pane) : m_pane(std::move(pane)) {}

PaneLayout::PaneLayout(bool vertical, std::vector<PaneLayout> children)
    : m_split(true), m_id(QUuid::createUuid()), m_vertical(vertical),
      m_children(std::move(children))
{
}

PaneLayout PaneLayout::fromSaved(const SavedLayout &saved, const NewTerminalRef &newRef)
{
    if (saved.kind == SavedLayout::Kind::Pane)
        return PaneLayout(Pane{QUuid::createUuid(), saved.host, newRef(false)});
    std::vector<PaneLayout> children;
    children.reserve(saved.children.size());
    for (const SavedLayout &child : saved.children)
        children.push_back(fromSaved(child, newRef));
    return PaneLayout(saved.vertical, std::move(children));
}

QList<Pane> PaneLayout::panes() const
{
    if (!m_split)
        return {m_pane};
    QList<Pane> result;
    for (const PaneLayout &child : m_children)
        result += child.panes();
    return result;
}

std::optional<Pane> PaneLayout::pane(const QUuid &id) const
{
    if (!m_split)
        return m_pane.id == id ? std::optional<Pane>(m_pane) : std::nullopt;
    for (const PaneLayout &child : m_children) {
        if (auto found = child.pane(id))
            return found;
    }
    return std::nullopt;
}

SavedLayout PaneLayout::saved(const std::function<Host(const Host &)> &transform) const
{
    if (!m_split)
        return SavedLayout::pane(transform(m_pane.host));
    std::vector<SavedLayout> children;
    children.reserve(m_children.size());
    for (const PaneLayout &child : m_children)
        children.push_back(child.saved(transform));
    return SavedLayout::split(m_vertical, std::move(children));
}

PaneLayout PaneLayout::splitting(const QUuid &target, const Pane &newPane, bool vertical) const
{
    if (!m_split) {
        // A leaf that is not the target comes back unchanged, so the recursion may visit every
        // branch.
        if (m_pane.id != target)
            return *this;
        // The old pane goes first, so the new one appears to its right or below it.
        return PaneLayout(vertical, {*this, PaneLayout(newPane)});
    }
    PaneLayout result = *this;
    if (m_vertical == vertical) {
        // Another split the same way joins the row (or column) the target is in, so repeated
        // splits stay one flat level.
        for (size_t i = 0; i < m_children.size(); ++i) {
            const PaneLayout &child = m_children[i];
            if (child.isPane() && child.m_pane.id == target) {
                // With children A, B, C and target B (i = 1), the new pane goes in at index 2: A,
                // B, new, C.
                result.m_children.insert(result.m_children.begin() + qsizetype(i) + 1,
                                         PaneLayout(newPane));
                return result;
            }
        }
    }
    // Reached when the target is deeper, sits in a split of the other direction or is not in this
    // tree.
    for (PaneLayout &child : result.m_children)
        child = child.splitting(target, newPane, vertical);
    return result;
}

std::optional<PaneLayout> PaneLayout::removing(const QUuid &target) const
{
    if (!m_split) {
        if (m_pane.id == target)
            return std::nullopt;
        return *this;
    }
    std::vector<PaneLayout> kept;
    for (const PaneLayout &child : m_children) {
        if (auto rest = child.removing(target))
            kept.push_back(std::move(*rest));
    }
    if (kept.empty())
        return std::nullopt;
    // In a row of A and a column of B and C, removing B reduces the column to C and leaves the row
    // A, C. The survivor moves up as it is, so a row can end up directly inside a row.
    if (kept.size() == 1)
        return std::move(kept.front());
    // Copying first keeps the split's identity and direction.
    PaneLayout result = *this;
    result.m_children = std::move(kept);
    return result;
}
