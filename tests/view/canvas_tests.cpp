// The drawing surface over QPainter: measuring, opaque and clipped text,
// pen lines that leave out their end point.

#include <gtest/gtest.h>

#include <QPainter>

#include "view_test_support.h"
#include "view/Canvas.h"

namespace {

// Draws through a TCanvas into a small white image and checks the pixels, or compares measured
// widths with Qt's own font metrics. Paint lends the canvas a painter for one callback only, so a
// test sets its font beforehand, draws inside the callback and reads Image afterwards. Measuring
// works without a painter, which is why widths are taken outside Paint.
class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image = QImage(120, 40, QImage::Format_RGB32);
    Image.fill(Qt::white);
  }
  void Paint(const std::function<void(TCanvas&)>& Draw) {
    QPainter Painter(&Image);
    Canvas.Attach(&Painter);
    Draw(Canvas);
    // Painter is a local, so the canvas lets go of it before it is destroyed on return.
    Canvas.Detach();
  }
  QFont Mono() const {
    QFont Font(QStringLiteral("Courier New"));
    Font.setStyleHint(QFont::TypeWriter);
    Font.setFixedPitch(true);
    return Font;
  }
  // The canvas measures fonts, so the application comes first.
  bool AppReady = (TestApplication(), true);
  // Members are built in declaration order, so this has to stay below AppReady.
  TCanvas Canvas;
  QImage Image;
};

TEST_F(CanvasTest, TextWidthMatchesFontMetrics) {
  QFont Sans(QStringLiteral("Liberation Sans"));
  Sans.setPointSize(11);
  const std::vector<QString> Texts = {QString(), QStringLiteral("x"), QStringLiteral("begin end;"),
                                      QStringLiteral("iiii"), QStringLiteral("WWWW"),
                                      QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC")};
  for (const QFont& Font : {Mono(), Sans}) {
    Canvas.AssignFont(Font);
    for (const bool Bold : {false, true}) {
      Canvas.SetFontStyle(Bold, false);
      QFont Expected(Font);
      // Hinting can change advance widths, so the reference font must ask for the same hinting the
      // canvas measures with.
      Expected.setHintingPreference(QFont::PreferFullHinting);
      Expected.setBold(Bold);
      const QFontMetrics Metrics(Expected);
      for (const QString& Text : Texts) {
        SCOPED_TRACE(Font.family().toStdString() + " " + Text.toStdString());
        EXPECT_EQ(Canvas.TextWidth(Text), Metrics.horizontalAdvance(Text));
      }
    }
  }
  // A proportional face really has different widths.
  Canvas.SetFontStyle(false, false);
  // The loop assigned Sans last, so the canvas still holds the proportional face here.
  EXPECT_NE(Canvas.TextWidth(QStringLiteral("iiii")), Canvas.TextWidth(QStringLiteral("WWWW")));
}

TEST_F(CanvasTest, LineToLeavesOutEndPoint) {
  Paint([](TCanvas& C) {
    C.PenColor = 0x0000FF;
    C.MoveTo(2, 2);
    C.LineTo(2, 6);  // down
    C.LineTo(8, 6);  // right
    C.LineTo(8, 3);  // up
    C.LineTo(4, 3);  // left
  });
  const QRgb Red = Px(0x0000FF);
  for (int Y = 2; Y <= 5; ++Y) EXPECT_EQ(Image.pixel(2, Y), Red) << Y;
  for (int X = 2; X <= 7; ++X) EXPECT_EQ(Image.pixel(X, 6), Red) << X;
  // The corner (8, 6) belongs to this line, which starts there; (8, 3) is left to the next one.
  for (int Y = 4; Y <= 6; ++Y) EXPECT_EQ(Image.pixel(8, Y), Red) << Y;
  for (int X = 5; X <= 8; ++X) EXPECT_EQ(Image.pixel(X, 3), Red) << X;
  EXPECT_EQ(Image.pixel(4, 3), qRgb(255, 255, 255));  // the last end point
  EXPECT_EQ(Image.pixel(2, 7), qRgb(255, 255, 255));
  // The four runs share no pixel, so a total of 17 also proves that nothing else was painted.
  EXPECT_EQ(CountOther(Image, Image.rect(), qRgb(255, 255, 255)), 4 + 6 + 3 + 4);
}

TEST_F(CanvasTest, TextOutFillsItsCells) {
  Canvas.AssignFont(Mono());
  // Spaces leave no ink, so every pixel of the two cells must show the brush color.
  const int Width = Canvas.TextWidth(QStringLiteral("  "));
  const int Height = Canvas.Metrics().height();
  for (const TTextAlign Align : {TTextAlign::taLeft, TTextAlign::taRight}) {
    SCOPED_TRACE(Align == TTextAlign::taLeft ? "left" : "right");
    Image.fill(Qt::white);
    Paint([&](TCanvas& C) {
      C.BrushColor = 0xFF0000;
      C.SetTextAlign(Align);
      C.TextOut(50, 10, QStringLiteral("  "));
    });
    // Right-aligned text ends just before x = 50, covering 50 - Width to 49.
    const int Left = Align == TTextAlign::taLeft ? 50 : 50 - Width;
    EXPECT_EQ(CountOther(Image, Image.rect(), qRgb(255, 255, 255)), Width * Height);
    EXPECT_EQ(Image.pixel(Left, 10), Px(0xFF0000));
    EXPECT_EQ(Image.pixel(Left + Width - 1, 10 + Height - 1), Px(0xFF0000));
  }
}

TEST_F(CanvasTest, TextRectFillsAndClips) {
  Canvas.AssignFont(Mono());
  Paint([](TCanvas& C) {
    C.BrushColor = 0xEEEEEE;
    C.FontColor = clBlack;
    C.TextRect({10, 5, 30, 25}, 12, 5, QStringLiteral("WWWWWWWWWWWW"));
  });
  // Right and bottom are exclusive: 10 to 30 and 5 to 25 give 20 by 20 pixels.
  const QRect Inside(10, 5, 20, 20);
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (!Inside.contains(X, Y)) {
        ASSERT_EQ(Image.pixel(X, Y), qRgb(255, 255, 255)) << X << "," << Y;
      }
  // The text starts at x = 12, so this corner shows the fill alone.
  EXPECT_EQ(Image.pixel(10, 5), Px(0xEEEEEE));
  EXPECT_GT(CountOther(Image, Inside, Px(0xEEEEEE)), 0); // the text itself
}

TEST_F(CanvasTest, DrawingWithoutPainterDoesNothing) {
  Canvas.AssignFont(Mono());
  Canvas.FillRect({0, 0, 10, 10});
  Canvas.TextOut(0, 0, QStringLiteral("x"));
  Canvas.TextRect({0, 0, 10, 10}, 0, 0, QStringLiteral("x"));
  Canvas.LineTo(5, 5);
  EXPECT_FALSE(Canvas.Attached());
  EXPECT_GT(Canvas.TextWidth(QStringLiteral("x")), 0);
}

} // namespace
