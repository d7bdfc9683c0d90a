#pragma once
// The background of a marked line (the exporter's --mark-lines): the
// document's own background with a third of a warm yellow mixed in, so that
// the band reads as a marker's on a light scheme and as a dimmer amber on a
// dark one, and the scheme's text stays as legible on it as on the page.
// Tokens whose style has a background of its own keep it.

#include <cstdint>

#include "styles/StyleInfo.h"
#include "styles/TokenStyles.h"

inline constexpr TColor LineMarkTint = 0x00CCFF; // #FFCC00 ($BBGGRR)

inline TColor LineMarkColor(const TStyleTable& Styles) {
  const auto Back = static_cast<std::uint32_t>(ColorToRGB(Styles[siDefault].BkColor));
  const auto Tint = static_cast<std::uint32_t>(LineMarkTint);
  std::uint32_t Mixed = 0;
  for (int Shift = 0; Shift <= 16; Shift += 8) {
    const std::uint32_t From = (Back >> Shift) & 0xFFu, To = (Tint >> Shift) & 0xFFu;
    Mixed |= ((From * 2 + To + 1) / 3) << Shift;
  }
  return static_cast<TColor>(Mixed);
}
