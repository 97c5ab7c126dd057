#pragma once

#include <QWidget>

// A widget that offers find (a terminal pane, an editor): it shows its find bar, or moves to
// the next or previous match of the text in it. The menu bar's Find items go to the focus
// widget's nearest ancestor that offers it.
class FindTarget {
public:
    enum class Action { Show = 1, Next = 2, Previous = 3 };

    virtual ~FindTarget() = default;
    virtual void performFind(Action action) = 0;

    // The nearest of widget and its ancestors, within its window, that offers find; none
    // when none does.
    static FindTarget *around(QWidget *widget)
    {
        for (QWidget *each = widget; each; each = each->parentWidget()) {
            if (auto *target = dynamic_cast<FindTarget *>(each))
                return target;
            if (each->isWindow())
                break;
        }
        return nullptr;
    }
};
