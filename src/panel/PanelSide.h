#pragma once

// The two lists of a file panel, in this order.
enum class PanelSide { Local, Server };
