// Painting read back from the screen: run backgrounds, the view's color,
// the gutter with and without numbers, type styles, characters and tabs,
// and which lines a paint touches.

#include <gtest/gtest.h>

#include <QPainter>
#include <QScreen>

#include "view_test_support.h"

namespace {

constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;
constexpr TColor Back = 0xE0FFE0;

class PaintTest : public ::testing::Test {
protected:
  void SetUp() override {
    View = MakeView(400, 200);
    View->SetColor(Back);
    Lh = View->LineHeight();
    Cw = View->CharWidth();
    ASSERT_GT(Lh, 0);
    ASSERT_GT(Cw, 0);
  }
  int LineTop(int Line) const { return View->Margins().Top + Line * Lh; }
  int TextLeft() const { return View->Margins().Left; }
  QImage Row(const QImage& Shot, int Line) const {
    return Shot.copy(TextLeft(), LineTop(Line), 30 * Cw, Lh);
  }
  std::unique_ptr<TSourceView> View;
  int Lh = 0;
  int Cw = 0;
};

TEST_F(PaintTest, RunBackgroundCoversOnlyItsCells) {
  Fill(*View, {{{"  ", clBlack, Red}, {"   ", clBlack, Blue}}, {}});
  const QImage Image = Shot(*View);
  const int Height = QFontMetrics(DrawnFont(*View)).height();
  for (int Y = LineTop(0); Y < LineTop(0) + Height; ++Y) {
    for (int X = TextLeft(); X < TextLeft() + 8 * Cw; ++X) {
      const int Cell = (X - TextLeft()) / Cw;
      const QRgb Expected = Cell < 2 ? Px(Red) : Cell < 5 ? Px(Blue) : Px(Back);
      ASSERT_EQ(Image.pixel(X, Y), Expected) << "at " << X << "," << Y;
    }
  }
  // The filler line and everything past the last line show the view's color.
  EXPECT_EQ(CountOther(Image, QRect(TextLeft(), LineTop(1), 300, 150 - LineTop(1)), Px(Back)), 0);
}

TEST_F(PaintTest, MarginsShowViewColor) {
  Fill(*View, {{{std::string(200, ' '), clBlack, Red}}});
  View->HScroll(SB_THUMBTRACK, 3 * Cw);
  const QImage Image = Shot(*View);
  const QRgb Bg = Px(Back);
  // Gutter (no numbers), top band and right band.
  EXPECT_EQ(CountOther(Image, QRect(0, 0, View->Margins().Left, Image.height()), Bg), 0);
  EXPECT_EQ(CountOther(Image, QRect(0, 0, Image.width(), View->Margins().Top), Bg), 0);
  EXPECT_EQ(CountOther(Image, QRect(Image.width() - 5, 0, 5, Image.height()), Bg), 0);
  // The text area right next to them is red.
  EXPECT_EQ(Image.pixel(View->Margins().Left, LineTop(0) + 1), Px(Red));
  EXPECT_EQ(Image.pixel(Image.width() - 6, LineTop(0) + 1), Px(Red));
}

TEST_F(PaintTest, LastPartialLineIsCutByBottomBand) {
  View->resize(400, HeightFor(*View, 3));
  FillNumbered(*View, 0);
  Fill(*View, std::vector<TTestLine>(10, TTestLine{{std::string(20, ' '), clBlack, Red}}));
  const QImage Image = Shot(*View);
  const int Bottom = Image.height() - View->Margins().Bottom;
  EXPECT_EQ(Image.pixel(TextLeft() + 1, Bottom - 1), Px(Red));
  EXPECT_EQ(CountOther(Image, QRect(0, Bottom, Image.width(), View->Margins().Bottom), Px(Back)), 0);
}

TEST_F(PaintTest, GutterWithNumbers) {
  View->SetShowLineNums(true);
  FillNumbered(*View, 3);
  const QImage Image = Shot(*View);
  const int G = View->Margins().Left;
  for (int Line = 0; Line < 3; ++Line) {
    SCOPED_TRACE(Line);
    for (int Y = LineTop(Line); Y < LineTop(Line) + Lh; ++Y) {
      ASSERT_EQ(Image.pixel(0, Y), Px(0xEEEEEE));
      ASSERT_EQ(Image.pixel(G - 11, Y), Px(0xEEEEEE));
      ASSERT_EQ(Image.pixel(G - 10, Y), Px(clWhite));
      ASSERT_EQ(Image.pixel(G - 9, Y), Px(0x808080));
      for (int X = G - 8; X < G; ++X) ASSERT_EQ(Image.pixel(X, Y), Px(Back));
    }
  }
  // The top band cuts the box off; below the last line there is no box.
  EXPECT_EQ(CountOther(Image, QRect(0, 0, G, View->Margins().Top), Px(Back)), 0);
  EXPECT_EQ(CountOther(Image, QRect(0, LineTop(3), G, 30), Px(Back)), 0);
}

// A dark desktop theme: light digits on the fixed light-gray box would be
// unreadable, so box, digits and bevel take the palette's colors.
TEST_F(PaintTest, GutterFollowsADarkPalette) {
  QPalette Dark = View->palette();
  Dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  Dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xE8));
  Dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  Dark.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
  View->setPalette(Dark);
  View->SetShowLineNums(true);
  FillNumbered(*View, 3);
  const QImage Image = Shot(*View);
  const int G = View->Margins().Left;
  const QRgb Box = qRgb(0x30, 0x30, 0x30);
  for (int Line = 0; Line < 3; ++Line) {
    SCOPED_TRACE(Line);
    for (int Y = LineTop(Line); Y < LineTop(Line) + Lh; ++Y) {
      ASSERT_EQ(Image.pixel(0, Y), Box);
      ASSERT_EQ(Image.pixel(G - 10, Y), qRgb(0x50, 0x50, 0x50));
      ASSERT_EQ(Image.pixel(G - 9, Y), qRgb(0x10, 0x10, 0x10));
      for (int X = G - 8; X < G; ++X) ASSERT_EQ(Image.pixel(X, Y), Px(Back));
    }
    // The digits are drawn in the palette's text color, and nothing of the
    // light gray of light themes is left.
    const QRect Digits(0, LineTop(Line), G - 10, Lh);
    int Light = 0;
    for (int Y = Digits.top(); Y <= Digits.bottom(); ++Y)
      for (int X = Digits.left(); X <= Digits.right(); ++X) {
        EXPECT_NE(Image.pixel(X, Y), Px(0xEEEEEE));
        if (qGray(Image.pixel(X, Y)) > 0xC0) ++Light;
      }
    EXPECT_GT(Light, 0);
  }
}

