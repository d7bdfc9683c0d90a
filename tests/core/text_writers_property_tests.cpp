// The terminal and LaTeX writers over random texts of every encoding: what
// reaches the reader is always well-formed, and the terminal shows each
// line's characters as the line holds them, however the tokens cut them.

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

#include "export/AnsiExport.h"
#include "export/LatexExport.h"
#include "export/TextEncoding.h"
#include "tests/core/export_test_support.h"
#include "tests/core/tokenizer_support.h"

namespace {

// Random lines; in UTF-8 rounds every byte above 127 becomes a whole UTF-8
// character (a C1 control among them), so the text is valid UTF-8.
TStrings RandomText(std::mt19937& Random, bool Utf8) {
  TStrings Lines = RandomLines(Random);
  if (!Utf8) return Lines;
  const char* const Characters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\x85", "\xCE\xB1"};
  std::uniform_int_distribution<std::size_t> Pick(0, std::size(Characters) - 1);
  for (std::string& Line : Lines) {
    std::string Valid;
    for (const char C : Line) {
      if (static_cast<unsigned char>(C) < 0x80) Valid += C;
      else Valid += Characters[Pick(Random)];
    }
    Line = Valid;
  }
  return Lines;
}

// A line as the terminal should show it: its characters in UTF-8, control
// characters but the tab in caret form.
std::string Shown(const std::string& Line, TTextEncoding Encoding) {
  std::string Result;
  for (std::size_t Pos = 0; Pos < Line.size();) {
    const TDecodedChar Char = DecodeChar(Line, Pos, Encoding);
    Pos += Char.Length;
    const char32_t Code = Char.Code;
    if (Code == '\t') Result += '\t';
    else if (Code < 0x20) Result += std::string("^") + static_cast<char>('@' + Code);
    else if (Code == 0x7F) Result += "^?";
    else if (Code >= 0x80 && Code < 0xA0) Result += std::string("M-^") + static_cast<char>('@' + Code - 0x80);
    else {
      TMemorySink Bytes;
      AppendUtf8(Bytes, Code);
      Result += Bytes.Bytes();
    }
  }
  return Result;
}

bool NoControlButLineFeed(const std::string& Text) {
  return std::none_of(Text.begin(), Text.end(), [](char C) {
    const auto Byte = static_cast<unsigned char>(C);
    return (Byte < 0x20 && Byte != '\n' && Byte != '\t') || Byte == 0x7F;
  });
}

TEST(TextWritersOverRandomTexts, AnsiShowsEveryLineAsItIs) {
  std::mt19937 Random(20261223);
  const std::regex Sgr("\x1b\\[[0-9;]*m");
  for (int Round = 0; Round < 600; ++Round) {
    const TStrings Lines = RandomText(Random, Round % 2 == 0);
    const TSourceText Source(Lines);
    const TTextEncoding Encoding = DetectTextEncoding(Source);
    TMemorySink Out;
    WriteAnsi(Source, Out, DefaultStyles(), Round % 3 == 0 ? TAnsiColors::Xterm256 : TAnsiColors::TrueColor);
    const std::vector<std::string> Written = SplitLines(Out.Bytes(), "\n");
    ASSERT_EQ(Written.size(), Lines.size()) << "round " << Round;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      const std::string Text = std::regex_replace(Written[I], Sgr, "");
      EXPECT_EQ(Text, Shown(Lines[I], Encoding)) << "round " << Round << " line " << I;
      EXPECT_TRUE(NoControlButLineFeed(Text));
      EXPECT_NE(DetectTextEncoding(Text), TTextEncoding::Windows1252);
      // A line that sets a style ends reset.
      std::smatch Last;
      std::string Rest = Written[I];
      std::string LastSequence;
      while (std::regex_search(Rest, Last, Sgr)) {
        LastSequence = Last.str();
        Rest = Last.suffix();
      }
      if (!LastSequence.empty()) EXPECT_EQ(LastSequence, "\x1b[0m") << "round " << Round << " line " << I;
    }
    if (HasFailure()) break;
  }
}

TEST(TextWritersOverRandomTexts, LatexLinesAreWellFormed) {
  std::mt19937 Random(20261224);
  for (int Round = 0; Round < 600; ++Round) {
    const TStrings Lines = RandomText(Random, Round % 2 == 0);
    TDocumentOptions Options;
    Options.Fragment = true;
    TMemorySink Out;
    WriteLatex(TSourceText(Lines), Out, DefaultStyles(), Options);
    std::vector<std::string> Written = SplitLines(Out.Bytes(), "\n");
    ASSERT_EQ(Written.size(), Lines.size() + 2) << "round " << Round;
    for (std::size_t I = 1; I + 1 < Written.size(); ++I) {
      const std::string& Line = Written[I];
      EXPECT_EQ(Line.find('\t'), std::string::npos);
      EXPECT_TRUE(NoControlButLineFeed(Line)) << Line;
      EXPECT_NE(DetectTextEncoding(Line), TTextEncoding::Windows1252) << Line;
      // Every brace not escaped belongs to a group that closes on its line.
      int Depth = 0;
      for (std::size_t Pos = 0; Pos < Line.size(); ++Pos) {
        if (Line[Pos] == '\\') {
          if (Pos + 1 < Line.size() && (Line[Pos + 1] == '{' || Line[Pos + 1] == '}')) ++Pos;
          continue;
        }
        if (Line[Pos] == '{') ++Depth;
        if (Line[Pos] == '}') --Depth;
        EXPECT_GE(Depth, 0) << Line;
      }
      EXPECT_EQ(Depth, 0) << Line;
    }
    if (HasFailure()) break;
  }
}

} // namespace
