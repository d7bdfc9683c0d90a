// Terminal text: the nearest xterm colors, the escape sequences per token
// and line, and what of the source reaches the terminal.

#include <gtest/gtest.h>

#include <string>

#include "export/AnsiExport.h"

namespace {

std::string Ansi(std::string_view Text, TAnsiColors Colors = TAnsiColors::TrueColor,
                 const TStyleTable& Styles = DefaultStyles(), const TDocumentOptions& Options = {}) {
  TMemorySink Out;
  WriteAnsi(TSourceText::FromText(Text), Out, Styles, Colors, Options);
  return Out.Bytes();
}

constexpr TColor Rgb(int Red, int Green, int Blue) { return Red | Green << 8 | Blue << 16; }

// The xterm palette as xterm defines it: a 6x6x6 cube from 16 on, then 24
// grays from 232 on.
TColor XtermColor(int Index) {
  if (Index >= 232) return Rgb(8 + 10 * (Index - 232), 8 + 10 * (Index - 232), 8 + 10 * (Index - 232));
  const int Levels[] = {0, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  const int Cube = Index - 16;
  return Rgb(Levels[Cube / 36], Levels[Cube / 6 % 6], Levels[Cube % 6]);
}

TEST(NearestXterm256, EveryPaletteColorFindsItself) {
  for (int Index = 16; Index < 256; ++Index) EXPECT_EQ(NearestXterm256(XtermColor(Index)), Index) << Index;
}

TEST(NearestXterm256, ColorsBetweenEntries) {
  const struct {
    TColor Color;
    int Index;
  } Cases[] = {
      {Rgb(0xCC, 0, 0), 160},          // red 204 lies nearer 215 than 175
      {Rgb(0xE9, 0xE9, 0xE0), 254},    // the comment background: a gray of the ramp, not the cube
      {Rgb(7, 7, 7), 232},             // nearer the ramp's 8 than black
      {Rgb(3, 3, 3), 16},
      {Rgb(0, 0, 0x99), 18},
      {Rgb(0xFE, 1, 0), 196},
  };
  for (const auto& Case : Cases) EXPECT_EQ(NearestXterm256(Case.Color), Case.Index) << std::hex << Case.Color;
}

struct TAnsiCase {
  const char* Name;
  std::string Text;
  std::string Expected;
};

class AnsiText : public ::testing::TestWithParam<TAnsiCase> {};

TEST_P(AnsiText, WithDefaultStyles) { EXPECT_EQ(Ansi(GetParam().Text), GetParam().Expected); }

const std::string Bold = "\x1b[0;1m";
const std::string Off = "\x1b[0m";
const std::string StringLook = "\x1b[0;1;38;2;51;51;255m";
const std::string CommentLook = "\x1b[0;1;38;2;0;0;153;48;2;233;233;224m";

INSTANTIATE_TEST_SUITE_P(
    Cases, AnsiText,
    ::testing::Values(
        TAnsiCase{"IdentifierInTheTerminalsLook", "x", "x\n"},
        TAnsiCase{"EmptyLines", "\n\n", "\n\n"},
        // Reserved words are black on white like the default: bold only.
        TAnsiCase{"ReservedWordBoldOnly", "begin", Bold + "begin" + Off + "\n"},
        TAnsiCase{"BlanksKeepTheStyle", "begin end", Bold + "begin end" + Off + "\n"},
        TAnsiCase{"IdentifierResets", "begin x", Bold + "begin " + Off + "x\n"},
        TAnsiCase{"SameLookTwiceOneSequence", "));", Bold + "));" + Off + "\n"},
        TAnsiCase{"ForegroundWhereItDiffers", "'a'", StringLook + "'a'" + Off + "\n"},
        TAnsiCase{"BackgroundWhereItDiffers", "{c}", CommentLook + "{c}" + Off + "\n"},
        TAnsiCase{"EveryLineResetAtItsEnd", "{ a\nb } x", CommentLook + "{ a" + Off + "\n" + CommentLook + "b } " + Off + "x\n"},
        // No byte of the source acts on the terminal.
        TAnsiCase{"EscapeByteShownNotRun", "'\x1b[2J'", StringLook + "'^[[2J'" + Off + "\n"},
        TAnsiCase{"ControlBytesInCaretForm", "{\x01\x7F\x1F}", CommentLook + "{^A^?^_}" + Off + "\n"},
        TAnsiCase{"Utf8C1ControlInCaretForm", "{\xC2\x9B}", CommentLook + "{M-^[}" + Off + "\n"},
        TAnsiCase{"Utf8StaysUtf8", "{caf\xC3\xA9 \xF0\x9F\x98\x80}", CommentLook + "{caf\xC3\xA9 \xF0\x9F\x98\x80}" + Off + "\n"},
        TAnsiCase{"Utf8CutIntoTokens", "x\xC3\xA9", "x" + Bold + "\xC3\xA9" + Off + "\n"},
        TAnsiCase{"Windows1252BecomesUtf8", "{caf\xE9 \x80}", CommentLook + "{caf\xC3\xA9 \xE2\x82\xAC}" + Off + "\n"},
        TAnsiCase{"TabsKept", "\tx", "\tx\n"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(AnsiText, Palette256AndItalic) {
  TStyleTable Styles = DefaultStyles();
  Styles[siStr].FgColor = XtermColor(67);
  Styles[siStr].BkColor = XtermColor(236);
  Styles[siStr].Bold = false;
  Styles[siStr].Italic = true;
  EXPECT_EQ(Ansi("'a'", TAnsiColors::Xterm256, Styles), "\x1b[0;3;38;5;67;48;5;236m'a'\x1b[0m\n");
  // A style that looks like the terminal's own writes nothing at all.
  Styles[siSym] = Styles[siDefault];
  EXPECT_EQ(Ansi("x;y", TAnsiColors::Xterm256, Styles), "x;y\n");
}

TEST(AnsiText, TabWidth) {
  TDocumentOptions Options;
  Options.TabWidth = 4;
  EXPECT_EQ(Ansi("ab\tx\n\xC3\xA9\ty", TAnsiColors::TrueColor, DefaultStyles(), Options),
            "ab  x\n" + Bold + "\xC3\xA9   " + Off + "y\n");
}

} // namespace