TEST_F(PaintTest, NumbersStartAtOneRightAligned) {
  View->SetShowLineNums(true);
  FillNumbered(*View, 12);
  const QImage Image = Shot(*View);
  const int G = View->Margins().Left;
  const QFont Font = DrawnFont(*View);
  const QFontMetrics Metrics(Font);
  for (const int Line : {0, 1, 9, 11}) {
    SCOPED_TRACE(Line);
    const QString Number = QString::number(Line + 1);
    // The box as it should look: light gray with the number ending 12
    // pixels left of the gutter's edge.
    QImage Expected(G - 10, Lh, QImage::Format_RGB32);
    Expected.fill(Px(0xEEEEEE));
    QPainter Painter(&Expected);
    Painter.setFont(Font);
    Painter.setPen(Qt::black);
    Painter.drawText(QPoint(G - 12 - Metrics.horizontalAdvance(Number), Metrics.ascent()), Number);
    Painter.end();
    EXPECT_TRUE(SameImage(Image.copy(0, LineTop(Line), G - 10, Lh), Expected));
  }
}

struct TGutterCase {
  const char* Name;
  int Lines;
  int Digits;
  friend void PrintTo(const TGutterCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class GutterWidthTest : public PaintTest, public ::testing::WithParamInterface<TGutterCase> {};

TEST_P(GutterWidthTest, DigitsOfLineCountPlusSixteen) {
  View->SetShowLineNums(true);
  FillNumbered(*View, GetParam().Lines);
  EXPECT_EQ(View->Margins().Left, GetParam().Digits * Cw + 16);
}

INSTANTIATE_TEST_SUITE_P(Cases, GutterWidthTest,
                         ::testing::Values(TGutterCase{"Empty", 0, 1}, TGutterCase{"Nine", 9, 1},
                                           TGutterCase{"Ten", 10, 2},
                                           TGutterCase{"NinetyNine", 99, 2},
                                           TGutterCase{"Thousand", 1000, 4}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PaintTest, GutterWidthFollowsSwitch) {
  FillNumbered(*View, 9);
  EXPECT_EQ(View->Margins().Left, 10); // never switched on
  View->SetShowLineNums(true);
  EXPECT_EQ(View->Margins().Left, Cw + 16);
  // More lines without UpdateGutterWidth leave the width; a second switch
  // on does not recompute it either.
  View->AddFmtBlock("x", clBlack, clWhite, false, false);
  View->EndLine();
  View->SetShowLineNums(true);
  EXPECT_EQ(View->Margins().Left, Cw + 16);
  View->UpdateGutterWidth();
  EXPECT_EQ(View->Margins().Left, 2 * Cw + 16);
  View->SetShowLineNums(false);
  EXPECT_EQ(View->Margins().Left, 15);
  View->UpdateGutterWidth();
  EXPECT_EQ(View->Margins().Left, 15);
  View->SetShowLineNums(true);
  EXPECT_EQ(View->Margins().Left, 2 * Cw + 16);
}

TEST_F(PaintTest, NumbersOffGutterIsPlainColor) {
  View->SetShowLineNums(true);
  View->SetShowLineNums(false);
  Fill(*View, {{{std::string(100, ' '), clBlack, Red}}});
  View->HScroll(SB_THUMBTRACK, 4 * Cw);
  const QImage Image = Shot(*View);
  EXPECT_EQ(CountOther(Image, QRect(0, 0, 15, Image.height()), Px(Back)), 0);
  EXPECT_EQ(Image.pixel(15, LineTop(0) + 1), Px(Red));
}

TEST_F(PaintTest, BoldThenPlainRun) {
  auto Plain = MakeView(400, 200);
  auto Bold = MakeView(400, 200);
  Plain->SetColor(Back);
  Bold->SetColor(Back);
  Fill(*View, {{{"MMMM", clBlack, clWhite, true}, {"WWWW", clBlack, clWhite, false}}});
  Fill(*Plain, {{{"MMMM", clBlack, clWhite, false}, {"WWWW", clBlack, clWhite, false}}});
  Fill(*Bold, {{{"MMMM", clBlack, clWhite, true}, {"WWWW", clBlack, clWhite, true}}});
  const QImage Mixed = Row(Shot(*View), 0);
  const QImage AllPlain = Row(Shot(*Plain), 0);
  const QImage AllBold = Row(Shot(*Bold), 0);
  const auto Left = [&](const QImage& I) { return I.copy(0, 0, 4 * Cw, Lh); };
  const auto Right = [&](const QImage& I) { return I.copy(4 * Cw, 0, 4 * Cw, Lh); };
  EXPECT_TRUE(SameImage(Left(Mixed), Left(AllBold)));
  EXPECT_FALSE(SameImage(Left(Mixed), Left(AllPlain)));
  EXPECT_TRUE(SameImage(Right(Mixed), Right(AllPlain)));
  EXPECT_FALSE(SameImage(Right(Mixed), Right(AllBold)));
}

// Pairs of lines that must look the same.
struct TSameCase {
  const char* Name;
  TTestLine A;
  TTestLine B;
  friend void PrintTo(const TSameCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SameLookTest : public PaintTest, public ::testing::WithParamInterface<TSameCase> {};

TEST_P(SameLookTest, LinesLookAlike) {
  auto Other = MakeView(400, 200);
  Other->SetColor(Back);
  Fill(*View, {GetParam().A});
  Fill(*Other, {GetParam().B});
  const QImage A = Row(Shot(*View), 0);
  EXPECT_TRUE(SameImage(A, Row(Shot(*Other), 0)));
  EXPECT_GT(CountOther(A, A.rect(), Px(Back)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameLookTest,
    ::testing::Values(
        TSameCase{"TabToNextStop", {{"a\tb"}}, {{"a       b"}}},
        TSameCase{"TabOnStop", {{"12345678\tb"}}, {{"12345678        b"}}},
        TSameCase{"TabAcrossRuns", {{"abc"}, {"\tx", 0x0000FF}}, {{"abc"}, {"     x", 0x0000FF}}},
        // A UTF-8 character added byte by byte is drawn whole, in the style
        // of the run where it starts.
        TSameCase{"SplitCharacter",
                  {{"caf"}, {"\xC3", Red, clWhite}, {"\xA9", Blue, 0x00FF00}, {"!"}},
                  {{"caf"}, {"\xC3\xA9", Red, clWhite}, {"!"}}},
        TSameCase{"SplitEuro",
                  {{"\xE2", Red}, {"\x82"}, {"\xAC", Blue}, {"x"}},
                  {{"\xE2\x82\xAC", Red}, {"x"}}},
        TSameCase{"EmptyRunsDrawNothing",
                  {{"ab"}, {"", clBlack, Red}, {"cd"}, {"", clBlack, Blue}},
                  {{"abcd"}}},
        TSameCase{"RunsJoinSeamlessly", {{"be"}, {"gin"}}, {{"begin"}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PaintTest, NonUtf8DocumentDrawsWindows1252) {
  auto Utf8 = MakeView(400, 200);
  Utf8->SetColor(Back);
  // 0xE9 alone is not UTF-8, so the whole document is read as Windows-1252:
  // e acute, and 0x80 the euro sign.
  Fill(*View, {{{"caf\xE9 \x80"}}, {{"\xC3\xA9"}}});
  Fill(*Utf8, {{{"caf\xC3\xA9 \xE2\x82\xAC"}}, {{"\xC3\x83\xC2\xA9"}}});
  ASSERT_FALSE(View->IsUtf8());
  ASSERT_TRUE(Utf8->IsUtf8());
  const QImage A = Shot(*View);
  const QImage B = Shot(*Utf8);
  EXPECT_TRUE(SameImage(Row(A, 0), Row(B, 0)));
  EXPECT_TRUE(SameImage(Row(A, 1), Row(B, 1)));
}

// Counts the lines painted.
class TCountingLines : public TSourceView {
public:
  std::vector<int> Painted;

protected:
  void PaintLine(int LineIndex, std::int64_t X, int Y) override {
    Painted.push_back(LineIndex);
    TSourceView::PaintLine(LineIndex, X, Y);
  }
};

TEST_F(PaintTest, OnlyExposedLinesArePainted) {
  TCountingLines Lines;
  Lines.setFrameShape(QFrame::NoFrame);
  Lines.resize(400, 300);
  Lines.show();
  FillNumbered(Lines, 100000);
  Lines.VScroll(SB_THUMBTRACK, 50000 >> Lines.VertShift());
  const int Top = Lines.TopLine();
  QApplication::processEvents();
  Lines.Painted.clear();

  const int Y = 100;
  Lines.viewport()->repaint(QRect(0, Y, 200, 2 * Lh));
  ASSERT_FALSE(Lines.Painted.empty());
  // The lines meeting the rectangle, plus at most one above and one below.
  const int FirstMet = Top + (Y - Lines.Margins().Top) / Lh;
  const int LastMet = Top + (Y + 2 * Lh - 1 - Lines.Margins().Top) / Lh;
  EXPECT_GE(Lines.Painted.front(), FirstMet - 1);
  EXPECT_LE(Lines.Painted.front(), FirstMet);
  EXPECT_GE(Lines.Painted.back(), LastMet);
  EXPECT_LE(Lines.Painted.back(), LastMet + 1);
  EXPECT_LE(Lines.Painted.size(), static_cast<std::size_t>(LastMet - FirstMet + 3));
  for (std::size_t I = 1; I < Lines.Painted.size(); ++I)
    EXPECT_EQ(Lines.Painted[I], Lines.Painted[I - 1] + 1);
}

TEST_F(PaintTest, CharacterAtPieceBoundaryDrawnWhole) {
  // A long run is drawn in pieces of a few hundred bytes; a character of
  // several bytes that straddles a boundary must still come out whole.
  // Blanks look the same in any text color; the red ones only keep the
  // other view's runs apart, so that its pieces fall elsewhere.
  auto Apart = MakeView(400, 200);
  Apart->SetColor(Back);
  const std::string Tail = "\xC3\xA9\xE2\x82\xAC" + std::string(300, 'b');
  for (const std::size_t Lead : {253u, 254u, 255u, 256u}) {
    SCOPED_TRACE(Lead);
    Fill(*View, {{{std::string(Lead, ' ') + Tail}}});
    Fill(*Apart, {{{std::string(Lead, ' '), Red}, {Tail}}});
    ASSERT_TRUE(View->IsUtf8());
    for (TSourceView* V : {View.get(), Apart.get()})
      V->HScroll(SB_THUMBTRACK, static_cast<int>(Lead - 3) * Cw);
    const QImage Image = Row(Shot(*View), 0);
    EXPECT_TRUE(SameImage(Image, Row(Shot(*Apart), 0)));
    EXPECT_GT(CountOther(Image, Image.rect(), Px(Back)), 0);
  }
}

TEST_F(PaintTest, FarEndOfLongRunShows) {
  // Scrolled to the end of a huge run, the screen shows the same as a short
  // line holding only what is in view. A text area of whole columns makes
  // the last offset a whole number of characters.
  const int Width = View->Margins().Left + View->Margins().Right + 50 * Cw;
  View->resize(Width, 200);
  auto Short = MakeView(Width, 200);
  Short->SetColor(Back);
  const std::string Long = std::string(100000, '-') + "tail";
  Fill(*View, {{{Long, Red, 0xCCFFFF}, {" end", Blue, Back}}});
  View->HScroll(SB_THUMBTRACK, 0x7FFF);
  ASSERT_EQ(View->HorzOffset(), (100008 - 50) * Cw);
  Fill(*Short, {{{Long.substr(100008 - 50), Red, 0xCCFFFF}, {" end", Blue, Back}}});
  EXPECT_TRUE(SameImage(Shot(*View), Shot(*Short)));
}

TEST_F(PaintTest, ScrolledViewShowsLaterLines) {
  auto Later = MakeView(400, 200);
  Later->SetColor(Back);
  std::vector<TTestLine> Doc;
  for (int Line = 0; Line < 50; ++Line) Doc.push_back({{"line " + std::to_string(Line)}});
  Fill(*View, Doc);
  Fill(*Later, std::vector<TTestLine>(Doc.begin() + 7, Doc.end()));
  View->VScroll(SB_THUMBTRACK, 7);
  EXPECT_TRUE(SameImage(Shot(*View), Shot(*Later)));
}

// What is on the screen after moving pixels and repainting only the strips
// they uncover must equal a full paint at the new position.
struct TMoveCase {
  const char* Name;
  bool Numbers;
  std::vector<std::pair<bool, int>> Moves; // vertical?, scroll code
  friend void PrintTo(const TMoveCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ScrolledPixelsTest : public PaintTest, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(ScrolledPixelsTest, MovedPixelsMatchFreshPaint) {
  const TMoveCase& Case = GetParam();
  std::vector<TTestLine> Doc;
  for (int Line = 0; Line < 60; ++Line)
    Doc.push_back({{"line " + std::to_string(Line) + " ", clBlack, clWhite},
                   {std::string(static_cast<std::size_t>(Line % 7 * 9 + 3), '#'), Red, 0xCCFFFF},
                   {" tail", Blue, Back}});
  View->SetShowLineNums(Case.Numbers);
  Fill(*View, Doc);
  QScreen* Screen = View->screen();
  const auto OnScreen = [&] {
    QApplication::processEvents();
    const QPoint Origin = View->viewport()->mapTo(View->window(), QPoint(0, 0));
    return Screen->grabWindow(View->window()->winId(), Origin.x(), Origin.y(),
                              View->viewport()->width(), View->viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  OnScreen();
  for (const auto& [Vertical, Code] : Case.Moves) {
    if (Vertical)
      View->VScroll(Code);
    else
      View->HScroll(Code);
  }
  const QImage Moved = OnScreen();
  const QImage Fresh = Shot(*View);
  ASSERT_FALSE(Moved.isNull());
  EXPECT_TRUE(SameImage(Moved, Fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScrolledPixelsTest,
    ::testing::Values(
        TMoveCase{"LineDown", false, {{true, SB_LINEDOWN}}},
        TMoveCase{"LineDownNumbers", true, {{true, SB_LINEDOWN}, {true, SB_LINEDOWN}}},
        TMoveCase{"PageDownThenUp", true, {{true, SB_PAGEDOWN}, {true, SB_LINEUP}}},
        TMoveCase{"Right", false, {{false, SB_LINERIGHT}, {false, SB_LINERIGHT}}},
        TMoveCase{"RightNumbers", true, {{false, SB_LINERIGHT}, {true, SB_LINEDOWN}}},
        TMoveCase{"PageRightAndBack", true, {{false, SB_PAGERIGHT}, {false, SB_LINELEFT}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
