#pragma once
// The token styles in the settings file: sections "Colors" and "Styles".

#include "styles/IniFile.h"
#include "styles/TokenStyles.h"

// Fills Styles from one reading of the settings file, the style table's
// built-in defaults where a key is missing. Colors read through HtmlToColor, so a malformed or empty value is
// black; Booleans read as integers, a value that is not one giving the
// key's default. The default
// style's Bold and Italic are never stored and stay as they are in Styles.
void LoadStyleSettings(const TIniSnapshot& Ini, TStyleTable& Styles);

// Writes both colors of every style to "Colors" and Bold and Italic of all
// but the default style to "Styles", nothing else, in one store: the file
// then holds all of them or, when the store fails (EIniFileException),
// none of them.
void SaveColorSettings(TIniFile& Ini, const TStyleTable& Styles);
