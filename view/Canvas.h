#pragma once
// A small drawing surface over QPainter offering what the line view paints
// with: a brush, a pen, a font with its color and style, opaque text, text
// clipped to a rectangle, text measuring and pen lines. Outside a paint
// (no painter attached) only measuring works; drawing calls do nothing.

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <array>
#include <optional>

#include "styles/TokenStyles.h"

class QPainter;

// A rectangle by its edges; Right and Bottom are exclusive, so the width is
// Right - Left.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Where the x of TextOut and TextRect sits on the text: its left or its
// right end. The y is always the top of the character cells.
enum class TTextAlign { taLeft, taRight };

class TCanvas {
public:
  TCanvas();

  // Binds the canvas to a painter for one paint; Detach unbinds it.
  void Attach(QPainter* Painter) {
    FPainter = Painter;
    FPainterStyle = -1;
  }
  void Detach() { FPainter = nullptr; }
  bool Attached() const { return FPainter != nullptr; }

  TColor BrushColor = clWhite;
  TColor PenColor = clBlack;
  TColor FontColor = clWindowText;

  // Font.Assign: the face and size of Font; color back to clWindowText and
  // the style to Font's own boldness and italics.
  void AssignFont(const QFont& Font);
  const QFont& Font() const { return *FVariants[FStyle].Font; }
  void SetFontStyle(bool Bold, bool Italic);
  const QFontMetrics& Metrics() const { return *FVariants[FStyle].Metrics; }

  void SetTextAlign(TTextAlign Align) { FAlign = Align; }
  TTextAlign TextAlign() const { return FAlign; }

  void FillRect(const TRect& Rect);
  // Draws Text with its cells (TextWidth wide, the font's height high)
  // filled with BrushColor first.
  void TextOut(int X, int Y, const QString& Text);
  // Fills Rect with BrushColor and draws Text at (X, Y), clipped to Rect.
  void TextRect(const TRect& Rect, int X, int Y, const QString& Text);
  int TextWidth(const QString& Text) const;
  // The advance of every printable ASCII character in the current font when
  // they all have one (a fixed-pitch face), else 0.
  int FixedAdvance() const { return FVariants[FStyle].FixedAdvance; }
  void MoveTo(int X, int Y);
  // Draws a one-pixel line in PenColor from the pen position to (X, Y),
  // leaving out (X, Y) itself, which becomes the new pen position. Lines
  // are across or down only (the gutter's rule, the boxes of marks): a
  // slanted one goes across at the end point's height.
  void LineTo(int X, int Y);

private:
  struct TVariant {
    std::optional<QFont> Font;
    std::optional<QFontMetrics> Metrics;
    // The advance of every character of a fixed-pitch face, or 0 when the
    // face is not fixed-pitch or its advances differ.
    int FixedAdvance = 0;
  };
  void DrawText(int X, int Y, const QString& Text);

  QPainter* FPainter = nullptr;
  std::optional<QFont> FAssigned;
  // Regular, bold, italic, bold italic, measured once per new font.
  std::array<TVariant, 4> FVariants;
  int FStyle = 0; // index into FVariants: bit 0 bold, bit 1 italic
  // The variant and pen color last given to the painter (setFont is costly).
  int FPainterStyle = -1;
  TColor FPainterColor = clBlack;
  TTextAlign FAlign = TTextAlign::taLeft;
  int FPenX = 0;
  int FPenY = 0;
};
