// The color schemes: each survives the settings file unchanged (so the
// menu can tell it again after a restart), and each keeps its text
// readable on its own backgrounds.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "styles/ColorSchemes.h"
#include "styles/IniFile.h"
#include "styles/Settings.h"
#include "styles_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

double Luminance(TColor Color) {
  const auto Channel = [](unsigned Byte) {
    const double C = Byte / 255.0;
    return C <= 0.03928 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
  };
  const auto Rgb = static_cast<unsigned>(Color);
  return 0.2126 * Channel(Rgb & 0xFF) + 0.7152 * Channel((Rgb >> 8) & 0xFF) +
         0.0722 * Channel((Rgb >> 16) & 0xFF);
}

double Contrast(TColor A, TColor B) {
  const double La = Luminance(A), Lb = Luminance(B);
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

TEST(ColorSchemes, EachSurvivesTheSettingsFileAndIsKnownAgain) {
  TTempFolder Folder;
  for (const TColorScheme& Scheme : ColorSchemes()) {
    SCOPED_TRACE(std::string(Scheme.Name));
    const std::string Path = Folder.File(std::string(Scheme.Key) + ".ini");
    TIniFile Ini(Path, true);
    SaveColorSettings(Ini, Scheme.Styles);
    TStyleTable Loaded{};
    LoadStyleSettings(TIniFile(Path).Load(), Loaded);
    EXPECT_EQ(SchemeOfStyles(Loaded), &Scheme);
    EXPECT_EQ(FindColorScheme(Scheme.Key), &Scheme);
  }
  EXPECT_EQ(FindColorScheme("Dark"), nullptr) << "keys are taken as written";
  EXPECT_EQ(FindColorScheme(""), nullptr);
}

TEST(ColorSchemes, ClassicIsTheBuiltInStylesAndNoOtherIs) {
  EXPECT_EQ(SchemeOfStyles(DefaultStyles()), &ColorSchemes()[0]);
  EXPECT_EQ(ColorSchemes()[0].Name, "Classic");
  TStyleTable Edited = DefaultStyles();
  Edited[siNum].FgColor ^= 1;
  EXPECT_EQ(SchemeOfStyles(Edited), nullptr);
}

// Text on its own background and on the default background (where blanks
// and line ends show) stays readable in the schemes added beside Classic.
TEST(ColorSchemes, TextContrastsWithItsBackgrounds) {
  for (const TColorScheme& Scheme : ColorSchemes()) {
    if (Scheme.Key == "classic") continue;
    for (int Row = 0; Row < StyleCount; ++Row) {
      const TTokenStyle& Style = Scheme.Styles[Row];
      EXPECT_GE(Contrast(Style.FgColor, Style.BkColor), 4.5) << Scheme.Name << " row " << Row;
      EXPECT_GE(Contrast(Style.FgColor, Scheme.Styles[siDefault].BkColor), 4.5)
          << Scheme.Name << " row " << Row;
    }
  }
}

} // namespace
