#pragma once

class QTabWidget;
class QWidget;

// Keeps a resizable window at its minimum size or larger. A window manager takes the minimum
// from the window's size hints; without one, or with one that ignores them, the window system
// can still make the window smaller, and its layout would squeeze the controls below what
// their texts need. Such a size is undone at once.
void keepMinimumSize(QWidget& window);

// Keeps the pages of a tab widget laid out while they are hidden. Qt lays a hidden widget out
// only as it shows: a caption changed on a hidden page (a change of language) would leave the
// tab widget's minimum size, and the window's, at what the page needed when it last showed,
// until opening the page widened the window. Each change is laid out as it comes, so the
// minimum always follows every page as it is now. Takes the pages and their controls as they
// are when called.
void keepHiddenPagesLaidOut(QTabWidget& pages);
