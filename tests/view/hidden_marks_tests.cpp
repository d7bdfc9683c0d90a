// Hidden characters in the view: each bidirectional control and invisible
// character of a UTF-8 text drawn as its mark in the mark's colors, as wide
// as the mark for scrolling and the mouse, and only when marks are on.

#include <gtest/gtest.h>

#include "view_test_support.h"
#include "styles/HiddenMarkStyle.h"
#include "view/Highlight.h"
#include "view/LineColumns.h"

namespace {

constexpr TColor Back = 0xE0FFE0;

class HiddenMarksTest : public ::testing::Test {
protected:
  void SetUp() override {
    View = MakeView(500, 120);
    Reference = MakeView(500, 120);
    View->SetColor(Back);
    Reference->SetColor(Back);
    Lh = View->LineHeight();
    Cw = View->CharWidth();
    ASSERT_GT(Cw, 0);
  }
  QImage Row(TSourceView& Lines) {
    const QImage Image = Shot(Lines);
    return Image.copy(Lines.Margins().Left, Lines.Margins().Top, 30 * Cw, Lh);
  }
  // Pixels of the mark's box color in columns [From, To) of the row.
  int MarkPixels(const QImage& Row, int From, int To) const {
    const QRect Cells(From * Cw, 0, (To - From) * Cw, Lh);
    return Cells.width() * Cells.height() - CountOther(Row, Cells, Px(HiddenMarkBk));
  }
  std::unique_ptr<TSourceView> View;
  std::unique_ptr<TSourceView> Reference;
  int Lh = 0;
  int Cw = 0;
};

struct THidden {
  const char* Bytes;
  const char* Mark;
};
constexpr THidden EveryHiddenChar[] = {
    {"\xE2\x80\x8B", "<U+200B>"}, {"\xE2\x80\x8C", "<U+200C>"}, {"\xE2\x80\x8D", "<U+200D>"},
    {"\xE2\x80\xAA", "<U+202A>"}, {"\xE2\x80\xAB", "<U+202B>"}, {"\xE2\x80\xAC", "<U+202C>"},
    {"\xE2\x80\xAD", "<U+202D>"}, {"\xE2\x80\xAE", "<U+202E>"}, {"\xE2\x81\xA0", "<U+2060>"},
    {"\xE2\x81\xA6", "<U+2066>"}, {"\xE2\x81\xA7", "<U+2067>"}, {"\xE2\x81\xA8", "<U+2068>"},
    {"\xE2\x81\xA9", "<U+2069>"}, {"\xEF\xBB\xBF", "<U+FEFF>"},
};

TEST_F(HiddenMarksTest, EachIsDrawnAsItsMarkInTheMarksColors) {
  for (const THidden& Hidden : EveryHiddenChar) {
    SCOPED_TRACE(Hidden.Mark);
    Fill(*View, {{{"a"}, {Hidden.Bytes, 0x0000FF}, {"b"}}});
    Fill(*Reference, {{{"a"}, {Hidden.Mark, HiddenMarkFg, HiddenMarkBk}, {"b"}}});
    ASSERT_TRUE(View->HasHiddenChars());
    const QImage Drawn = Row(*View);
    EXPECT_TRUE(SameImage(Drawn, Row(*Reference)));
    // The box covers the mark's eight cells and nothing else.
    EXPECT_GT(MarkPixels(Drawn, 1, 9), 0);
    EXPECT_EQ(MarkPixels(Drawn, 0, 1) + MarkPixels(Drawn, 9, 30), 0);
    EXPECT_EQ(View->GetMaxLineLength(), 10);
  }
}

struct TLineCase {
  const char* Name;
  std::vector<TTestRun> Runs;   // one line, with a hidden character
  std::vector<TTestRun> Shown;  // the same line as it is drawn
};

class HiddenLineTest : public HiddenMarksTest, public ::testing::WithParamInterface<TLineCase> {};

TEST_P(HiddenLineTest, LooksLikeItsMarksDrawnAsText) {
  Fill(*View, {GetParam().Runs});
  Fill(*Reference, {GetParam().Shown});
  EXPECT_TRUE(SameImage(Row(*View), Row(*Reference)));
  EXPECT_EQ(View->GetMaxLineLength(), Reference->GetMaxLineLength());
}

const TTestRun MarkRLO{"<U+202E>", HiddenMarkFg, HiddenMarkBk};

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenLineTest,
    ::testing::Values(
        // The classic rules make a token of each byte outside strings.
        TLineCase{"SplitOverRuns", {{"x"}, {"\xE2"}, {"\x80"}, {"\xAE"}, {"y"}}, {{"x"}, MarkRLO, {"y"}}},
        TLineCase{"TwoInARow", {{"\xE2\x80\xAE\xE2\x80\xAEz"}}, {MarkRLO, MarkRLO, {"z"}}},
        TLineCase{"AfterATab", {{"\t\xE2\x80\xAE"}}, {{"        "}, MarkRLO}},
        TLineCase{"ByteOrderMarkInsideALine",
                  {{"a\xEF\xBB\xBF"}},
                  {{"a"}, {"<U+FEFF>", HiddenMarkFg, HiddenMarkBk}}},
        TLineCase{"NeighboursThatAreNone", {{"\xE2\x80\x94\xE2\x82\xAC\xEF\xBC\x81"}}, {{"\xE2\x80\x94\xE2\x82\xAC\xEF\xBC\x81"}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(HiddenMarksTest, NoMarkForALeadingByteOrderMarkOrAWindows1252Text) {
  Fill(*View, {{{"\xEF\xBB\xBF" "ab"}}});
  EXPECT_FALSE(View->HasHiddenChars());
  EXPECT_EQ(MarkPixels(Row(*View), 0, 30), 0);
  // One byte that is no UTF-8 makes the bytes of U+202E three characters
  // of Windows-1252.
  Fill(*View, {{{"\xE2\x80\xAE \xE9"}}});
  ASSERT_FALSE(View->IsUtf8());
  EXPECT_FALSE(View->HasHiddenChars());
  EXPECT_EQ(MarkPixels(Row(*View), 0, 30), 0);
  EXPECT_EQ(View->GetMaxLineLength(), 5);
}

TEST_F(HiddenMarksTest, SwitchedOffTheCharacterIsDrawnAsItIs) {
  const std::vector<TTestLine> Line{{{"a\xE2\x80\x8B" "b"}}};
  Fill(*View, Line);
  View->SetShowHiddenMarks(false);
  Fill(*Reference, Line);
  Reference->SetShowHiddenMarks(false);
  EXPECT_TRUE(View->HasHiddenChars()) << "the status bar still tells";
  EXPECT_EQ(MarkPixels(Row(*View), 0, 30), 0);
  EXPECT_EQ(View->GetMaxLineLength(), 3);
  View->SetShowHiddenMarks(true);
  EXPECT_GT(MarkPixels(Row(*View), 1, 9), 0);
  EXPECT_EQ(View->GetMaxLineLength(), 10);
  // Filled while off, it is drawn as the one switched off after filling.
  View->SetShowHiddenMarks(false);
  EXPECT_TRUE(SameImage(Row(*View), Row(*Reference)));
}

TEST_F(HiddenMarksTest, AHighlightedDocumentMarksThemToo) {
  const TSourceText Source({"x := a\xE2\x80\xAE" "b; { c\xE2\x81\xA6 }", "end."});
  HighlightLines(*View, Source, DefaultStyles());
  ASSERT_TRUE(View->HasHiddenChars());
  EXPECT_EQ(View->GetMaxLineLength(), 16 + 2 * 7);
  const QImage Drawn = Row(*View);
  EXPECT_GT(MarkPixels(Drawn, 6, 14), 0);
  EXPECT_GT(MarkPixels(Drawn, 20, 28), 0);
  EXPECT_EQ(MarkPixels(Drawn, 0, 6) + MarkPixels(Drawn, 14, 20), 0);
  const TSourceText Plain({"x := ab;", "end."});
  HighlightLines(*View, Plain, DefaultStyles());
  EXPECT_FALSE(View->HasHiddenChars());
}

TEST_F(HiddenMarksTest, TheMouseTakesTheMarkAsOneWideCharacter) {
  Fill(*View, {{{"a\xE2\x80\xAE" "b"}}});
  const int Left = View->Margins().Left;
  const int Y = View->Margins().Top + Lh / 2;
  // Left of the mark's middle: before the character; right of it: after.
  EXPECT_EQ(View->PosAt({Left + 4 * Cw, Y}), (TTextPos{0, 1}));
  EXPECT_EQ(View->PosAt({Left + 6 * Cw, Y}), (TTextPos{0, 4}));
  EXPECT_EQ(View->PosAt({Left + 9 * Cw + Cw / 4, Y}), (TTextPos{0, 4}));
  EXPECT_EQ(View->PosAt({Left + 9 * Cw + 3 * Cw / 4, Y}), (TTextPos{0, 5}));
}

struct TColumnCase {
  const char* Name;
  std::string Bytes;
  bool Marks;
  std::int64_t Columns;
};

class MarkedColumnsTest : public ::testing::TestWithParam<TColumnCase> {};

TEST_P(MarkedColumnsTest, CountsTheMarksColumns) {
  const TColumnCase& Case = GetParam();
  const TTextLayout Layout(true, Case.Marks, Case.Bytes.data());
  EXPECT_EQ(ColumnAfter(Case.Bytes, Layout), Case.Columns);
  // Every character boundary is found again at its column.
  std::int64_t Column = 0;
  for (std::size_t Byte = 0; Byte < Case.Bytes.size(); Byte = NextBoundary(Case.Bytes, true, Byte)) {
    const TColumnHit Hit = CharAtColumn(Case.Bytes, Layout, Column);
    EXPECT_EQ(Hit.Byte, Byte);
    Column += Hit.Width;
  }
  EXPECT_EQ(Column, Case.Columns);
}

// Long enough that the blocks of 64 bytes are counted as well.
const std::string Wide(100, 'w');

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkedColumnsTest,
    ::testing::Values(TColumnCase{"Marked", "a\xE2\x80\xAE" "b", true, 10},
                      TColumnCase{"Unmarked", "a\xE2\x80\xAE" "b", false, 3},
                      TColumnCase{"LeadingByteOrderMark", "\xEF\xBB\xBF" "a\xEF\xBB\xBF", true, 1 + 1 + 8},
                      TColumnCase{"InALongLine", Wide + "\xE2\x81\xA6" + Wide + "\t", true, 216},
                      TColumnCase{"AcrossABlocksEnd", std::string(63, 'w') + "\xE2\x80\x8B" + Wide, true, 171},
                      TColumnCase{"OtherCharactersOfTheSameLeads", "\xE2\x80\x94\xEF\xBC\x81" + Wide, true, 102}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
