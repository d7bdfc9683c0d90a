#include "styles/TokenStyles.h"

#include <atomic>

#include "styles/StyleInfo.h"

TStyleTable TokenStyles{};

namespace {

constexpr TColor Rgb(int R, int G, int B) { return R | (G << 8) | (B << 16); }

// Stock values of the system colors, by index, for when no GUI has
// installed a resolver (the exporter, the tests). Index 25 is unused.
constexpr std::array<TColor, 31> StockSysColors = {
    Rgb(200, 200, 200), // scroll bar
    Rgb(0, 0, 0),       // desktop
    Rgb(153, 180, 209), // active caption
    Rgb(191, 205, 219), // inactive caption
    Rgb(240, 240, 240), // menu
    Rgb(255, 255, 255), // window
    Rgb(100, 100, 100), // window frame
    Rgb(0, 0, 0),       // menu text
    Rgb(0, 0, 0),       // window text
    Rgb(0, 0, 0),       // caption text
    Rgb(180, 180, 180), // active border
    Rgb(244, 247, 252), // inactive border
    Rgb(171, 171, 171), // application workspace
    Rgb(0, 120, 215),   // highlight
    Rgb(255, 255, 255), // highlighted text
    Rgb(240, 240, 240), // button face
    Rgb(160, 160, 160), // button shadow
    Rgb(109, 109, 109), // gray text
    Rgb(0, 0, 0),       // button text
    Rgb(0, 0, 0),       // inactive caption text
    Rgb(255, 255, 255), // button highlight
    Rgb(105, 105, 105), // 3D dark shadow
    Rgb(227, 227, 227), // 3D light
    Rgb(0, 0, 0),       // tooltip text
    Rgb(255, 255, 225), // tooltip background
    Rgb(0, 0, 0),       // (unused)
    Rgb(0, 102, 204),   // hot-tracked item
    Rgb(185, 209, 234), // gradient of active caption
    Rgb(215, 228, 242), // gradient of inactive caption
    Rgb(51, 153, 255),  // menu highlight
    Rgb(240, 240, 240), // menu bar
};

TColor StockSysColor(TColor SysColor) {
  // The index is the low byte; unknown ones are black.
  const unsigned Index = static_cast<unsigned>(SysColor) & 0xFFu;
  return Index < StockSysColors.size() ? StockSysColors[Index] : clBlack;
}

// Read by exporter threads while the GUI may have installed its own.
std::atomic<TSysColorResolver> Resolver{&StockSysColor};

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

} // namespace

TStyleTable DefaultStyles() {
  TStyleTable Result{};
  for (const TStyleInfo& Info : StyleInfos) {
    TTokenStyle& Style = Result[Info.Index];
    Style.BkColor = Info.DefaultBk;
    Style.FgColor = Info.DefaultFg;
    Style.Bold = Info.DefaultBold;
    Style.Italic = Info.DefaultItalic;
  }
  return Result;
}

int StyleOfKind(TTokenKind Kind) {
  return Kind < TokenKindCount ? StyleByKind[Kind] : -1;
}

void SetSysColorResolver(TSysColorResolver NewResolver) {
  Resolver.store(NewResolver ? NewResolver : &StockSysColor);
}

TColor ColorToRGB(TColor Color) {
  if (Color >= 0) return Color;
  return Resolver.load()(Color);
}

std::string ColorToHtml(TColor Color) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  // Only the 24 color bits: a stray high byte would otherwise lengthen the
  // text beyond "#RRGGBB" and no reader could take it back.
  const auto Rgb = static_cast<std::uint32_t>(ColorToRGB(Color)) & 0xFFFFFFu;
  std::string Text(7, '#');
  for (int Pair = 0; Pair < 3; ++Pair) { // red, green, blue
    const unsigned Byte = (Rgb >> (8 * Pair)) & 0xFFu;
    Text[1 + 2 * Pair] = Digits[Byte >> 4];
    Text[2 + 2 * Pair] = Digits[Byte & 0xFu];
  }
  return Text;
}

TColor HtmlToColor(std::string_view Text) {
  if (Text.size() != 7 || Text[0] != '#') return 0;
  TColor Result = 0;
  for (int Pair = 0; Pair < 3; ++Pair) {
    const int High = HexDigit(Text[1 + 2 * Pair]);
    const int Low = HexDigit(Text[2 + 2 * Pair]);
    if (High < 0 || Low < 0) return 0;
    Result |= ((High << 4) | Low) << (8 * Pair);
  }
  return Result;
}
