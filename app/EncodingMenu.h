#pragma once
// The "Encoding" submenu: "Automatic" (a UTF-16 byte order mark, else UTF-8
// when valid, else Windows-1252), then every encoding a source can be named
// to be in, in groups. The entry in effect is checked each time the menu
// opens.

#include <functional>

class QMenu;
struct TSourceEncoding;

// Adds the submenu "&Encoding" (object name "Encoding1", its entries
// "Encoding_auto" and "Encoding_" followed by the encoding's key) to Parent.
// Choosing an entry calls OnChoose with its encoding, null for Automatic;
// Current gives the one to check, null for Automatic. Returns the submenu.
QMenu* AddEncodingMenu(QMenu* Parent, std::function<void(const TSourceEncoding*)> OnChoose,
                       std::function<const TSourceEncoding*()> Current);
