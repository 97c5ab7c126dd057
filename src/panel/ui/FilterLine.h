#pragma once

#include "panel/PanelSide.h"

class FilePanelState;
class FilterField;
class QWidget;

// The filter line of one of a panel's lists: a FilterField shown while the list's filter is
// open, showing and taking its text, its Subfolders choice and whether its search runs; Return
// and closing go to the panel.
FilterField *filterLine(FilePanelState &state, PanelSide side, QWidget *parent);
