// The formatted line store: how runs are grouped into lines, the filler run,
// line lengths in columns, and the scroll shifts that follow the store.

#include <gtest/gtest.h>

#include "view_test_support.h"

namespace {

// Builds the line store by hand with AddFmtBlock, EndLine and Clear, then reads it back through
// Block, LineStart and the counters. AddFmtBlock appends a run and opens a line if none is open;
// EndLine flags the last run as EndOfLine, or adds an empty filler run when no line is open. A
// line is counted once it opens, but its length only once it closes. The parameterized suites
// reuse this fixture, so each case also starts with a new view.
class LineStoreTest : public ::testing::Test {
protected:
  void SetUp() override { View = MakeView(); }
  std::unique_ptr<TSourceView> View;
};

TEST_F(LineStoreTest, NewAndClearedStoreIsEmpty) {
  EXPECT_EQ(View->GetLineCount(), 0);
  EXPECT_EQ(View->GetMaxLineLength(), 0);
  EXPECT_EQ(View->BlockCount(), 0);

  // The number of lines forces a vertical shift, and the 5000 characters of every third line force
  // a horizontal one. Clear then has both to reset.
  for (int Line = 0; Line < 40000; ++Line) {
    View->AddFmtBlock(std::string(40000, 'x').substr(0, Line % 3 == 0 ? 5000 : 3), clBlack,
                      clWhite, false, false);
    View->EndLine();
  }
  ASSERT_GT(View->VertShift(), 0);
  ASSERT_GT(View->HorzShift(), 0);
  View->Clear();
  EXPECT_EQ(View->GetLineCount(), 0);
  EXPECT_EQ(View->GetMaxLineLength(), 0);
  EXPECT_EQ(View->BlockCount(), 0);
  EXPECT_EQ(View->VertShift(), 0);
  EXPECT_EQ(View->HorzShift(), 0);
}

TEST_F(LineStoreTest, EndLineOnEmptyStoreAddsFillerRun) {
  View->EndLine();
  ASSERT_EQ(View->GetLineCount(), 1);
  ASSERT_EQ(View->BlockCount(), 1);
  const TFmtBlock Filler = View->Block(0);
  EXPECT_EQ(Filler.Text, "");
  EXPECT_EQ(Filler.TextLen, 0);
  EXPECT_EQ(Filler.FgColor, clBlack);
  EXPECT_EQ(Filler.BkColor, clWindow);
  EXPECT_FALSE(Filler.Bold);
  EXPECT_FALSE(Filler.Italic);
  EXPECT_TRUE(Filler.EndOfLine);
  EXPECT_EQ(View->GetMaxLineLength(), 0);
}

TEST_F(LineStoreTest, TwoEndLinesCloseTwoLines) {
  View->AddFmtBlock("begin", 0x0000FF, 0x00FF00, true, true);
  View->EndLine();
  // No line is open after the first EndLine, so this one adds a filler run, which becomes block 1
  // and a line of its own.
  View->EndLine();
  ASSERT_EQ(View->GetLineCount(), 2);
  ASSERT_EQ(View->BlockCount(), 2);
  EXPECT_EQ(View->LineStart(0), 0);
  EXPECT_EQ(View->LineStart(1), 1);
  const TFmtBlock First = View->Block(0);
  EXPECT_EQ(First.Text, "begin");
  EXPECT_EQ(First.FgColor, 0x0000FF);
  EXPECT_EQ(First.BkColor, 0x00FF00);
  EXPECT_TRUE(First.Bold);
  EXPECT_TRUE(First.Italic);
  EXPECT_TRUE(First.EndOfLine);
  EXPECT_EQ(View->Block(1).Text, "");
  EXPECT_EQ(View->Block(1).BkColor, clWindow);
  EXPECT_TRUE(View->Block(1).EndOfLine);
  EXPECT_EQ(View->GetMaxLineLength(), 5);
}

TEST_F(LineStoreTest, EmptyRunOpensLineLikeAnyOther) {
  View->AddFmtBlock("", 0x112233, 0x445566, false, false);
  // Checked before EndLine: adding the run has already opened the line, although it holds no text.
  EXPECT_EQ(View->GetLineCount(), 1);
  View->EndLine();
  // The empty run itself closes the line: no filler is added.
  ASSERT_EQ(View->BlockCount(), 1);
  EXPECT_EQ(View->Block(0).TextLen, 0);
  EXPECT_EQ(View->Block(0).FgColor, 0x112233);
  EXPECT_TRUE(View->Block(0).EndOfLine);
}

TEST_F(LineStoreTest, RunsGroupIntoLinesInOrder) {
  View->AddFmtBlock("a", clBlack, clWhite, false, false);
  View->AddFmtBlock("bc", 0x0000FF, clWhite, true, false);
  View->EndLine();
  View->AddFmtBlock("def", clBlack, 0xE0E9E9, false, true);
  View->AddFmtBlock("g", clBlack, clWhite, false, false);
  View->EndLine();
  ASSERT_EQ(View->GetLineCount(), 2);
  ASSERT_EQ(View->BlockCount(), 4);
  EXPECT_EQ(View->LineStart(0), 0);
  EXPECT_EQ(View->LineStart(1), 2);
  const std::vector<std::pair<std::string, bool>> Expected = {
      {"a", false}, {"bc", true}, {"def", false}, {"g", true}};
  for (int Index = 0; Index < 4; ++Index) {
    SCOPED_TRACE(Index);
    EXPECT_EQ(View->Block(Index).Text, Expected[Index].first);
    EXPECT_EQ(View->Block(Index).TextLen, static_cast<int>(Expected[Index].first.size()));
    EXPECT_EQ(View->Block(Index).EndOfLine, Expected[Index].second);
  }
  EXPECT_EQ(View->Block(1).Bold, true);
  EXPECT_EQ(View->Block(2).Italic, true);
  EXPECT_EQ(View->Block(2).BkColor, 0xE0E9E9);
}

TEST_F(LineStoreTest, OpenLastLineCountsButNotItsLength) {
  View->AddFmtBlock("abc", clBlack, clWhite, false, false);
  View->EndLine();
  View->AddFmtBlock("a much longer line that was never closed", clBlack, clWhite, false, false);
  EXPECT_EQ(View->GetLineCount(), 2);
  // Still the 3 of "abc", since the open line's length is not taken into account before EndLine.
  EXPECT_EQ(View->GetMaxLineLength(), 3);
  EXPECT_FALSE(View->Block(1).EndOfLine);
}

TEST_F(LineStoreTest, LongestLineCountsCharactersNotRuns) {
  for (int Run = 0; Run < 10; ++Run) View->AddFmtBlock("x", clBlack, clWhite, false, false);
  View->EndLine();
  EXPECT_EQ(View->GetMaxLineLength(), 10);
  View->AddFmtBlock("0123456789", clBlack, clWhite, false, false);
  View->EndLine();
  // A line of equal length leaves the maximum alone, as does the shorter one after it. Only the 11
  // characters at the end raise it.
  EXPECT_EQ(View->GetMaxLineLength(), 10);
  View->AddFmtBlock("short", clBlack, clWhite, false, false);
  View->EndLine();
  EXPECT_EQ(View->GetMaxLineLength(), 10);
  View->AddFmtBlock("01234567890", clBlack, clWhite, false, false);
  View->EndLine();
  EXPECT_EQ(View->GetMaxLineLength(), 11);
}

// Line lengths are counted in drawn columns: tabs reach the next multiple of
// 8, and a UTF-8 document counts characters, not bytes.
struct TColumnCase {
  // Also becomes part of the test name, so it must be unique in its suite and made of characters
  // gtest accepts there.
  const char* Name;
  std::vector<std::string> Runs;
  int Columns;
  // Found by gtest through argument-dependent lookup; failure messages then show the name instead
  // of the raw bytes of the case.
  friend void PrintTo(const TColumnCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class LineColumnsTest : public LineStoreTest, public ::testing::WithParamInterface<TColumnCase> {};

TEST_P(LineColumnsTest, LongestLineInColumns) {
  // The runs share one line, so a tab's width depends on the columns of the runs before it: after
  // "ab" the tab goes from column 2 to 8, and "c" makes 9.
  for (const std::string& Run : GetParam().Runs) View->AddFmtBlock(Run, clBlack, clWhite, false, false);
  View->EndLine();
  EXPECT_EQ(View->GetMaxLineLength(), GetParam().Columns);
}

// A tab already on a stop moves a full 8 columns, so "12345678" plus a tab gives 16. In the last
// case the lone lead byte at the end makes the whole text count by bytes, 3 instead of 2
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineColumnsTest,
    ::testing::Values(TColumnCase{"LeadingTab", {"\t", "x"}, 9},
                      TColumnCase{"TabAfterText", {"abc", "\t", "d"}, 9},
                      TColumnCase{"TabOnStop", {"12345678", "\t"}, 16},
                      TColumnCase{"TwoTabs", {"\t\t"}, 16},
                      TColumnCase{"TabAcrossRuns", {"ab", "\tc"}, 9},
                      TColumnCase{"Utf8Characters", {"caf\xC3\xA9", " \xE2\x82\xAC"}, 6},
                      TColumnCase{"Utf8BeforeTab", {"\xC3\xA9\t", "x"}, 9},
                      TColumnCase{"Cp1252Bytes", {"caf\xE9"}, 4},
                      TColumnCase{"BrokenUtf8CountsBytes", {"\xC3\xA9\xC3"}, 3}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Whether the text is drawn as UTF-8 depends on every byte added.
struct TUtf8Case {
  const char* Name;
  std::vector<std::string> Lines;
  bool Utf8;
  friend void PrintTo(const TUtf8Case& Case, std::ostream* Out) { *Out << Case.Name; }
};

class Utf8DetectionTest : public LineStoreTest, public ::testing::WithParamInterface<TUtf8Case> {};

TEST_P(Utf8DetectionTest, DecidesEncodingFromWholeDocument) {
  for (const std::string& Line : GetParam().Lines) {
    // One byte per run, as a tokenizer may hand an unknown character.
    for (const char Byte : Line) View->AddFmtBlock(std::string(1, Byte), clBlack, clWhite, false, false);
    // Bytes join into a character across runs but not across lines, which is why C3 and A9 on
    // separate lines are not UTF-8.
    View->EndLine();
  }
  EXPECT_EQ(View->IsUtf8(), GetParam().Utf8);
}

// Plain ASCII counts as UTF-8. The rejected sequences include well-formed bit patterns with
// forbidden values: C0 AF is a two-byte form of "/", ED A0 80 stands for U+D800, and F4 90 80 80
// for U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8DetectionTest,
    ::testing::Values(TUtf8Case{"Ascii", {"begin", "end."}, true},
                      TUtf8Case{"TwoByte", {"caf\xC3\xA9"}, true},
                      TUtf8Case{"ThreeByte", {"\xE2\x82\xAC 5"}, true},
                      TUtf8Case{"FourByte", {"\xF0\x9F\x98\x80"}, true},
                      TUtf8Case{"Latin1Byte", {"ok", "caf\xE9"}, false},
                      TUtf8Case{"SplitAcrossLines", {"\xC3", "\xA9"}, false},
                      TUtf8Case{"Overlong", {"\xC0\xAF"}, false},
                      TUtf8Case{"Surrogate", {"\xED\xA0\x80"}, false},
                      TUtf8Case{"PastMaximum", {"\xF4\x90\x80\x80"}, false},
                      TUtf8Case{"StrayContinuation", {"a\x80"}, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(LineStoreTest, ShiftsFollowLineCountAndLength) {
  for (int Line = 0; Line < 40000; ++Line) {
    View->AddFmtBlock("x", clBlack, clWhite, false, false);
    View->EndLine();
  }
  EXPECT_EQ(View->GetLineCount(), 40000);
  // 40000 lines do not fit unshifted, but 40000 >> 1 = 20000 do, so one step is enough.
  EXPECT_EQ(View->VertShift(), 1);
  EXPECT_EQ(View->HorzShift(), 0);

  // 32766 pixels fit unshifted; one character more does not.
  const int Width = View->CharWidth();
  // Guards the divisions below.
  ASSERT_GT(Width, 0);
  View->Clear();
  View->AddFmtBlock(std::string(static_cast<std::size_t>(32766 / Width), 'x'), clBlack, clWhite, false,
                    false);
  View->EndLine();
  EXPECT_EQ(View->HorzShift(), 0);
  // With a width of 8, for example, 32766 / 8 = 4095 characters take 32760 pixels and still fit,
  // while 4096 take 32768 and need a shift of 1.
  View->AddFmtBlock(std::string(static_cast<std::size_t>(32766 / Width + 1), 'x'), clBlack, clWhite,
                    false, false);
  View->EndLine();
  EXPECT_EQ(View->HorzShift(), 1);
}

TEST_F(LineStoreTest, StoreDoesNotMoveScrollPosition) {
  FillNumbered(*View, 200);
  // Fatal if nothing moved, as the test needs a top line other than the initial one.
  ASSERT_TRUE(View->VScroll(SB_PAGEDOWN));
  const int Top = View->TopLine();
  // Emptying the store leaves the scroll position as it was. Whoever refills the view has to reset
  // it, as HighlightLines is expected to do.
  View->Clear();
  EXPECT_EQ(View->TopLine(), Top);
  View->AddFmtBlock("x", clBlack, clWhite, false, false);
  View->EndLine();
  EXPECT_EQ(View->TopLine(), Top);
}

TEST_F(LineStoreTest, ManyStylesKeepTheirOwn) {
  // Far more styles than any cache slot count, revisited out of order, with
  // colors that differ only in one channel, system colors among them.
  const auto StyleOf = [](int I) {
    // Foregrounds repeat every 300 numbers: 14 and 314 share 0x0E0E0E and differ only in
    // background, clWindow against 314. Multiples of 7 share clWindow, but their foregrounds
    // coincide only 2100 apart, beyond the 2000 numbers used.
    return TFmtBlock{{}, 0, static_cast<TColor>((I % 300) * 0x010101), static_cast<TColor>(I % 7 == 0 ? clWindow : I),
                     I % 2 == 0, I % 3 == 0, false};
  };
  std::vector<int> Order;
  for (int I = 0; I < 2000; ++I) Order.push_back(I);
  // Goes back through every third number from 1999 down to 1, adding 667 runs whose styles were
  // all seen before.
  for (int I = 1999; I >= 0; I -= 3) Order.push_back(I);
  for (const int I : Order) {
    const TFmtBlock S = StyleOf(I);
    View->AddFmtBlock("r", S.FgColor, S.BkColor, S.Bold, S.Italic);
  }
  View->EndLine();
  ASSERT_EQ(View->BlockCount(), static_cast<int>(Order.size()));
  // All runs have the same text, so position alone ties a run to its style; At in the message
  // tells which one went wrong.
  for (std::size_t At = 0; At < Order.size(); ++At) {
    const TFmtBlock Got = View->Block(static_cast<int>(At));
    const TFmtBlock Want = StyleOf(Order[At]);
    ASSERT_EQ(Got.FgColor, Want.FgColor) << At;
    ASSERT_EQ(Got.BkColor, Want.BkColor) << At;
    ASSERT_EQ(Got.Bold, Want.Bold) << At;
    ASSERT_EQ(Got.Italic, Want.Italic) << At;
  }
}

TEST_F(LineStoreTest, MemoryStaysNearTextSize) {
  // Ten runs per line of a few bytes each: the records, not the text,
  // dominate; one heap block per run would cost several times more.
  constexpr int Lines = 10000;
  std::size_t TextBytes = 0;
  for (int Line = 0; Line < Lines; ++Line) {
    for (int Run = 0; Run < 10; ++Run) {
      View->AddFmtBlock("abc", Run % 2 ? 0x0000FF : clBlack, clWhite, Run % 3 == 0, false);
      TextBytes += 3;
    }
    View->EndLine();
  }
  // Allows 8 bytes per run and 4 per line: 800000 + 40000 = 840000. With 300000 bytes of text, the
  // doubled limit below is 2280000, which leaves room for spare capacity in growing buffers.
  const std::size_t Records = Lines * 10 * 8 + Lines * 4;
  EXPECT_LE(View->MemoryBytes(), 2 * (TextBytes + Records));
  View->Clear();
  // Clear has to give the memory back; resetting the counts while keeping the buffers would fail
  // here.
  EXPECT_LT(View->MemoryBytes(), 1024u);
}

} // namespace
