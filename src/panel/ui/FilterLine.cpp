/*
 * Builds a filter field and ties it to one side of the panel's state in both directions. State
 * signals set its text, visibility, Subfolders choice and searching mark, while the field's own
 * signals call back into the state. The signals serve both lists, so each handler first compares
 * the side it is told with its own. The receiver of each connection is its context object, so the
 * connections end with the field or the state.
 */
#include "panel/ui/FilterLine.h"

#include "files/ui/FilterField.h"
#include "panel/FilePanelState.h"
#include "panel/PanelSearch.h"

FilterField *filterLine(FilePanelState &state, PanelSide side, QWidget *parent)
{
    auto *line = new FilterField(parent);
    line->setObjectName(side == PanelSide::Server ? QStringLiteral("serverFilter")
                                                  : QStringLiteral("localFilter"));
    FilePanelState *panel = &state;
    // An open filter without text is an empty string, not nullopt, so the line stays visible for
    // it. A closed filter hides the line and leaves its text alone.
    auto showFilter = [line, panel, side] {
        const std::optional<QString> filter = panel->filter(side);
        if (filter && line->text() != *filter)
            line->setText(*filter);
        line->setVisible(filter.has_value());
    };
    showFilter();
    line->setDeep(state.deep(side));
    QObject::connect(panel, &FilePanelState::filterChanged, line, [showFilter, side](PanelSide of) {
        if (of == side)
            showFilter();
    });
    QObject::connect(panel, &FilePanelState::deepChanged, line, [line, panel, side](PanelSide of) {
        if (of == side)
            line->setDeep(panel->deep(side));
    });
    QObject::connect(&state.search(), &PanelSearch::searchingChanged, line,
                     [line, panel, side](PanelSide of) {
                         if (of == side)
                             line->setSearching(panel->search().searching(side));
                     });
    QObject::connect(line, &FilterField::textEdited, panel,
                     [panel, side](const QString &text) { panel->typeFilter(side, text); });
    QObject::connect(line, &FilterField::deepToggled, panel,
                     [panel, side](bool deep) { panel->setDeep(side, deep); });
    QObject::connect(line, &FilterField::done, panel, [panel, side] { panel->filterDone(side); });
    QObject::connect(line, &FilterField::closeRequested, panel,
                     [panel, side] { panel->closeFilter(side); });
    return line;
}
