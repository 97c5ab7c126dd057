// Gives the precompiled-header targets a source of their own; it holds nothing.
