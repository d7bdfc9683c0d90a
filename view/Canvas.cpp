/*
 * Draws text, filled rectangles and straight lines through a QPainter, with coordinates that name
 * the top of a text line rather than its baseline. AssignFont prepares one measured font per
 * bold/italic combination, and FStyle picks the one that measuring and drawing use. DrawText
 * remembers which style and colour the painter last received, so runs that share them skip setFont
 * and setPen; whatever changes the painter's font or pen elsewhere must reset FPainterStyle to -1.
 */
#include "view/Canvas.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "view/PlatformColors.h"

TCanvas::TCanvas() { AssignFont(QFont()); }

void TCanvas::AssignFont(const QFont& Font) {
  FontColor = clWindowText;
  // Bit 0 is bold and bit 1 italic, so bold italic is index 3 in FVariants. Set before the early
  // return, so assigning the same font again still undoes SetFontStyle.
  FStyle = (Font.bold() ? 1 : 0) | (Font.italic() ? 2 : 0);
  // The gutter assigns the same font once per line: measure only news.
  if (FAssigned && *FAssigned == Font) return;
  FAssigned = Font;
  for (int Style = 0; Style < static_cast<int>(FVariants.size()); ++Style) {
    QFont Variant(Font);
    // Hinted advances are whole pixels: a run's width is then its number of
    // characters times the advance of one, and the view's columns, scroll
    // range and run backgrounds stay on one grid.
    Variant.setHintingPreference(QFont::PreferFullHinting);
    Variant.setBold((Style & 1) != 0);
    Variant.setItalic((Style & 2) != 0);
    Variant.setUnderline(false);
    Variant.setStrikeOut(false);
    TVariant& Entry = FVariants[Style];
    Entry.Font = Variant;
    Entry.Metrics.emplace(Variant);
    // Printable ASCII all one width: then a width is a count times it.
    QString Ascii;
    for (char16_t Code = 0x20; Code < 0x7F; ++Code) Ascii.append(QChar(Code));
    const int One = Entry.Metrics->horizontalAdvance(QLatin1Char(' '));
    Entry.FixedAdvance =
        Entry.Metrics->horizontalAdvance(Ascii) == One * Ascii.size() ? One : 0;
    // An equal total can hide unequal widths that cancel out, so each character is checked too.
    for (char16_t Code = 0x21; Entry.FixedAdvance != 0 && Code < 0x7F; ++Code)
      if (Entry.Metrics->horizontalAdvance(QChar(Code)) != One) Entry.FixedAdvance = 0;
  }
  FPainterStyle = -1;
}

void TCanvas::SetFontStyle(bool Bold, bool Italic) { FStyle = (Bold ? 1 : 0) | (Italic ? 2 : 0); }

void TCanvas::FillRect(const TRect& Rect) {
  if (!FPainter || Rect.Width() <= 0 || Rect.Height() <= 0) return;
  FPainter->fillRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()),
                     ToQColor(BrushColor));
}

int TCanvas::TextWidth(const QString& Text) const {
  const TVariant& Current = FVariants[FStyle];
  if (Current.FixedAdvance != 0 &&
      std::all_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.unicode() >= 0x20 && C.unicode() < 0x7F; }))
    return Current.FixedAdvance * static_cast<int>(Text.size());
  return Current.Metrics->horizontalAdvance(Text);
}

void TCanvas::DrawText(int X, int Y, const QString& Text) {
  // A style of -1 matches no variant and so forces both font and pen to be set again.
  if (FPainterStyle != FStyle) {
    FPainter->setFont(Font());
    FPainterStyle = FStyle;
    FPainter->setPen(ToQColor(FontColor));
    FPainterColor = FontColor;
  } else if (FPainterColor != FontColor) {
    FPainter->setPen(ToQColor(FontColor));
    FPainterColor = FontColor;
  }
  // Qt draws from the baseline: with Y 100 and ascent 12 it is at 112.
  FPainter->drawText(QPoint(X, Y + Metrics().ascent()), Text);
}

void TCanvas::TextOut(int X, int Y, const QString& Text) {
  if (!FPainter || Text.isEmpty()) return;
  const int Width = TextWidth(Text);
  // Right-aligned text ends at X: X 100 and width 30 start it at 70.
  const int Left = FAlign == TTextAlign::taRight ? X - Width : X;
  FPainter->fillRect(QRect(Left, Y, Width, Metrics().height()), ToQColor(BrushColor));
  DrawText(Left, Y, Text);
}

void TCanvas::TextRect(const TRect& Rect, int X, int Y, const QString& Text) {
  if (!FPainter) return;
  // Filled before the test for empty text, so an empty cell still gets its background.
  FillRect(Rect);
  if (Text.isEmpty() || Rect.Width() <= 0 || Rect.Height() <= 0) return;
  const int Left = FAlign == TTextAlign::taRight ? X - TextWidth(Text) : X;
  FPainter->save();
  FPainter->setClipRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()),
                        Qt::IntersectClip);
  DrawText(Left, Y, Text);
  FPainter->restore();
  FPainterStyle = -1; // restore took back the font and pen

}

void TCanvas::MoveTo(int X, int Y) {
  FPenX = X;
  FPenY = Y;
}

void TCanvas::LineTo(int X, int Y) {
  const int X0 = FPenX;
  const int Y0 = FPenY;
  // The pen moves even when nothing is drawn.
  MoveTo(X, Y);
  if (!FPainter || (X0 == X && Y0 == Y)) return;
  const QColor Pen = ToQColor(PenColor);
  if (X0 == X) {
    // The start pixel is painted and the end pixel is not, in either direction: from 10 up to 5
    // fills rows 6 to 10.
    const int Top = Y > Y0 ? Y0 : Y + 1;
    FPainter->fillRect(QRect(X, Top, 1, std::abs(Y - Y0)), Pen);
  } else {
    const int Left = X > X0 ? X0 : X + 1;
    FPainter->fillRect(QRect(Left, Y, std::abs(X - X0), 1), Pen);
  }
}
