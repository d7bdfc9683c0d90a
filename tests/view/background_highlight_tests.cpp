// Highlighting in the background: the first screen at once, the rest in
// slices from the event loop. Every picture is held against a view that
// was filled all at once, before the last slice and after it.

#include <gtest/gtest.h>

#include <QEvent>

#include <string>

#include "view_test_support.h"
#include "view/Highlight.h"

namespace {

// Small slices, so that a document of a few thousand lines takes hundreds
// of them; slices of one line each put a slice's edge inside every state
// carried across lines.
constexpr std::size_t NoFirstBytes = 0;
constexpr std::size_t SliceBytes = 2000;
constexpr std::size_t OneLine = 1;

// Lines of every kind of token, with a comment and an asm block that run
// over several lines, repeated Times times.
TSourceText MixedDocument(int Times) {
  const char* const Piece[] = {
      "program P; {$R+} // line comment",
      "var s: string = 'it''s'#13; n: Integer = $FF + 12.5e3;",
      "(* a comment",
      "   over lines *) begin x := y * 2; end;",
      "asm",
      "  mov eax, 1 { note }",
      "end;",
      "\tif a then b else c;",
  };
  std::string Text;
  for (int Time = 0; Time < Times; ++Time)
    for (const char* Line : Piece) (Text += Line) += "\r\n";
  return TSourceText::FromText(Text);
}

// Every run of View, as Block gives them.
std::vector<TFmtBlock> Runs(const TSourceView& View) {
  std::vector<TFmtBlock> Blocks;
  for (int Index = 0; Index < View.BlockCount(); ++Index) Blocks.push_back(View.Block(Index));
  return Blocks;
}

void ExpectSameRuns(const TSourceView& Got, const TSourceView& Want) {
  const std::vector<TFmtBlock> A = Runs(Got);
  const std::vector<TFmtBlock> B = Runs(Want);
  ASSERT_EQ(A.size(), B.size());
  for (std::size_t I = 0; I < A.size(); ++I) {
    ASSERT_EQ(A[I].Text, B[I].Text) << "run " << I;
    ASSERT_EQ(A[I].FgColor, B[I].FgColor) << "run " << I;
    ASSERT_EQ(A[I].BkColor, B[I].BkColor) << "run " << I;
    ASSERT_EQ(A[I].Bold, B[I].Bold) << "run " << I;
    ASSERT_EQ(A[I].Italic, B[I].Italic) << "run " << I;
    ASSERT_EQ(A[I].EndOfLine, B[I].EndOfLine) << "run " << I;
  }
}

// The viewport as painted now, without running the event loop (which
// would run the next slices).
QImage ShotNow(TSourceView& View) {
  return View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs the event loop until the view's background work is done.
void RunUntilFilled(TSourceView& View) {
  for (int Round = 0; View.Filling() && Round < 100000; ++Round) QApplication::processEvents();
  ASSERT_FALSE(View.Filling());
}

// Scrolls to the line Top as a user would, by thumb and single lines.
void ScrollTo(TSourceView& View, int Top) {
  View.VScroll(SB_THUMBTRACK, Top >> View.VertShift());
  while (View.TopLine() < Top && View.VScroll(SB_LINEDOWN)) {
  }
}

// Counts the paints of a viewport.
class TPaintCounter : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

class BackgroundHighlightTest : public ::testing::Test {
protected:
  void SetUp() override {
    Styles = DefaultStyles();
    // Colors no two styles share, so that a run in the wrong style shows.
    Styles[siDefault].BkColor = 0xF0F0F0;
    Styles[siCom].BkColor = 0xC0FFC0;
    Styles[siAsm].BkColor = 0xFFE0E0;
    Styles[siStr].BkColor = 0xE0E0FF;
    Styles[siPre].BkColor = 0xC0C0FF;
    for (auto* V : {&View, &Reference}) {
      *V = MakeView(500, 300);
      (*V)->SetShowLineNums(true);
    }
  }
  TStyleTable Styles;
  std::unique_ptr<TSourceView> View;      // filled in the background
  std::unique_ptr<TSourceView> Reference; // filled at once
};

TEST_F(BackgroundHighlightTest, FirstScreenIsRightBeforeTheRestAndAfterIt) {
  const TSourceText Source = MixedDocument(500);
  StartHighlight(*View, Source, Styles, NoFirstBytes, OneLine);
  HighlightLines(*Reference, Source, Styles);
  ASSERT_TRUE(View->Filling());
  EXPECT_GE(View->HighlightedLines(), View->VisibleLines() + 1);
  EXPECT_LT(View->HighlightedLines(), View->GetLineCount() / 10);
  // The whole document counts at once: lines, widths, text.
  EXPECT_EQ(View->GetLineCount(), Reference->GetLineCount());
  EXPECT_EQ(View->GetMaxLineLength(), Reference->GetMaxLineLength());
  EXPECT_EQ(View->Margins().Left, Reference->Margins().Left);
  EXPECT_EQ(View->LineText(View->GetLineCount() - 1), "\tif a then b else c;");

  EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Reference)));
  ASSERT_TRUE(View->Filling()) << "the picture was to be taken before the last slice";

  RunUntilFilled(*View);
  EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Reference)));
  ExpectSameRuns(*View, *Reference);
}

