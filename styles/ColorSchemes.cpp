/*
 * Builds the fixed set of color schemes once and answers lookups in it by key or by content. Dark
 * and Paper start as rows of #RRGGBB literals that StylesOf converts into a style table, while
 * Classic takes DefaultStyles() as it is. FindColorScheme and SchemeOfStyles return pointers into
 * the array that ColorSchemes() holds, so callers neither own nor free them.
 */
#include "styles/ColorSchemes.h"

#include "styles/StyleInfo.h"

namespace {

// Colors as written in #RRGGBB, turned into $BBGGRR.
struct TSchemeStyle {
  unsigned Bk;
  unsigned Fg;
  bool Bold;
  bool Italic;
};
using TSchemeRows = std::array<TSchemeStyle, StyleCount>;

constexpr TColor FromRgb(unsigned Rgb) {
  // Swaps the red and blue bytes and leaves green in place: 0x569CD6 becomes 0xD69C56.
  return static_cast<TColor>(((Rgb >> 16) & 0xFFu) | (Rgb & 0xFF00u) | ((Rgb & 0xFFu) << 16));
}

TStyleTable StylesOf(const TSchemeRows& Rows) {
  TStyleTable Styles{};
  for (const TStyleInfo& Info : StyleInfos) {
    // A row carries no style index of its own; its position alone decides its style, so reordering
    // rows would recolor the wrong tokens.
    const TSchemeStyle& Row = Rows[Info.Index];
    Styles[Info.Index] = {FromRgb(Row.Bk), FromRgb(Row.Fg), Row.Bold, Row.Italic};
  }
  return Styles;
}

// Rows in style-table order: identifier, reserved, assembler, comment,
// string, number, symbol, preprocessor.
constexpr TSchemeRows DarkRows = {{
    {0x1E1E1E, 0xD4D4D4, false, false},
    {0x1E1E1E, 0x569CD6, true, false},
    {0x1E1E1E, 0xD7BA7D, true, false},
    {0x262626, 0x6A9955, false, true},
    {0x1E1E1E, 0xCE9178, false, false},
    {0x1E1E1E, 0xB5CEA8, false, false},
    {0x1E1E1E, 0xD4D4D4, false, false},
    {0x1E2A1E, 0xC586C0, true, false},
}};

// A warm paper tone, softer than the classic white.
constexpr TSchemeRows PaperRows = {{
    {0xFBF8EF, 0x2E2A24, false, false},
    {0xFBF8EF, 0x7A3E9D, true, false},
    {0xFBF8EF, 0xA0522D, true, false},
    {0xF2EEDF, 0x55613F, false, true},
    {0xFBF8EF, 0x8B5A00, false, false},
    {0xFBF8EF, 0x0B6E4F, false, false},
    {0xFBF8EF, 0x2E2A24, false, false},
    {0xEEF3E2, 0x3C6E1F, true, false},
}};

bool SameStyle(const TTokenStyle& A, const TTokenStyle& B) {
  return A.BkColor == B.BkColor && A.FgColor == B.FgColor && A.Bold == B.Bold && A.Italic == B.Italic;
}

} // namespace

const TColorSchemes& ColorSchemes() {
  // Built on the first call and kept until the program ends, which keeps the pointers handed out
  // below valid.
  static const TColorSchemes Schemes = {{
      {"Classic", "classic", DefaultStyles()},
      {"Dark", "dark", StylesOf(DarkRows)},
      {"Paper", "paper", StylesOf(PaperRows)},
  }};
  return Schemes;
}

const TColorScheme* FindColorScheme(std::string_view Key) {
  for (const TColorScheme& Scheme : ColorSchemes())
    if (Scheme.Key == Key) return &Scheme;
  return nullptr;
}

const TColorScheme* SchemeOfStyles(const TStyleTable& Styles) {
  for (const TColorScheme& Scheme : ColorSchemes()) {
    bool Same = true;
    for (int I = 0; I < StyleCount && Same; ++I) Same = SameStyle(Scheme.Styles[I], Styles[I]);
    if (Same) return &Scheme;
  }
  return nullptr;
}

std::string ColorSchemeKeys() {
  std::string Keys;
  const TColorSchemes& Schemes = ColorSchemes();
  for (std::size_t I = 0; I < Schemes.size(); ++I) {
    // With three keys, I = 1 adds ", " and I = 2, where I + 1 equals the size, adds " or ".
    if (I > 0) Keys += I + 1 == Schemes.size() ? " or " : ", ";
    Keys += Schemes[I].Key;
  }
  return Keys;
}
