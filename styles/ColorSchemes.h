#pragma once
// The named color schemes: whole sets of the eight styles that the viewer's
// View > Color Scheme menu and the exporter's --scheme option offer. "Classic"
// is the built-in defaults; the others are alternatives for light and dark
// desktops.

#include <array>
#include <string>
#include <string_view>

#include "styles/TokenStyles.h"

struct TColorScheme {
  std::string_view Name; // as the menu shows it: "Classic"
  std::string_view Key;  // as the command line takes it: "classic"
  TStyleTable Styles;
};

inline constexpr int ColorSchemeCount = 3;
using TColorSchemes = std::array<TColorScheme, ColorSchemeCount>;

// Every scheme, "Classic" first, in the order the menu shows them.
const TColorSchemes& ColorSchemes();

// The scheme whose Key is Key exactly, or nullptr.
const TColorScheme* FindColorScheme(std::string_view Key);

// The scheme whose styles are Styles field by field, or nullptr when the
// styles were edited into something no scheme has.
const TColorScheme* SchemeOfStyles(const TStyleTable& Styles);

// "classic, dark or paper": the keys for a usage message.
std::string ColorSchemeKeys();
