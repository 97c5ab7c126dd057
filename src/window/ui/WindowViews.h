#pragma once

#include "panel/ui/PanelViews.h"

// The views a terminal window's file panels show of the work above the file side: the
// transfer queue's drawer and button, and the synchronize sheet over the panel's browser,
// which then runs the plan.
namespace WindowViews {

PanelViews forPanels();

} // namespace WindowViews
