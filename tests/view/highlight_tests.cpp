// Filling a view from a document through the tokenizer and a style table.

#include <gtest/gtest.h>

#include "view_test_support.h"
#include "view/Highlight.h"

namespace {

// Fills a view from whole documents with HighlightLines and reads the stored runs back to check
// text, styles and scroll state. SetUp builds a new view and style table for each test, so a test
// can change Styles freely, but has to do it before the call that fills the view. LineText and
// RunOf both walk from LineStart to the run flagged EndOfLine.
class HighlightTest : public ::testing::Test {
protected:
  void SetUp() override {
    View = MakeView();
    Styles = DefaultStyles();
    Styles[siDefault].BkColor = 0x102030;
  }
  // The text of line Line, joined from its runs.
  std::string LineText(int Line) const {
    std::string Text;
    // BlockCount bounds the walk in case the last line was never closed. The flag is tested after
    // the append, so the closing run's text is included.
    for (int Index = View->LineStart(Line); Index < View->BlockCount(); ++Index) {
      const TFmtBlock Block = View->Block(Index);
      Text += Block.Text;
      if (Block.EndOfLine) break;
    }
    return Text;
  }
  // The first run of line Line whose text is Text.
  TFmtBlock RunOf(int Line, std::string_view Text) const {
    for (int Index = View->LineStart(Line); Index < View->BlockCount(); ++Index) {
      const TFmtBlock Block = View->Block(Index);
      // Compared before the end-of-line test, so that the run closing the line can match too.
      if (Block.Text == Text) return Block;
      if (Block.EndOfLine) break;
    }
    // ADD_FAILURE records the failure without stopping the test, so the caller goes on with an
    // empty block.
    ADD_FAILURE() << "no run \"" << Text << "\" in line " << Line;
    return {};
  }
  std::unique_ptr<TSourceView> View;
  TStyleTable Styles;
};

TEST_F(HighlightTest, EveryLineBecomesAViewLine) {
  const std::vector<TStrings> Documents = {
      {"program P;"},
      {"begin", "", "  x := 1; { note }", "end."},
      {"", ""},
      {"s := 'it''s';", "\t(* multi", "line *) y"},
  };
  for (const TStrings& Lines : Documents) {
    SCOPED_TRACE(Lines.front());
    HighlightLines(*View, TSourceText(Lines), Styles);
    // Fatal on a mismatch, because the loop below uses the document's line numbers to index the
    // view.
    ASSERT_EQ(View->GetLineCount(), static_cast<int>(Lines.size()));
    for (std::size_t Line = 0; Line < Lines.size(); ++Line)
      EXPECT_EQ(LineText(static_cast<int>(Line)), Lines[Line]);
    EXPECT_TRUE(View->Block(View->BlockCount() - 1).EndOfLine);
  }
}

TEST_F(HighlightTest, EmptyDocumentGivesOneEmptyLine) {
  HighlightLines(*View, TSourceText(), Styles);
  ASSERT_EQ(View->GetLineCount(), 1);
  ASSERT_EQ(View->BlockCount(), 1);
  EXPECT_EQ(View->Block(0).TextLen, 0);
  EXPECT_EQ(View->Color(), 0x102030);
}

TEST_F(HighlightTest, RunsTakeTheStyleOfTheirKind) {
  Styles[siDefault].Italic = true;
  HighlightLines(*View, TSourceText::FromText("begin x := 12; { c } 'str' end"), Styles);
  EXPECT_EQ(View->Color(), 0x102030);
  struct TExpect {
    const char* Text;
    TStyleIndex Style;
  };
  // Neighbouring tokens of one style share a run: the blanks around "x",
  // the two symbols of ":=".
  for (const TExpect& E : {TExpect{"begin", siRes}, TExpect{" x ", siDefault}, TExpect{":=", siSym},
                           TExpect{"12", siNum}, TExpect{"{ c }", siCom}, TExpect{"'str'", siStr},
                           TExpect{";", siSym}}) {
    SCOPED_TRACE(E.Text);
    // The lookup needs the exact run text. If " x " were stored as three runs, no run would match
    // and the test would fail here.
    const TFmtBlock Run = RunOf(0, E.Text);
    const TTokenStyle& Style = Styles[E.Style];
    EXPECT_EQ(Run.FgColor, Style.FgColor);
    EXPECT_EQ(Run.BkColor, Style.BkColor);
    EXPECT_EQ(Run.Bold, Style.Bold);
    EXPECT_EQ(Run.Italic, Style.Italic);
  }
}

TEST_F(HighlightTest, NeighbouringRunsOfALineDifferInStyle) {
  // Every style differs from every other, so only merging can make two
  // neighbours look alike.
  for (int Index = 0; Index < StyleCount; ++Index) Styles[static_cast<std::size_t>(Index)].FgColor = 0x010101 * Index;
  const TStrings Lines = {"  x := y + 1; // c", "", "if a then b else 'q'#13 (* p", "*) {$R+} end."};
  HighlightLines(*View, TSourceText(Lines), Styles);
  ASSERT_EQ(View->GetLineCount(), static_cast<int>(Lines.size()));
  for (int Line = 0; Line < View->GetLineCount(); ++Line) {
    EXPECT_EQ(LineText(Line), Lines[static_cast<std::size_t>(Line)]);
    for (int Index = View->LineStart(Line); Index + 1 < View->BlockCount(); ++Index) {
      const TFmtBlock Block = View->Block(Index);
      // Leaves before the comparison at a line's end. The comment opened in "(* p" continues in
      // "*)", so those two runs may share a color across the line break.
      if (Block.EndOfLine) break;
      EXPECT_NE(Block.FgColor, View->Block(Index + 1).FgColor) << "line " << Line << ", run " << Index;
    }
  }
}

TEST_F(HighlightTest, RefillReturnsToTopLeftWithFreshGutter) {
  View->SetShowLineNums(true);
  TStrings Lines(150, std::string(300, 'a'));
  HighlightLines(*View, TSourceText(Lines), Styles);
  EXPECT_EQ(View->Margins().Left, 3 * View->CharWidth() + 16);
  View->VScroll(SB_PAGEDOWN);
  View->HScroll(SB_PAGERIGHT);
  // Without a real scroll in both directions, the zero checks after the refill would prove
  // nothing.
  ASSERT_GT(View->TopLine(), 0);
  ASSERT_GT(View->HorzOffset(), 0);

  HighlightLines(*View, TSourceText(TStrings(5, "b")), Styles);
  EXPECT_EQ(View->TopLine(), 0);
  EXPECT_EQ(View->HorzOffset(), 0);
  EXPECT_EQ(View->GetLineCount(), 5);
  EXPECT_EQ(View->GetMaxLineLength(), 1);
  // The gutter shrinks from three digits for 150 lines to one digit for 5.
  EXPECT_EQ(View->Margins().Left, View->CharWidth() + 16);
  EXPECT_EQ(View->verticalScrollBar()->value(), 0);
}

} // namespace
