// Scrolling: the scroll codes and their clamping, the bars, keys, wheel and
// mouse, and what a resize keeps.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "view_test_support.h"

namespace {

// Drives a view through scroll calls, key, wheel and mouse events and scroll bar actions, then
// compares its top line, its pixel offset and the bars' values. The fixture sizes the view to
// exactly this many whole lines, so the expected last page starts at the line count minus 20. Long
// documents have their bar positions halved until they fit the bar, while the view itself still
// counts single lines and pixels. The two parameterized suites run one check over a table of
// cases, and a small subclass of the base view stands in for text too large to store.
constexpr int Visible = 20;

class ScrollTest : public ::testing::Test {
protected:
  void SetUp() override {
    View = MakeView();
    ASSERT_GT(View->LineHeight(), 0);
    View->resize(400, HeightFor(*View, Visible));
    // Pending resize and layout events have to be handled before the visible lines are counted.
    QApplication::processEvents();
    ASSERT_EQ(View->VisibleLines(), Visible);
  }
  // Moves to Top through the thumb, which takes any position.
  void GoTo(int Top) {
    // The thumb counts in halved units, so only multiples of 1 << VertShift() can be reached. With
    // a shift of 2, a Top of 4001 would be sent as 1000 and land on 4000, failing the check below.
    View->VScroll(SB_THUMBTRACK, Top >> View->VertShift());
    ASSERT_EQ(View->TopLine(), Top);
  }
  void Key(int KeyCode, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    // sendEvent delivers the key before it returns, so a test can check the view right after the
    // call.
    QKeyEvent Press(QEvent::KeyPress, KeyCode, Mods);
    QApplication::sendEvent(View.get(), &Press);
  }
  // Angle is in Qt's wheel units, 120 to a notch; Pixels stays null for an ordinary wheel and is
  // filled in for a touchpad. The event goes to the viewport, where the mouse would be.
  void Wheel(QPoint Angle, QPoint Pixels = {}, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
    const QPointF At(50, 50);
    QWheelEvent Event(At, View->viewport()->mapToGlobal(At), Pixels, Angle, Qt::NoButton, Mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(View->viewport(), &Event);
  }
  std::unique_ptr<TSourceView> View;
};

struct TVertCase {
  const char* Name;
  int Lines;
  int StartTop;
  int Code;
  // Matters for the thumb codes only; the other cases pass 0.
  int Pos;
  int ExpectedTop;
  friend void PrintTo(const TVertCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class VertScrollTest : public ScrollTest, public ::testing::WithParamInterface<TVertCase> {};

TEST_P(VertScrollTest, MovesAndClamps) {
  const TVertCase& Case = GetParam();
  FillNumbered(*View, Case.Lines);
  GoTo(Case.StartTop);
  // The return value must be true just when the top line changed, so a scroll stopped by the clamp
  // reports false.
  const bool Moved = View->VScroll(Case.Code, Case.Pos);
  EXPECT_EQ(View->TopLine(), Case.ExpectedTop);
  EXPECT_EQ(Moved, Case.ExpectedTop != Case.StartTop);
  EXPECT_EQ(View->verticalScrollBar()->value(), Case.ExpectedTop);
}

// With 100 lines and 20 visible the last top line is 80, so a page down from 75 stops at 80
// instead of 95. The position 0xFFFB is -5 when read as a signed 16-bit number and clamps to 0.
// The ignored codes start at 10, so that a jump to either end would show.
INSTANTIATE_TEST_SUITE_P(
    Cases, VertScrollTest,
    ::testing::Values(
        TVertCase{"EmptyLineDown", 0, 0, SB_LINEDOWN, 0, 0},
        TVertCase{"EmptyPageDown", 0, 0, SB_PAGEDOWN, 0, 0},
        TVertCase{"EmptyThumb", 0, 0, SB_THUMBTRACK, 100, 0},
        TVertCase{"AllFitLineDown", Visible, 0, SB_LINEDOWN, 0, 0},
        TVertCase{"AllFitEnd", Visible, 0, SB_THUMBTRACK, 0x7FFF, 0},
        TVertCase{"OneMorePageDown", Visible + 1, 0, SB_PAGEDOWN, 0, 1},
        TVertCase{"OneMoreEnd", Visible + 1, 0, SB_THUMBTRACK, 0x7FFF, 1},
        TVertCase{"LineDown", 100, 0, SB_LINEDOWN, 0, 1},
        TVertCase{"LineUpAtTop", 100, 0, SB_LINEUP, 0, 0},
        TVertCase{"LineUp", 100, 50, SB_LINEUP, 0, 49},
        TVertCase{"PageUp", 100, 50, SB_PAGEUP, 0, 30},
        TVertCase{"PageUpPastTop", 100, 5, SB_PAGEUP, 0, 0},
        TVertCase{"PageDown", 100, 50, SB_PAGEDOWN, 0, 70},
        TVertCase{"PageDownToLastPage", 100, 75, SB_PAGEDOWN, 0, 80},
        TVertCase{"LineDownOnLastPage", 100, 80, SB_LINEDOWN, 0, 80},
        TVertCase{"Thumb", 100, 0, SB_THUMBTRACK, 30, 30},
        TVertCase{"ThumbNegative16Bit", 100, 40, SB_THUMBTRACK, 0xFFFB, 0},
        TVertCase{"End", 100, 0, SB_THUMBTRACK, 0x7FFF, 80},
        TVertCase{"ThumbPositionIgnored", 100, 10, SB_THUMBPOSITION, 50, 10},
        TVertCase{"TopIgnored", 100, 10, SB_TOP, 0, 10},
        TVertCase{"BottomIgnored", 100, 10, SB_BOTTOM, 0, 10},
        TVertCase{"EndScrollIgnored", 100, 10, SB_ENDSCROLL, 0, 10},
        TVertCase{"UnknownIgnored", 100, 10, 42, 0, 10}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ScrollTest, BarsDescribeTheDocument) {
  FillNumbered(*View, 100);
  const TScrollInfo& Vert = View->VertScrollInfo();
  // Max is the last line's index, counted inclusively. Qt's maximum is the last position the thumb
  // can take, Max - Page + 1, here 99 - 20 + 1 = 80.
  EXPECT_EQ(Vert.Max, 99);
  EXPECT_EQ(Vert.Page, Visible);
  QScrollBar* Bar = View->verticalScrollBar();
  EXPECT_EQ(Bar->minimum(), 0);
  EXPECT_EQ(Bar->maximum(), 100 - Visible);
  EXPECT_EQ(Bar->pageStep(), Visible);

  View->Clear();
  View->AddFmtBlock(std::string(100, 'x'), clBlack, clWhite, false, false);
  View->EndLine();
  View->ResetView();
  const int Cw = View->CharWidth();
  const TScrollInfo& Horz = View->HorzScrollInfo();
  const int W = View->viewport()->width() - View->Margins().Left - View->Margins().Right;
  // In pixels, as the clamp counts: the last pixel of the line, the whole
  // text area as the page.
  EXPECT_EQ(Horz.Max, 100 * Cw - 1);
  EXPECT_EQ(Horz.Page, W);
  // The same conversion in pixels: (100 * Cw - 1) - W + 1.
  EXPECT_EQ(View->horizontalScrollBar()->maximum(), 100 * Cw - W);
}

TEST_F(ScrollTest, EmptyViewHidesVerticalBar) {
  // A child of a hidden window never reports itself visible, so this test makes its own view
  // instead of using the fixture's.
  auto Shown = MakeView(400, 300, true);
  FillNumbered(*Shown, 0);
  QApplication::processEvents();
  EXPECT_EQ(Shown->VertScrollInfo().Max, 0);
  EXPECT_FALSE(Shown->verticalScrollBar()->isVisible());
  FillNumbered(*Shown, 500);
  QApplication::processEvents();
  EXPECT_TRUE(Shown->verticalScrollBar()->isVisible());
}

TEST_F(ScrollTest, SeventyThousandLinesHalveTwice) {
  FillNumbered(*View, 70000);
  // 70000 lines halved once are 35000, still above the 16-bit limit of 32767; halved twice they
  // are 17500. The last line's index becomes 69999 >> 2 = 17499.
  EXPECT_EQ(View->VertShift(), 2);
  EXPECT_EQ(View->VertScrollInfo().Max, 17499);
  QScrollBar* Bar = View->verticalScrollBar();
  EXPECT_EQ(Bar->maximum() + Bar->pageStep() - 1, 17499);

  for (const int P : {1, 100, 4321}) {
    View->VScroll(SB_THUMBTRACK, P);
    EXPECT_EQ(View->TopLine(), 4 * P);
    EXPECT_EQ(Bar->value(), P);
  }
  View->VScroll(SB_THUMBTRACK, 17499);
  EXPECT_EQ(View->TopLine(), 70000 - Visible);
  // Back to the top first, so that the next call has to reach the end by itself.
  View->VScroll(SB_THUMBTRACK, 0);
  View->VScroll(SB_THUMBTRACK, 0x7FFF);
  EXPECT_EQ(View->TopLine(), 70000 - Visible);
  // Lines still move by one; the bar shows the halved position.
  View->VScroll(SB_THUMBTRACK, 1000);
  View->VScroll(SB_LINEDOWN);
  EXPECT_EQ(View->TopLine(), 4001);
  // 4001 >> 2 is still 1000: the bar can't show the single line, so the view has to keep its own
  // exact position.
  EXPECT_EQ(Bar->value(), 1000);
}

TEST_F(ScrollTest, EndReachesLastPageForAnyLineCount) {
  // The counts lie around the points where another halving may be needed: 65534 is twice 32767 and
  // 131068 four times. The thumb position 0x7FFF must reach the last page on either side of them.
  for (const int Lines : {32766, 32767, 65533, 65534, 131068, 1000000}) {
    SCOPED_TRACE(Lines);
    View->Clear();
    // EndLine alone adds an empty line, which keeps even the million-line case cheap.
    for (int Line = 0; Line < Lines; ++Line) View->EndLine();
    View->ResetView();
    View->VScroll(SB_THUMBTRACK, 0x7FFF);
    EXPECT_EQ(View->TopLine(), Lines - Visible);
  }
}

TEST_F(ScrollTest, DraggingTheBarFollowsTheThumb) {
  FillNumbered(*View, 70000);
  QScrollBar* Bar = View->verticalScrollBar();
  Bar->setSliderPosition(250);
  EXPECT_EQ(View->TopLine(), 1000);
  EXPECT_EQ(Bar->value(), 250);
  Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // A step taken from the bar's value would move four lines; the view counts from its own top line
  // and moves one.
  EXPECT_EQ(View->TopLine(), 1001);
  Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(View->TopLine(), 1001 + Visible);
  // To-top and to-bottom are ignored, and the bar stays where the view is.
  const int Value = Bar->value();
  // Qt moves the slider before it reports the action, so a view that ignores it must also put the
  // slider back.
  Bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(View->TopLine(), 1001 + Visible);
  EXPECT_EQ(Bar->value(), Value);
}

TEST_F(ScrollTest, HorizontalStepsAndClamp) {
  View->Clear();
  View->AddFmtBlock(std::string(200, 'x'), clBlack, clWhite, false, false);
  View->EndLine();
  View->ResetView();
  const int Cw = View->CharWidth();
  const int W = View->viewport()->width() - View->Margins().Left - View->Margins().Right;
  // The largest offset puts the end of the text at the right edge of the area between the margins.
  const int Last = 200 * Cw - W;

  EXPECT_FALSE(View->HScroll(SB_LINELEFT));
  EXPECT_EQ(View->HorzOffset(), 0);
  View->HScroll(SB_LINERIGHT);
  // An arrow moves by one character width, a page by the width of the text area.
  EXPECT_EQ(View->HorzOffset(), Cw);
  View->HScroll(SB_LINERIGHT);
  View->HScroll(SB_LINELEFT);
  EXPECT_EQ(View->HorzOffset(), Cw);
  View->HScroll(SB_PAGERIGHT);
  EXPECT_EQ(View->HorzOffset(), Cw + W);
  View->HScroll(SB_PAGELEFT);
  EXPECT_EQ(View->HorzOffset(), Cw);
  View->HScroll(SB_THUMBTRACK, 0x7FFF);
  EXPECT_EQ(View->HorzOffset(), Last);
  EXPECT_FALSE(View->HScroll(SB_LINERIGHT));
  // The thumb's end is that offset itself: the last character shows whole.
  QScrollBar* Bar = View->horizontalScrollBar();
  EXPECT_EQ(Bar->value(), Bar->maximum());
  EXPECT_EQ(Bar->maximum(), Last);
  // 200 columns are narrow enough to need no halving, so a thumb position is a pixel offset here.
  View->HScroll(SB_THUMBTRACK, 3 * Cw);
  EXPECT_EQ(View->HorzOffset(), 3 * Cw);
  // Lines that fit leave nothing to scroll.
  FillNumbered(*View, 3);
  EXPECT_FALSE(View->HScroll(SB_LINERIGHT));
}

// Drags the horizontal thumb of View to Position as the bar reports it.
void DragHorizontalThumb(TLineView& View, int Position) {
  QScrollBar* Bar = View.horizontalScrollBar();
  // As the mouse does it: the bar reports each move while held down.
  Bar->setSliderDown(true);
  Bar->setSliderPosition(Position);
  Bar->setSliderDown(false);
}

// With the thumb at the far right, the longest line's last character ends
// at the text area's right edge, whatever the widths and the halving of
// the bar's values.
TEST_F(ScrollTest, ThumbAtTheEndShowsTheLastCharacterWhole) {
  struct TCase {
    const char* Name;
    // Not a width in pixels: quarters of a character added to 37 whole columns, plus one pixel.
    // With Cw at 8, a value of 3 adds 3 * 8 / 4 + 1 = 7 pixels, and 0 adds nothing.
    int ViewWidth;
    int Columns;
  };
  const TCase Cases[] = {
      {"area a whole number of columns", 0, 200},
      {"area with a part column", 1, 200},
      {"area with a larger part column", 3, 333},
      {"halved bar values", 2, 100000},
      {"many times halved", 5, 3000000},
  };
  const int Cw = View->CharWidth();
  const int Side = View->Margins().Left + View->Margins().Right;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    View->resize(Side + 37 * Cw + (Case.ViewWidth ? Case.ViewWidth * Cw / 4 + 1 : 0), View->height());
    Fill(*View, {{{std::string(static_cast<std::size_t>(Case.Columns), 'x')}}});
    const int W = View->viewport()->width() - Side;
    DragHorizontalThumb(*View, View->horizontalScrollBar()->maximum());
    // Offset plus visible width must equal the full text width exactly. Rounding left over from
    // the halved position would cut the last character or leave a gap after it.
    EXPECT_EQ(View->HorzOffset() + W, static_cast<std::int64_t>(Case.Columns) * Cw)
        << "shift " << View->HorzShift();
    EXPECT_FALSE(View->HScroll(SB_LINERIGHT)) << "the arrow goes no further than the thumb";
  }
}

// A line of tabs counts eight columns a byte: past 2^31 pixels, a thumb
// position times the halving no longer fits an int.
TEST_F(ScrollTest, FortyMegabytesOfTabsScrollToTheirEnd) {
  View->Clear();
  View->AddFmtBlock(std::string(40u << 20, '\t'), clBlack, clWhite, false, false);
  View->EndLine();
  View->ResetView();
  // 40 MB of tabs are 335,544,320 columns; at 8 pixels each that is 2,684,354,560, above the int
  // limit of 2,147,483,647. Hence the 64-bit operand at the start of the product.
  const std::int64_t Pixels = (std::int64_t(40) << 20) * 8 * View->CharWidth();
  ASSERT_EQ(View->GetMaxLineLength(), (std::int64_t(40) << 20) * 8);
  QScrollBar* Bar = View->horizontalScrollBar();
  ASSERT_GT(Bar->maximum(), 0);
  ASSERT_LE(Bar->maximum(), 32766);
  const int Side = View->Margins().Left + View->Margins().Right;
  struct {
    int Position;
    // Inner positions get a tolerance of one percent of the width, since each thumb unit covers
    // many pixels. At the bar's maximum Low equals High, so the end must be met exactly.
    std::int64_t Low, High; // the offset it must reach, in pixels
  } const Drags[] = {
      {Bar->maximum() / 2, Pixels / 2 - Pixels / 100, Pixels / 2 + Pixels / 100},
      {Bar->maximum() - 1, Pixels - Pixels / 100, Pixels},
      {Bar->maximum(), Pixels - (View->viewport()->width() - Side), Pixels - (View->viewport()->width() - Side)},
  };
  for (const auto& Drag : Drags) {
    SCOPED_TRACE(Drag.Position);
    DragHorizontalThumb(*View, Drag.Position);
    EXPECT_GE(View->HorzOffset(), Drag.Low);
    EXPECT_LE(View->HorzOffset(), Drag.High);
    EXPECT_EQ(Bar->value(), Drag.Position) << "the thumb stays where it was dragged";
  }
  View->HScroll(SB_LINELEFT);
  // One thumb unit is far wider than a character here, yet the arrow still moves by exactly one
  // character from the true offset.
  EXPECT_EQ(View->HorzOffset(), Pixels - (View->viewport()->width() - Side) - View->CharWidth());
}

// The base's arithmetic for a line longer than 2^31 columns (a 300 MB
// line of tabs), without the memory such a line takes.
class TWideLines : public TLineView {
public:
  std::int64_t Columns = 0;
  int GetLineCount() const override { return 1; }
  std::int64_t GetMaxLineLength() const override { return Columns; }
  // Columns is set directly, without adding text, so the halving has to be worked out again before
  // the view and its bars are reset. Call this after each change of Columns.
  void Refresh() {
    UpdateHorzShift();
    ResetView();
  }

protected:
  // There is no stored text to draw; the override only makes the class concrete.
  void PaintLine(int, std::int64_t, int) override {}
};

TEST(WideLines, ABarAndAnEndBeyondTwoBillionColumns) {
  TestApplication();
  TWideLines View;
  View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  View.resize(400, 200);
  // 300 << 23 is 2,516,582,400 columns, so here the column count itself, not just the pixel width,
  // exceeds an int.
  View.Columns = std::int64_t(300) << 23; // 300 MB of tabs, eight columns each
  View.Refresh();
  QScrollBar* Bar = View.horizontalScrollBar();
  // Halving that stops as soon as the value fits leaves it above half of 32767, about 16383; a
  // much smaller maximum would mean too many halvings.
  EXPECT_GT(Bar->maximum(), 16000) << "the bar still spans the line";
  EXPECT_LE(Bar->maximum(), 32766);
  DragHorizontalThumb(View, Bar->maximum());
  const int W = View.viewport()->width() - View.Margins().Left - View.Margins().Right;
  EXPECT_EQ(View.HorzOffset(), View.Columns * View.CharWidth() - W);
  DragHorizontalThumb(View, Bar->maximum() / 4);
  EXPECT_NEAR(static_cast<double>(View.HorzOffset()),
              static_cast<double>(View.Columns * View.CharWidth()) / 4,
              static_cast<double>(View.Columns * View.CharWidth()) / 1000);
}

TEST_F(ScrollTest, ResizeKeepsTopLine) {
  FillNumbered(*View, 100);
  View->VScroll(SB_THUMBTRACK, 0x7FFF);
  ASSERT_EQ(View->TopLine(), 80);
  View->resize(400, HeightFor(*View, 40));
  QApplication::processEvents();
  EXPECT_EQ(View->TopLine(), 80);
  EXPECT_EQ(View->VertScrollInfo().Page, 40);
  EXPECT_EQ(View->VertScrollInfo().Pos, 80);
  // The next scroll clamps to the new last page.
  View->VScroll(SB_LINEUP);
  // One line up from 80 would be 79; the clamp brings it to 100 - 40 = 60.
  EXPECT_EQ(View->TopLine(), 60);
}

TEST_F(ScrollTest, ResetViewReturnsToTopLeft) {
  View->Clear();
  for (int Line = 0; Line < 100; ++Line) {
    View->AddFmtBlock(std::string(200, 'x'), clBlack, clWhite, false, false);
    View->EndLine();
  }
  View->ResetView();
  // The text is both longer and wider than the view, so both offsets leave zero here and the
  // second reset has something to undo.
  View->VScroll(SB_PAGEDOWN);
  View->HScroll(SB_PAGERIGHT);
  View->ResetView();
  EXPECT_EQ(View->TopLine(), 0);
  EXPECT_EQ(View->HorzOffset(), 0);
  EXPECT_EQ(View->verticalScrollBar()->value(), 0);
  EXPECT_EQ(View->horizontalScrollBar()->value(), 0);
}

struct TKeyCase {
  const char* Name;
  int Key;
  Qt::KeyboardModifiers Mods;
  int StartTop;
  // Columns here and in ExpectedColumns are multiplied by the character width in the test, which
  // keeps the table independent of the font.
  int StartColumns;
  int ExpectedTop;
  int ExpectedColumns;
  friend void PrintTo(const TKeyCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class KeyScrollTest : public ScrollTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(KeyScrollTest, KeyMovesView) {
  const TKeyCase& Case = GetParam();
  View->Clear();
  for (int Line = 0; Line < 100; ++Line) {
    View->AddFmtBlock(std::string(200, 'x'), clBlack, clWhite, false, false);
    View->EndLine();
  }
  View->ResetView();
  GoTo(Case.StartTop);
  const int Cw = View->CharWidth();
  View->HScroll(SB_THUMBTRACK, Case.StartColumns * Cw);
  Key(Case.Key, Case.Mods);
  EXPECT_EQ(View->TopLine(), Case.ExpectedTop);
  EXPECT_EQ(View->HorzOffset(), Case.ExpectedColumns * Cw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScrollTest,
    ::testing::Values(TKeyCase{"PageDown", Qt::Key_PageDown, {}, 0, 0, 20, 0},
                      TKeyCase{"PageUp", Qt::Key_PageUp, {}, 50, 0, 30, 0},
                      TKeyCase{"HomeGoesToTheTopLinesStart", Qt::Key_Home, {}, 50, 5, 50, 0},
                      TKeyCase{"CtrlHomeGoesToTheFirstLine", Qt::Key_Home, Qt::ControlModifier, 50, 5, 0, 0},
                      TKeyCase{"Down", Qt::Key_Down, {}, 10, 0, 11, 0},
                      TKeyCase{"Up", Qt::Key_Up, {}, 10, 0, 9, 0},
                      TKeyCase{"UpAtTop", Qt::Key_Up, {}, 0, 0, 0, 0},
                      TKeyCase{"Right", Qt::Key_Right, {}, 0, 0, 0, 1},
                      TKeyCase{"Left", Qt::Key_Left, {}, 0, 2, 0, 1},
                      TKeyCase{"LeftAtStart", Qt::Key_Left, {}, 0, 0, 0, 0},
                      TKeyCase{"OtherKey", Qt::Key_A, {}, 10, 2, 10, 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ScrollTest, KeyDownHandlerMayChangeKey) {
  FillNumbered(*View, 100);
  std::vector<int> Seen;
  // The key code comes by reference and the handler runs before the view acts on it, so what it
  // writes there decides the movement.
  View->OnKeyDown = [&](TLineView* Sender, int& KeyCode, Qt::KeyboardModifiers) {
    EXPECT_EQ(Sender, View.get());
    Seen.push_back(KeyCode);
    if (KeyCode == Qt::Key_J) KeyCode = Qt::Key_Down;
  };
  Key(Qt::Key_J);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(View->TopLine(), 21);
  // J is recorded before it is replaced, so the list holds the keys as they were sent.
  EXPECT_EQ(Seen, (std::vector<int>{Qt::Key_J, Qt::Key_PageDown}));
}

TEST_F(ScrollTest, WheelScrollsThreeLinesPerNotch) {
  FillNumbered(*View, 100);
  Wheel({0, -120});
  EXPECT_EQ(View->TopLine(), 3);
  Wheel({0, -240});
  EXPECT_EQ(View->TopLine(), 9);
  Wheel({0, 120});
  EXPECT_EQ(View->TopLine(), 6);
  // A fine-grained wheel: eight steps of 15 make one notch.
  for (int Step = 0; Step < 8; ++Step) Wheel({0, -15});
  // Each step is worth 15 * 3 / 120 = 0.375 lines. The view has to carry the fractions over, since
  // rounding each event down would never move it.
  EXPECT_EQ(View->TopLine(), 9);
  Wheel({0, 1200});
  EXPECT_EQ(View->TopLine(), 0);
  Wheel({0, -12000});
  // 12000 units ask for 300 lines and stop at the last page.
  EXPECT_EQ(View->TopLine(), 80);
}

TEST_F(ScrollTest, TouchpadPixelsAddUpToLines) {
  FillNumbered(*View, 100);
  const int Lh = View->LineHeight();
  // The pixel distance wins over the angle: a whole notch is sent as well, yet half a line of
  // pixels moves nothing.
  Wheel({0, -120}, {0, -(Lh / 2)});
  EXPECT_EQ(View->TopLine(), 0);
  // Lh - Lh / 2 is the exact rest of the line, also when the height is odd.
  Wheel({0, -120}, {0, -(Lh - Lh / 2)});
  EXPECT_EQ(View->TopLine(), 1);
  Wheel({0, -360}, {0, -3 * Lh});
  // Three line heights move three lines; the angle of 360 would have moved nine.
  EXPECT_EQ(View->TopLine(), 4);
}

TEST_F(ScrollTest, ShiftWheelScrollsSideways) {
  View->Clear();
  for (int Line = 0; Line < 100; ++Line) {
    View->AddFmtBlock(std::string(200, 'x'), clBlack, clWhite, false, false);
    View->EndLine();
  }
  View->ResetView();
  const int Cw = View->CharWidth();
  Wheel({0, -120}, {}, Qt::ShiftModifier);
  EXPECT_EQ(View->TopLine(), 0);
  // One notch is three columns sideways, matching the three lines of a vertical notch.
  EXPECT_EQ(View->HorzOffset(), 3 * Cw);
  // A tilting wheel sends the horizontal part itself.
  Wheel({-120, 0});
  EXPECT_EQ(View->HorzOffset(), 6 * Cw);
  Wheel({240, 0});
  EXPECT_EQ(View->HorzOffset(), 0);
}

TEST_F(ScrollTest, ClickFocuses) {
  QWidget Other;
  Other.show();
  // A widget can hold the keyboard focus only in the active window, so the view's window is made
  // active first.
  QApplication::setActiveWindow(View.get());
  // The focus is taken away so that only the click below can bring it back.
  View->clearFocus();
  ASSERT_FALSE(View->hasFocus());
  const QPointF At(30, 30);
  QMouseEvent Press(QEvent::MouseButtonPress, At, View->viewport()->mapToGlobal(At),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(View->viewport(), &Press);
  EXPECT_TRUE(View->hasFocus());
  EXPECT_EQ(View->focusPolicy(), Qt::StrongFocus);
}

} // namespace
