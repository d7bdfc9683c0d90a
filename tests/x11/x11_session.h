#pragma once
// What the X11 tests share with their program's main (x11_main.cpp).

#include <string>

// Why the tests of this run are skipped (no Xvfb, no xclip); empty when a
// private server is up and DISPLAY points at it.
inline std::string X11SkipReason;
