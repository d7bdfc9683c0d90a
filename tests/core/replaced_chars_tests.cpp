// Characters a writer cannot put into its output: each line holding one is
// named, up to a few, then the rest counted; the lines are the same
// whatever form the text is in and however the document is cut in pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "export/LatexExport.h"
#include "export/PieceExport.h"
#include "export/ReplacedChars.h"
#include "tests/core/export_test_support.h"

namespace {

const std::string One = "cannot be set in LaTeX; written as ?";
const std::string Many = "cannot be set in LaTeX; each written as ?";

// The text in every form a writer is handed: split into lines (the line
// table), unsplit (a file read once, line breaks counted), and as lines of
// their own with no breaks between them (the viewer's).
std::vector<TSourceText> Forms(const std::string& Text) {
  TFileBuffer Bytes(new char[Text.size() + TSourceText::Padding]);
  std::copy(Text.begin(), Text.end(), Bytes.get());
  return {TSourceText::FromText(Text), TSourceText::WithoutLineTable(std::move(Bytes), Text.size()),
          TSourceText(TSourceText::FromText(Text).ToLines())};
}

std::vector<TWriteWarning> LatexWarnings(const TSourceText& Source, std::string* Bytes = nullptr) {
  const std::unique_ptr<TDocumentWriter> Document = LatexDocument(Source, DefaultStyles());
  TMemorySink Sink;
  WriteWhole(*Document, Sink);
  if (Bytes) *Bytes = Sink.Bytes();
  return Document->Warnings();
}

struct TReplacedCase {
  const char* Name;
  std::string Text;
  std::vector<TWriteWarning> Warnings;
};

class LatexReplaced : public ::testing::TestWithParam<TReplacedCase> {};

TEST_P(LatexReplaced, NamesTheLines) {
  for (const TSourceText& Source : Forms(GetParam().Text)) {
    SCOPED_TRACE(Source.HasLineTable() ? "with a line table" : "without one");
    EXPECT_EQ(LatexWarnings(Source), GetParam().Warnings);
  }
}

std::string Numbered(int Lines, const std::string& Each) {
  std::string Text;
  for (int Line = 1; Line <= Lines; ++Line) Text += "x" + std::to_string(Line) + " := '" + Each + "';\n";
  return Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LatexReplaced,
    ::testing::Values(
        // What T1 and textcomp set, and control characters in caret form,
        // are no replacement.
        TReplacedCase{"SetAsThey", "{ caf\xC3\xA9 \xE2\x82\xAC \xC5\x93 }\n'\x01'\n", {}},
        TReplacedCase{"OneInAComment", "a;\n{ \xE4\xB8\xAD }\nb;\n", {{2, "U+4E2D " + One}}},
        TReplacedCase{"ThreeOnOneLine", "s := '\xE4\xB8\xAD\xE6\x96\x87' + '\xCE\xB1';\n",
                      {{1, "U+4E2D and 2 more characters " + Many}}},
        TReplacedCase{"BeyondTheBasicPlane", "\n\n{ \xF0\x9F\x98\x80 }", {{3, "U+1F600 " + One}}},
        TReplacedCase{"CrAndCrLfLineEnds", "a\r\r\nb\r'\xE4\xB8\xAD'\r\n", {{4, "U+4E2D " + One}}},
        // A comment over lines is one token: each character still on its line.
        TReplacedCase{"InsideALongComment", "{ a\n\xE4\xB8\xAD\nb\n\n\xCE\xB1 }\n",
                      {{2, "U+4E2D " + One}, {5, "U+03B1 " + One}}},
        TReplacedCase{"AfterATab", "\t\t'\xE4\xB8\xAD'\n", {{1, "U+4E2D " + One}}},
        TReplacedCase{"ManyLinesCounted", Numbered(10, "\xE4\xB8\xAD\xE4\xB8\xAD"),
                      {{1, "U+4E2D and 1 more character " + Many},
                       {2, "U+4E2D and 1 more character " + Many},
                       {3, "U+4E2D and 1 more character " + Many},
                       {0, "14 more characters on 7 more lines " + Many}}},
        TReplacedCase{"OneMoreLine", Numbered(4, "\xE4\xB8\xAD"),
                      {{1, "U+4E2D " + One}, {2, "U+4E2D " + One}, {3, "U+4E2D " + One},
                       {0, "1 more character on 1 more line " + One}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A document written in pieces, some of them twice (a comment open across
// a piece's start), warns as the whole does: no piece counted twice, none
// lost, the lines those of the whole text.
TEST(LatexReplaced, PiecesWarnAsTheWholeDoes) {
  std::string Text;
  for (int Line = 0; Line < 400; ++Line) {
    if (Line % 97 == 5) Text += "{ open \xE4\xB8\xAD\n";
    else if (Line % 97 == 9) Text += "  closed \xCE\xB1 }\n";
    else if (Line % 53 == 0) Text += "s := '\xE4\xB8\xAD';\n";
    else Text += "x := y + 1;\n";
  }
  for (const TSourceText& Source : Forms(Text)) {
    SCOPED_TRACE(Source.HasLineTable() ? "with a line table" : "without one");
    std::string Whole;
    const std::vector<TWriteWarning> Expected = LatexWarnings(Source, &Whole);
    ASSERT_EQ(Expected.size(), 4u);
    EXPECT_EQ(Expected[0], (TWriteWarning{1, "U+4E2D " + One}));
    EXPECT_EQ(Expected[1], (TWriteWarning{6, "U+4E2D " + One}));
    EXPECT_EQ(Expected[2], (TWriteWarning{10, "U+03B1 " + One}));
    for (const std::size_t PieceBytes : {64u, 300u, 1000u}) {
      SCOPED_TRACE(PieceBytes);
      const std::unique_ptr<TDocumentWriter> Document = LatexDocument(Source, DefaultStyles());
      TMemorySink Sink;
      WriteInPieces(*Document, Sink, 4, PieceBytes);
      ASSERT_EQ(Sink.Bytes(), Whole);
      EXPECT_EQ(Document->Warnings(), Expected);
    }
  }
}

TEST(CodePointName, FourDigitsAtTheLeast) {
  EXPECT_EQ(CodePointName(U'?'), "U+003F");
  EXPECT_EQ(CodePointName(U'\u4E2D'), "U+4E2D");
  EXPECT_EQ(CodePointName(U'\U0001F600'), "U+1F600");
  EXPECT_EQ(CodePointName(U'\U0010FFFF'), "U+10FFFF");
}

} // namespace