TEST_F(BackgroundHighlightTest, EncodingAndWidthsAreTheWholeDocumentsFromTheStart) {
  // What decides them stands only on the last line, which comes last.
  struct TCase {
    std::string Last;
    bool Utf8;
    std::int64_t Widest;
  };
  for (const TCase& C : {TCase{"s := 'caf\xE9';", false, 12},
                         TCase{"s := 'caf\xC3\xA9';\t\t// far right", true, 36}}) {
    SCOPED_TRACE(C.Last);
    std::string Text;
    for (int Line = 0; Line < 3000; ++Line) Text += "x := 1;\n";
    Text += C.Last;
    const TSourceText Source = TSourceText::FromText(Text);
    StartHighlight(*View, Source, Styles, NoFirstBytes, SliceBytes);
    HighlightLines(*Reference, Source, Styles);
    ASSERT_TRUE(View->Filling());
    EXPECT_EQ(View->IsUtf8(), C.Utf8);
    EXPECT_EQ(View->GetMaxLineLength(), C.Widest);
    EXPECT_EQ(Reference->GetMaxLineLength(), C.Widest);
    EXPECT_EQ(View->HorzScrollInfo().Max, Reference->HorzScrollInfo().Max);
    EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Reference)));
  }
}

TEST_F(BackgroundHighlightTest, EndReachedDuringTheFillIsPlainThenRightOnceDone) {
  const TSourceText Source = MixedDocument(500);
  StartHighlight(*View, Source, Styles, NoFirstBytes, SliceBytes);
  HighlightLines(*Reference, Source, Styles);
  View->VScroll(SB_THUMBTRACK, 0x7FFF);
  Reference->VScroll(SB_THUMBTRACK, 0x7FFF);
  ASSERT_EQ(View->TopLine(), Reference->TopLine());
  ASSERT_GT(View->TopLine(), View->HighlightedLines());

  // Not reached yet: drawn as the document would be in the default style
  // alone.
  auto Plain = MakeView(500, 300);
  Plain->SetShowLineNums(true);
  TStyleTable AllDefault;
  AllDefault.fill(Styles[siDefault]);
  HighlightLines(*Plain, Source, AllDefault);
  Plain->VScroll(SB_THUMBTRACK, 0x7FFF);
  EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Plain)));
  EXPECT_FALSE(SameImage(ShotNow(*View), ShotNow(*Reference)));

  // The slices that reach the screen repaint it by themselves.
  QApplication::processEvents(); // the scroll's own paint
  ASSERT_TRUE(View->Filling());
  TPaintCounter Counter;
  View->viewport()->installEventFilter(&Counter);
  RunUntilFilled(*View);
  QApplication::processEvents();
  View->viewport()->removeEventFilter(&Counter);
  EXPECT_GT(Counter.Paints, 0);
  EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Reference)));
}

TEST_F(BackgroundHighlightTest, CommentFromTheFirstLineColorsEveryLineUntilItCloses) {
  constexpr int Inside = 3000;
  std::string Text = "{ opened here\n";
  for (int Line = 0; Line < Inside; ++Line) Text += "x := 'no string'; begin end; asm\n";
  Text += "closed } x := 12;\n";
  Text += "y := 'a string';\n";
  const TSourceText Source = TSourceText::FromText(Text);
  StartHighlight(*View, Source, Styles, NoFirstBytes, SliceBytes);
  HighlightLines(*Reference, Source, Styles);
  ASSERT_TRUE(View->Filling());
  RunUntilFilled(*View);

  const TTokenStyle& Comment = Styles[siCom];
  for (int Line = 1; Line <= Inside; ++Line) {
    const TFmtBlock Run = View->Block(View->LineStart(Line));
    ASSERT_TRUE(Run.EndOfLine) << "line " << Line << " is one run";
    ASSERT_EQ(Run.BkColor, Comment.BkColor) << "line " << Line;
    ASSERT_EQ(Run.FgColor, Comment.FgColor) << "line " << Line;
  }
  const TFmtBlock Closing = View->Block(View->LineStart(Inside + 1));
  EXPECT_EQ(Closing.Text, "closed }");
  EXPECT_EQ(Closing.BkColor, Comment.BkColor);
  ExpectSameRuns(*View, *Reference);
  for (const int Top : {Inside / 2, Inside - 5}) {
    ScrollTo(*View, Top);
    ScrollTo(*Reference, Top);
    EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Reference))) << "top line " << Top;
  }
}

TEST_F(BackgroundHighlightTest, AnotherDocumentDropsTheWorkLeftOnTheFirst) {
  StartHighlight(*View, MixedDocument(500), Styles, NoFirstBytes, SliceBytes);
  ASSERT_TRUE(View->Filling());
  QApplication::processEvents();
  const TSourceText Second = TSourceText::FromText("(* short *)\r\nbegin end.\r\n");
  StartHighlight(*View, Second, Styles, NoFirstBytes, SliceBytes);
  HighlightLines(*Reference, Second, Styles);
  RunUntilFilled(*View);
  EXPECT_EQ(View->GetLineCount(), 2);
  ExpectSameRuns(*View, *Reference);
  EXPECT_TRUE(SameImage(ShotNow(*View), ShotNow(*Reference)));
}

} // namespace
