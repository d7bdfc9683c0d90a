// The view's selection made with real mouse and key events: drags across
// lines, hit-testing on tabs and UTF-8 characters, double and triple
// clicks, Shift gestures, auto-scroll; selection, line-break and match
// painting read from pixels; zoom; and a line scrolled far to the right.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "view_test_support.h"

namespace {

void SendMouse(QWidget* Target, QEvent::Type Type, QPoint At, Qt::MouseButton Button,
               Qt::MouseButtons Buttons, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QMouseEvent Event(Type, QPointF(At), Target->mapToGlobal(QPointF(At)), Button, Buttons, Modifiers);
  QApplication::sendEvent(Target, &Event);
}

class SelectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    View = MakeView(400, 200);
    Lh = View->LineHeight();
    Cw = View->CharWidth();
    ASSERT_GT(Lh, 0);
    ASSERT_GT(Cw, 0);
  }
  QWidget* Port() const { return View->viewport(); }
  // A point inside the cell of column Column on line Line (from the top
  // line shown): in its left quarter, or its right quarter when Right.
  QPoint Cell(int Line, int Column, bool Right = false) const {
    const int X = View->Margins().Left - View->HorzOffset() + Column * Cw + (Right ? Cw * 3 / 4 : Cw / 4);
    return {X, View->Margins().Top + (Line - View->TopLine()) * Lh + Lh / 2};
  }
  void Press(QPoint At, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    SendMouse(Port(), QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Modifiers);
  }
  void MoveTo(QPoint At) { SendMouse(Port(), QEvent::MouseMove, At, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint At) { SendMouse(Port(), QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton); }
  void Click(QPoint At, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    Press(At, Modifiers);
    Release(At);
  }
  void DoubleClick(QPoint At) {
    Click(At);
    SendMouse(Port(), QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
    Release(At);
  }
  void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QKeyEvent Event(QEvent::KeyPress, Key, Modifiers);
    QApplication::sendEvent(View.get(), &Event);
  }
  void Plain(const std::vector<std::string>& Lines) {
    std::vector<TTestLine> Runs;
    for (const std::string& Line : Lines) Runs.push_back({{Line}});
    Fill(*View, Runs);
  }
  std::unique_ptr<TSourceView> View;
  int Lh = 0;
  int Cw = 0;
};

using P = TTextPos;

TEST_F(SelectionTest, DragAcrossLinesSelectsFromPressToRelease) {
  Plain({"alpha beta", "gamma\tdelta", "\xC3\xA9 \xC3\xBC x"});
  Press(Cell(0, 2));
  MoveTo(Cell(1, 1));
  MoveTo(Cell(2, 3));
  Release(Cell(2, 3));
  EXPECT_EQ(View->SelAnchor(), (P{0, 2}));
  // é, a blank and ü are five bytes.
  EXPECT_EQ(View->SelCaret(), (P{2, 5}));
  EXPECT_TRUE(View->HasSelection());

  // Dragged back above the start, the start becomes the end.
  Press(Cell(1, 3));
  MoveTo(Cell(0, 0));
  Release(Cell(0, 0));
  EXPECT_EQ(View->SelStart(), (P{0, 0}));
  EXPECT_EQ(View->SelEnd(), (P{1, 3}));
}

struct THit {
  const char* Name;
  int Column;
  bool Right;
  std::uint32_t Byte;
};

class HitTest : public SelectionTest, public ::testing::WithParamInterface<THit> {};

// "ab\tc\xC3\xA9d": a, b at columns 0-1, the tab covers 2-7, c at 8, é at 9
// (bytes 4-5), d at 10.
TEST_P(HitTest, ClickFallsOnTheNearestCharacterBoundary) {
  Plain({"ab\tc\xC3\xA9" "d"});
  Click(Cell(0, GetParam().Column, GetParam().Right));
  EXPECT_FALSE(View->HasSelection());
  EXPECT_EQ(View->SelCaret(), (P{0, GetParam().Byte}));
}

