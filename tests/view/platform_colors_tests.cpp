// TColor against QColor, and system colors taken from the palette.

#include <gtest/gtest.h>

#include <QPalette>

#include "view_test_support.h"
#include "view/PlatformColors.h"

namespace {

// Checks the conversions between TColor, whose low byte is red, and QColor, then the lookup of
// system colors in the application palette. The first test runs a table of values through ToQColor
// and FromQColor in both directions. The second changes the palette, installs the resolver and
// reads colors back through ColorToRGB.
TEST(PlatformColorsTest, ConvertsBothWays) {
  struct TCase {
    TColor Color;
    int R, G, B;
  };
  for (const TCase& C : {TCase{0x000000, 0, 0, 0}, TCase{0x0000FF, 255, 0, 0},
                         TCase{0x00FF00, 0, 255, 0}, TCase{0xFF0000, 0, 0, 255},
                         TCase{0xE0E9E9, 0xE9, 0xE9, 0xE0}, TCase{0x123456, 0x56, 0x34, 0x12}}) {
    SCOPED_TRACE(C.Color);
    EXPECT_EQ(ToQColor(C.Color), QColor(C.R, C.G, C.B));
    EXPECT_EQ(FromQColor(QColor(C.R, C.G, C.B)), C.Color);
  }
  // The alpha of 4 is dropped: only red 1, green 2 and blue 3 reach the result, from the low byte
  // up.
  EXPECT_EQ(FromQColor(QColor(1, 2, 3, 4)), 0x030201);
}

TEST(PlatformColorsTest, SystemColorsFollowPalette) {
  TestApplication();
  const QPalette Saved = QApplication::palette();
  QPalette Palette = Saved;
  Palette.setColor(QPalette::Base, QColor(1, 2, 3));
  Palette.setColor(QPalette::Text, QColor(4, 5, 6));
  Palette.setColor(QPalette::Button, QColor(7, 8, 9));
  QApplication::setPalette(Palette);
  InstallSysColorResolver();
  EXPECT_EQ(ColorToRGB(clWindow), 0x030201);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x060504);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0x090807);
  EXPECT_EQ(ToQColor(clWindow), QColor(1, 2, 3));
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x800000FFu)), clBlack); // no such system color
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
  // A later palette change is seen at once.
  Palette.setColor(QPalette::Base, QColor(10, 20, 30));
  QApplication::setPalette(Palette);
  EXPECT_EQ(ColorToRGB(clWindow), 0x1E140A);
  // Resolver and palette belong to the whole process, so both are put back for the tests that run
  // later.
  SetSysColorResolver(nullptr);
  QApplication::setPalette(Saved);
}

} // namespace
