/*
 * Checks the conversions between color values and "#RRGGBB" text, the lookup of system colors, and
 * the default style table with its mapping from token kinds. The text conversions run over small
 * tables in both directions and then over the whole 24-bit range. The system color tests share one
 * installed resolver that outlives a test, so each sets it before its first conversion, and the
 * one that installs a fake takes it out again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "styles/StyleInfo.h"
#include "styles/TokenStyles.h"

namespace {

// The value has blue in its high byte and red in its low one, the reverse of the text: "#CC0000"
// is 0x0000CC and "#010203" is 0x030201.
struct THtmlCase {
  const char* Text;
  TColor Expected;
};

TEST(HtmlToColor, ReadsWellFormedTextAndGivesBlackForAnythingElse) {
  const THtmlCase Cases[] = {
      {"#3333FF", 0xFF3333}, // the default string color
      {"#CC0000", 0x0000CC},
      {"#E9E9E0", 0xE0E9E9},
      {"#FFFFFF", 0xFFFFFF},
      {"#ffffff", 0xFFFFFF},
      {"#e9e9e0", 0xE0E9E9},
      {"#aBcDeF", 0xEFCDAB},
      {"#000000", 0},
      {"#010203", 0x030201},
      {"", 0},
      {"#", 0},
      {"#12345", 0},    // six characters
      {"#1234567", 0},  // eight characters
      {"#FFFFFF ", 0},  // eight, trailing blank
      {"FFFFFFF", 0},   // seven, no number sign
      {"$FFFFFF", 0},
      {"#FFFGFF", 0},   // G is no hexadecimal digit
      {"#FFFFFG", 0},
      {"#FF FFF", 0},
      {" #FFFFF", 0},
      {"#-FFFFF", 0},   // a sign is no digit either
      {"#+FFFFF", 0},
      {"#0xFFFF", 0},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(HtmlToColor(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

TEST(HtmlToColor, EmbeddedNulIsNotADigit) {
  // The length 7 keeps the NUL inside the string. Without it the text would end at "#FF" and be
  // refused for its length alone, which would leave the digit check untested.
  EXPECT_EQ(HtmlToColor(std::string("#FF\0FFF", 7)), 0);
}

TEST(ColorToHtml, WritesRedGreenBlueInUppercase) {
  const THtmlCase Cases[] = {
      {"#3333FF", 0xFF3333}, {"#CC0000", 0x0000CC}, {"#E9E9E0", 0xE0E9E9},
      {"#FFFFFF", 0xFFFFFF}, {"#000000", 0},        {"#010203", 0x030201},
      {"#ABCDEF", 0xEFCDAB},
  };
  for (const auto& Case : Cases) EXPECT_EQ(ColorToHtml(Case.Expected), Case.Text);
  EXPECT_EQ(ColorToHtml(HtmlToColor("#abcdef")), "#ABCDEF");
}

TEST(ColorToHtml, AStrayHighByteNeverLengthensTheText) {
  EXPECT_EQ(ColorToHtml(0x1FFFFFFF), "#FFFFFF");
  // The top byte 01 is dropped and the rest is written from the low byte up: 56, 34, 12.
  EXPECT_EQ(ColorToHtml(0x01123456), "#563412");
}

TEST(ColorToHtml, EveryRgbValueSurvivesTheRoundTrip) {
  int Failures = 0;
  // This runs through 16,777,216 values, so a plain comparison stands in for an assertion per
  // value, and the loop ends after five failures.
  for (TColor Color = 0; Color <= 0xFFFFFF && Failures < 5; ++Color) {
    const std::string Text = ColorToHtml(Color);
    if (Text.size() != 7 || HtmlToColor(Text) != Color) {
      ADD_FAILURE() << Color << " -> " << Text;
      ++Failures;
    }
  }
}

TEST(SystemColors, StockValuesWithoutAResolver) {
  SetSysColorResolver(nullptr);
  EXPECT_EQ(ColorToHtml(clWindow), "#FFFFFF");
  EXPECT_EQ(ColorToHtml(clWindowText), "#000000");
  EXPECT_EQ(ColorToHtml(clBtnFace), "#F0F0F0");
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  // An index with no system color is black, not garbage.
  EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x800000F0u)), clBlack);
}

std::vector<TColor> ResolverCalls;
// Records each request and gives clBtnFace an answer of its own, so a test can tell both which
// color was asked for and whether the resolver was asked at all.
TColor FakeResolver(TColor SysColor) {
  ResolverCalls.push_back(SysColor);
  return SysColor == clBtnFace ? 0x123456 : 0x00FF00;
}

TEST(SystemColors, InstalledResolverDecidesAndPlainColorsBypassIt) {
  ResolverCalls.clear();
  SetSysColorResolver(&FakeResolver);
  EXPECT_EQ(ColorToHtml(clBtnFace), "#563412");
  EXPECT_EQ(ColorToRGB(clWindow), 0x00FF00);
  EXPECT_EQ(ColorToHtml(0x0000CC), "#CC0000");
  EXPECT_EQ(ColorToRGB(0xABCDEF), 0xABCDEF);
  SetSysColorResolver(nullptr);
  EXPECT_EQ(ColorToHtml(clBtnFace), "#F0F0F0");
  // Five conversions ran, but two entries are expected: the plain colors did not reach the
  // resolver, and the last clBtnFace came after its removal.
  EXPECT_EQ(ResolverCalls, (std::vector<TColor>{clBtnFace, clWindow}));
}

TEST(DefaultStyles, MatchTheBuiltInTable) {
  struct TRow {
    TStyleIndex Index;
    const char* Bk;
    const char* Fg;
    bool Bold;
    int ColorIndex;
  };
  const TRow Rows[] = {
      {siDefault, "#FFFFFF", "#000000", false, 0}, {siRes, "#FFFFFF", "#000000", true, 1},
      {siAsm, "#FFFFFF", "#CC0000", true, 5},      {siCom, "#E9E9E0", "#000099", true, 4},
      {siStr, "#FFFFFF", "#3333FF", true, 2},      {siNum, "#FFFFFF", "#009900", true, 3},
      {siSym, "#FFFFFF", "#000000", true, 6},      {siPre, "#E0FFE0", "#009900", true, 7},
  };
  const TStyleTable Styles = DefaultStyles();
  for (const TRow& Row : Rows) {
    const TTokenStyle& Style = Styles[Row.Index];
    SCOPED_TRACE(Row.Index);
    EXPECT_EQ(ColorToHtml(Style.BkColor), Row.Bk);
    EXPECT_EQ(ColorToHtml(Style.FgColor), Row.Fg);
    EXPECT_EQ(Style.Bold, Row.Bold);
    EXPECT_FALSE(Style.Italic);
    EXPECT_EQ(StyleInfos[Row.Index].ColorIndex, Row.ColorIndex);
  }
}

TEST(StyleOfKind, MapsEveryKind) {
  const std::pair<TTokenKind, int> Cases[] = {
      {tkIdentifier, siDefault}, {tkReserved, siRes}, {tkAssembler, siAsm},
      {tkString, siStr},         {tkSymbol, siSym},   {tkNumber, siNum},
      {tkComment, siCom},        {tkSpace, siDefault}, {tkPreprocessor, siPre},
      {tkEndOfLine, -1},         {static_cast<TTokenKind>(TokenKindCount), -1},
  };
  // The result -1 means no style, so it must not be used as an index into a style table. It covers
  // the end of a line and a value one past the last kind.
  for (const auto& [Kind, Style] : Cases) EXPECT_EQ(StyleOfKind(Kind), Style) << int(Kind);
}

} // namespace
