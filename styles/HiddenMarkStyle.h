#pragma once
// The look of a hidden character's mark (tokenizer/HiddenChars.h), the same
// in the view and in an HTML page: white on a dark red box, whatever the
// token's style around it, so that it stands out on light and dark schemes
// alike and cannot be mistaken for the source's own text.

#include "styles/TokenStyles.h"

inline constexpr TColor HiddenMarkFg = clWhite;
inline constexpr TColor HiddenMarkBk = 0x0000C0; // #C00000 ($BBGGRR)
