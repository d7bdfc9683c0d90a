#pragma once
// The eight token styles, the kind-to-style table and the #RRGGBB text form
// of colors.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tokenizer/Tokenizer.h"

// Platform color value: red in bits 0-7, green 8-15, blue 16-23 ($BBGGRR).
// Negative values name system colors resolved at run time.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
// System colors: 0x80000000 | the index of a color of the desktop's theme.
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);

struct TTokenStyle {
  TColor BkColor = 0;
  TColor FgColor = 0;
  bool Bold = false;
  bool Italic = false;
  // The style's entry in the RTF color table is not a look: it is fixed per
  // style, in StyleInfos (styles/StyleInfo.h).
};

// Positions in the style table, which are also the dialog's rows.
enum TStyleIndex : int {
  siDefault = 0, siRes, siAsm, siCom, siStr, siNum, siSym, siPre,
};
inline constexpr int StyleCount = 8;
using TStyleTable = std::array<TTokenStyle, StyleCount>;

// The program's eight global styles: zero until the settings are loaded.
extern TStyleTable TokenStyles;
inline TTokenStyle& DefaultStyle = TokenStyles[siDefault];
inline TTokenStyle& ResStyle = TokenStyles[siRes];
inline TTokenStyle& AsmStyle = TokenStyles[siAsm];
inline TTokenStyle& ComStyle = TokenStyles[siCom];
inline TTokenStyle& StrStyle = TokenStyles[siStr];
inline TTokenStyle& NumStyle = TokenStyles[siNum];
inline TTokenStyle& SymStyle = TokenStyles[siSym];
inline TTokenStyle& PreStyle = TokenStyles[siPre];

// The built-in defaults.
TStyleTable DefaultStyles();

// Style position for a token kind; -1 for tkEndOfLine, which is never drawn.
int StyleOfKind(TTokenKind Kind);

// System colors resolve through a hook the GUI may install; the default
// knows the few the program uses. Plain RGB values pass unchanged.
using TSysColorResolver = TColor (*)(TColor SysColor);
void SetSysColorResolver(TSysColorResolver Resolver);
TColor ColorToRGB(TColor Color);

// "#RRGGBB", uppercase.
std::string ColorToHtml(TColor Color);
// 0 (black) for anything but a well-formed "#RRGGBB" (either letter case).
TColor HtmlToColor(std::string_view Text);