INSTANTIATE_TEST_SUITE_P(Cases, HitTest,
                         ::testing::Values(THit{"FirstLeft", 0, false, 0}, THit{"FirstRight", 0, true, 1},
                                           THit{"TabStart", 2, false, 2}, THit{"TabLeftHalf", 4, true, 2},
                                           THit{"TabRightHalf", 5, true, 3}, THit{"TabEnd", 7, true, 3},
                                           THit{"Utf8Left", 9, false, 4}, THit{"Utf8Right", 9, true, 6},
                                           THit{"PastEnd", 30, false, 7}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SelectionTest, DoubleClickTakesAWordBlanksOrOneSymbolTripleTheLine) {
  Plain({"Foo_1 := Bar;", "next"});
  DoubleClick(Cell(0, 2));
  EXPECT_EQ(View->SelStart(), (P{0, 0}));
  EXPECT_EQ(View->SelEnd(), (P{0, 5}));
  DoubleClick(Cell(0, 6)); // ":" alone, not ":="
  EXPECT_EQ(View->SelStart(), (P{0, 6}));
  EXPECT_EQ(View->SelEnd(), (P{0, 7}));
  DoubleClick(Cell(0, 5));
  EXPECT_EQ(View->SelStart(), (P{0, 5}));
  EXPECT_EQ(View->SelEnd(), (P{0, 6}));

  DoubleClick(Cell(0, 10));
  Click(Cell(0, 10)); // the third click, at once
  EXPECT_EQ(View->SelStart(), (P{0, 0}));
  EXPECT_EQ(View->SelEnd(), (P{1, 0})) << "with its line break";
}

TEST_F(SelectionTest, ShiftClickExtendsAPlainClickOrEscapeClears) {
  Plain({"0123456789", "0123456789"});
  Click(Cell(0, 3));
  Click(Cell(1, 5), Qt::ShiftModifier);
  EXPECT_EQ(View->SelStart(), (P{0, 3}));
  EXPECT_EQ(View->SelEnd(), (P{1, 5}));
  Click(Cell(0, 8), Qt::ShiftModifier);
  EXPECT_EQ(View->SelAnchor(), (P{0, 3})) << "the anchor stays";
  EXPECT_EQ(View->SelCaret(), (P{0, 8}));

  Key(Qt::Key_Escape);
  EXPECT_FALSE(View->HasSelection());
  View->SelectAll();
  EXPECT_EQ(View->SelEnd(), (P{1, 10}));
  Click(Cell(0, 1));
  EXPECT_FALSE(View->HasSelection());
}

TEST_F(SelectionTest, ShiftKeysExtendFromTheMovingEndAndKeepItInView) {
  FillNumbered(*View, 200);
  View->resize(400, HeightFor(*View, 10));
  QApplication::processEvents();
  Click(Cell(0, 2));
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(View->SelAnchor(), (P{0, 2}));
  EXPECT_EQ(View->SelCaret(), (P{1, 3}));
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(View->SelCaret(), (P{1, 6})) << "\"line 1\" ends at byte 6";
  Key(Qt::Key_PageDown, Qt::ShiftModifier);
  Key(Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(View->SelCaret().Line, 21);
  EXPECT_GE(21, View->TopLine());
  EXPECT_LT(21, View->TopLine() + View->VisibleLines()) << "the moving end is shown";
  Key(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(View->SelCaret(), (P{199, 8}));
  EXPECT_EQ(View->TopLine(), 190);
  Key(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(View->SelCaret(), (P{0, 0}));
  EXPECT_EQ(View->SelAnchor(), (P{0, 2}));
  EXPECT_EQ(View->TopLine(), 0);

  // Without Shift the keys still only scroll.
  Key(Qt::Key_Down);
  EXPECT_EQ(View->TopLine(), 1);
  EXPECT_EQ(View->SelCaret(), (P{0, 0}));
}

// Home and End alone carry the caret to the line's ends, with Ctrl to the
// document's, drop the selection and scroll the caret into sight; the caret
// starts where the last click was if that is shown, else on the top line.
TEST_F(SelectionTest, HomeAndEndCarryTheCaretIntoSight) {
  std::vector<std::string> Lines;
  for (int Line = 0; Line < 100; ++Line) Lines.push_back(std::string(static_cast<std::size_t>(200 + Line), 'x'));
  Plain(Lines);
  View->resize(400, HeightFor(*View, 10));
  QApplication::processEvents();
  const auto CaretShown = [&] {
    const TTextPos C = View->SelCaret();
    const std::int64_t X = static_cast<std::int64_t>(C.Byte) * Cw;
    const int Width = View->viewport()->width() - View->Margins().Left - View->Margins().Right;
    return C.Line >= View->TopLine() && C.Line < View->TopLine() + View->VisibleLines() &&
           X >= View->HorzOffset() && X <= View->HorzOffset() + Width;
  };
  struct TStep {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Mods;
    P Caret;
  };
  Click(Cell(3, 4));
  const TStep Steps[] = {
      {"End on the clicked line", Qt::Key_End, {}, P{3, 203}},
      {"Home back", Qt::Key_Home, {}, P{3, 0}},
      {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, P{99, 299}},
      {"Home on the last line", Qt::Key_Home, {}, P{99, 0}},
      {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, P{0, 0}},
  };
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    Key(Step.Key, Step.Mods);
    EXPECT_EQ(View->SelCaret(), Step.Caret);
    EXPECT_FALSE(View->HasSelection());
    EXPECT_TRUE(CaretShown()) << View->TopLine() << " " << View->HorzOffset();
  }

  // A selection is dropped, its moving end kept; a caret scrolled out of
  // sight starts again on the top line.
  Key(Qt::Key_End, Qt::ShiftModifier);
  ASSERT_TRUE(View->HasSelection());
  Key(Qt::Key_End);
  EXPECT_FALSE(View->HasSelection());
  EXPECT_EQ(View->SelCaret(), (P{0, 200}));
  View->VScroll(SB_THUMBTRACK, 40 >> View->VertShift());
  View->HScroll(SB_THUMBTRACK, 0);
  Key(Qt::Key_End);
  EXPECT_EQ(View->SelCaret(), (P{40, 240}));
  EXPECT_EQ(View->TopLine(), 40);
}

// The caret is a bar where a click or Home / End put it, shown while the
// view has the focus and nothing is selected.
TEST_F(SelectionTest, CaretIsABarWhileFocusedWithoutASelection) {
  Plain({"alpha beta", "gamma"});
  View->show();
  QApplication::setActiveWindow(View.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(View.get()));
  // The caret after "gamma", where no glyph is: the pixels of its cell's
  // first two columns on line 1.
  const auto CaretDrawn = [&] {
    const QImage Image = Shot(*View);
    const int X = View->Margins().Left + 5 * Cw;
    const int Top = View->Margins().Top + Lh;
    int Dark = 0;
    for (int Y = Top; Y < Top + Lh; ++Y)
      for (int Dx = 0; Dx < 2; ++Dx) Dark += qGray(Image.pixel(X + Dx, Y)) < 128;
    return Dark == 2 * Lh;
  };
  EXPECT_FALSE(CaretDrawn()) << "nothing has put the caret anywhere yet";
  Click(Cell(1, 9));
  ASSERT_EQ(View->SelCaret(), (P{1, 5}));
  EXPECT_TRUE(CaretDrawn());
  Key(Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_FALSE(CaretDrawn()) << "a selection shows instead";
  Key(Qt::Key_End);
  EXPECT_TRUE(CaretDrawn());
  View->clearFocus();
  EXPECT_FALSE(CaretDrawn()) << "not without the focus";
}

TEST_F(SelectionTest, DraggingBelowTheTextScrollsAndExtends) {
  FillNumbered(*View, 500);
  View->resize(400, HeightFor(*View, 10));
  QApplication::processEvents();
  Press(Cell(0, 0));
  // Far below the view: several lines per step.
  const QPoint Below(Cell(0, 3).x(), View->viewport()->height() + 5 * Lh);
  MoveTo(Below);
  QElapsedTimer Clock;
  Clock.start();
  while (View->TopLine() < 30 && Clock.elapsed() < 3000) QTest::qWait(20);
  Release(Below);
  EXPECT_GE(View->TopLine(), 30);
  EXPECT_GE(View->SelEnd().Line, View->TopLine() + View->VisibleLines() - 1);
  EXPECT_EQ(View->SelStart(), (P{0, 0}));
  const int Top = View->TopLine();
  QTest::qWait(100);
  EXPECT_EQ(View->TopLine(), Top) << "scrolling stops with the release";
}

// Pixels of Color in the cells [From, To) of line Line, the cell height.
int CountIn(const QImage& Image, const TSourceView& View, int Line, int From, int To, QRgb Color) {
  int Count = 0;
  const int Top = View.Margins().Top + Line * View.LineHeight();
  for (int Y = Top; Y < Top + View.LineHeight(); ++Y)
    for (int X = View.Margins().Left + From * View.CharWidth(); X < View.Margins().Left + To * View.CharWidth(); ++X)
      if (Image.pixel(X, Y) == Color) ++Count;
  return Count;
}

TEST_F(SelectionTest, SelectionAndMatchesArePaintedOverTheRuns) {
  Fill(*View, {{{"abc", clBlack, clWhite}, {"abc", 0x0000FF, 0xE0E0E0, true}}, {{"ghij"}}, {{"x"}}});
  const QRgb Highlight = View->palette().color(QPalette::Highlight).rgb();
  View->SetSelection({0, 2}, {0, 4});
  // "bc" on line 0 and "hi" on line 1, which starts at offset 6.
  View->SetMatches({1, 6 + 1}, 2);
  QImage Image = Shot(*View);
  const int Full = Cw * Lh;
  // Cells 2 and 3 (c and d, across two runs) are highlighted and only they.
  EXPECT_GT(CountIn(Image, *View, 0, 2, 4, Highlight), Full);
  EXPECT_EQ(CountIn(Image, *View, 0, 4, 8, Highlight), 0);
  // The match "bc" shows in b only, where the selection does not cover it.
  EXPECT_GT(CountIn(Image, *View, 0, 1, 2, Px(MatchColor)), Full / 2);
  EXPECT_EQ(CountIn(Image, *View, 0, 2, 3, Px(MatchColor)), 0);
  EXPECT_GT(CountIn(Image, *View, 1, 1, 3, Px(MatchColor)), Full);
  EXPECT_EQ(CountIn(Image, *View, 1, 0, 1, Px(MatchColor)) + CountIn(Image, *View, 1, 3, 5, Px(MatchColor)), 0);
  // The bold run keeps its bold face when selected: its ink is heavier than
  // the same letters plain.
  View->SetMatches({}, 0);
  View->SetSelection({0, 0}, {0, 6});
  Image = Shot(*View);
  const QRgb Text = View->palette().color(QPalette::HighlightedText).rgb();
  const int PlainInk = CountIn(Image, *View, 0, 0, 3, Highlight);
  const int BoldInk = CountIn(Image, *View, 0, 3, 6, Highlight);
  EXPECT_LT(BoldInk, PlainInk) << "bold letters cover more of their cells";
  EXPECT_GT(CountIn(Image, *View, 0, 0, 6, Text), 0);

  // A selection that runs on past the end of line 1 shows its break as half
  // a cell after "ghij", and nothing after line 2's end, where it stops.
  View->SetSelection({1, 2}, {2, 1});
  Image = Shot(*View);
  const int Break = CountIn(Image, *View, 1, 4, 5, Highlight);
  EXPECT_GE(Break, (Cw / 2) * Lh);
  EXPECT_LT(Break, Full);
  EXPECT_EQ(CountIn(Image, *View, 2, 1, 3, Highlight), 0);
}

TEST_F(SelectionTest, ZoomKeepsTheTopLineAndRefitsGutterAndBars) {
  std::vector<std::string> Lines;
  for (int Line = 0; Line < 1000; ++Line) Lines.push_back(std::to_string(Line) + std::string(100, 'x'));
  Plain(Lines);
  View->SetShowLineNums(true);
  View->UpdateGutterWidth();
  View->VScroll(SB_THUMBTRACK, 400);
  View->HScroll(SB_LINERIGHT);
  const int Gutter = View->Margins().Left;
  const int Page = View->VertScrollInfo().Page;
  QFont Bigger = View->font();
  Bigger.setPointSize(View->font().pointSize() * 2);
  View->ApplyFont(Bigger);
  EXPECT_EQ(View->TopLine(), 400);
  EXPECT_GT(View->LineHeight(), Lh);
  EXPECT_GT(View->Margins().Left, Gutter);
  EXPECT_LT(View->VertScrollInfo().Page, Page);
  EXPECT_EQ(View->HorzOffset(), View->CharWidth()) << "still one column in";
}

TEST_F(SelectionTest, FarRightOnALongUtf8LineShowsWhatAnAsciiLineShows) {
  // The same tail after 300,000 two-byte characters or 300,000 ASCII ones.
  const std::string Tail = "<- the end";
  std::string Wide;
  for (int I = 0; I < 300000; ++I) Wide += "\xC3\xA9";
  auto Ascii = MakeView(400, 200);
  Fill(*View, {{{Wide + Tail}}});
  Fill(*Ascii, {{{std::string(300000, 'e') + Tail}}});
  for (TSourceView* V : {View.get(), Ascii.get()}) {
    V->HScroll(SB_THUMBTRACK, 0x7FFF);
    ASSERT_GT(V->HorzOffset(), 299000 * Cw);
  }
  ASSERT_EQ(View->HorzOffset(), Ascii->HorzOffset());
  const QImage A = Shot(*View);
  const QImage B = Shot(*Ascii);
  // The tail, at the right end of the text area.
  const int TailWidth = static_cast<int>(Tail.size()) * Cw;
  const QRect Area(View->viewport()->width() - View->Margins().Right - TailWidth, View->Margins().Top,
                   TailWidth, Lh);
  EXPECT_TRUE(SameImage(A.copy(Area), B.copy(Area)));
  EXPECT_GT(CountOther(A, Area, Px(clWhite)), 0) << "the tail is drawn";
}

} // namespace
