#pragma once

class QLayout;

// Empties a layout that is filled anew on every refresh: its widgets are hidden and taken out of the tree at once and
// deleted on the next turn of the loop (one of them may be inside its own signal), nested layouts are emptied and
// deleted. The one way to empty a layout.
void clearLayoutLater(QLayout* layout);
