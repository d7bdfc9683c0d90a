// The terminal, LaTeX and RTF writers over random texts of every encoding:
// what reaches the reader is always well-formed, and the terminal and an RTF
// reader show each line's characters as the line holds them, however the
// tokens cut them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <regex>
#include <string>

#include "export/AnsiExport.h"
#include "export/LatexExport.h"
#include "export/RtfExport.h"
#include "export/OutputCharset.h"
#include "tests/core/export_test_support.h"
#include "tests/core/tokenizer_support.h"

namespace {

// Random lines without line break bytes; in UTF-8 rounds every byte above
// 127 becomes a whole UTF-8 character (a C1 control among them), so the
// text is valid UTF-8.
TStrings RandomText(std::mt19937& Random, bool Utf8) {
  TStrings Lines = RandomLines(Random);
  for (std::string& Line : Lines) std::replace_if(Line.begin(), Line.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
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
      if (!LastSequence.empty()) {
        EXPECT_EQ(LastSequence, "\x1b[0m") << "round " << Round << " line " << I;
      }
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

std::string Utf8Of(char32_t Code) {
  TMemorySink Bytes;
  AppendUtf8(Bytes, Code);
  return Bytes.Bytes();
}

// The characters of one paragraph's RTF text, in UTF-8, read as a reader
// reads them: escaped symbols, \'hh in code page 1252, \uN with its one
// fallback character skipped (UTF-16 pairs joined), control words dropped.
std::string ReadRtfText(const std::string& Text) {
  std::string Result;
  char32_t High = 0;
  for (std::size_t Pos = 0; Pos < Text.size();) {
    if (Text[Pos] != '\\') {
      Result += Text[Pos++];
      continue;
    }
    const char Next = Pos + 1 < Text.size() ? Text[Pos + 1] : '\0';
    if (Next == '\\' || Next == '{' || Next == '}') {
      Result += Next;
      Pos += 2;
    } else if (Next == '\'') {
      Result += Utf8Of(Cp1252ToUtf16(static_cast<unsigned char>(std::stoi(Text.substr(Pos + 2, 2), nullptr, 16))));
      Pos += 4;
    } else {
      std::size_t End = Pos + 1;
      while (End < Text.size() && std::isalpha(static_cast<unsigned char>(Text[End]))) ++End;
      const std::string Word = Text.substr(Pos + 1, End - Pos - 1);
      std::size_t Digits = End;
      if (Digits < Text.size() && Text[Digits] == '-') ++Digits;
      while (Digits < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Digits]))) ++Digits;
      const std::string Number = Text.substr(End, Digits - End);
      Pos = Digits;
      if (Word == "u") {
        int Unit = std::stoi(Number);
        if (Unit < 0) Unit += 0x10000;
        // The fallback: one character, plain or \'hh.
        Pos += Text[Pos] == '\\' ? 4 : 1;
        if (Unit >= 0xD800 && Unit < 0xDC00) {
          High = static_cast<char32_t>(Unit);
          continue;
        }
        const char32_t Code = High ? 0x10000 + ((High - 0xD800) << 10) + (static_cast<char32_t>(Unit) - 0xDC00)
                                   : static_cast<char32_t>(Unit);
        High = 0;
        Result += Utf8Of(Code);
      } else if (Pos < Text.size() && Text[Pos] == ' ') {
        ++Pos; // a control word's delimiter
      }
    }
  }
  return Result;
}

TEST(TextWritersOverRandomTexts, RtfReadsBackAsTheLinesCharacters) {
  std::mt19937 Random(20261225);
  const std::string First = "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ";
  for (int Round = 0; Round < 600; ++Round) {
    const TStrings Lines = RandomText(Random, Round % 2 == 0);
    // A document of one empty line has its own form.
    if (Lines.empty() || (Lines.size() == 1 && Lines[0].empty())) continue;
    const TSourceText Source(Lines);
    const TTextEncoding Encoding = DetectTextEncoding(Source);
    TMemorySink Out;
    WriteRtf(Source, Out, DefaultStyles());
    std::vector<std::string> Written = SplitLines(Out.Bytes(), "\r\n");
    ASSERT_EQ(Written.size(), Lines.size() + 2) << "round " << Round;
    for (std::size_t I = 0; I < Lines.size(); ++I) {
      std::string Paragraph = Written[I + 2];
      const std::string Opening = I == 0 ? First : "\\par ";
      ASSERT_EQ(Paragraph.rfind(Opening, 0), 0u) << Paragraph;
      Paragraph.erase(0, Opening.size());
      if (I + 1 == Lines.size()) Paragraph.pop_back(); // the document's closing brace
      std::string Expected;
      for (std::size_t Pos = 0; Pos < Lines[I].size();) {
        const TDecodedChar Char = DecodeChar(Lines[I], Pos, Encoding);
        Expected += Utf8Of(Char.Code);
        Pos += Char.Length;
      }
      EXPECT_EQ(ReadRtfText(Paragraph), Expected) << "round " << Round << " line " << I << ": " << Written[I + 2];
      // Nothing above 127 reaches the document unescaped.
      EXPECT_TRUE(std::all_of(Paragraph.begin(), Paragraph.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; }));
    }
    if (HasFailure()) break;
  }
}

} // namespace
