#pragma once
// TColor ($BBGGRR, negative for system colors) to and from QColor, and the
// system-color resolver taken from the application palette.

#include <QColor>
#include <QPalette>

#include "styles/TokenStyles.h"

// System colors are resolved first (ColorToRGB); the result is opaque.
QColor ToQColor(TColor Color);
// The plain RGB value of Color; alpha is dropped.
TColor FromQColor(const QColor& Color);

// Makes ColorToRGB answer system colors from the current application
// palette: clWindow from the base (text-entry background), clWindowText from
// the text color, clBtnFace from the button color, and a few more. Call once
// a QApplication exists.
void InstallSysColorResolver();

// A palette whose window is darker than its text: a dark desktop theme.
// Colors fixed for light themes (a light-gray box, black captions) would
// vanish on it and follow the palette instead.
bool IsDarkPalette(const QPalette& Palette);
