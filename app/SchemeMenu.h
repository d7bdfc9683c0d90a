#pragma once
// The "Color Scheme" submenu: one checkable entry per color scheme, the one
// whose styles are in effect checked each time the menu opens (none after
// the styles were edited into something of their own).

#include <functional>

class QMenu;
struct TColorScheme;

// Adds the submenu "Color &Scheme" (object name "ColorScheme1") to Parent;
// choosing an entry calls OnChoose with its scheme. Returns the submenu.
QMenu* AddColorSchemeMenu(QMenu* Parent, std::function<void(const TColorScheme&)> OnChoose);
