#pragma once
// Shared set-up for the headless view tests: one QApplication for the whole
// program, and helpers to build views and read back their pixels.

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_application.h"
#include "view/SourceView.h"

// A run as a test adds it.
struct TTestRun {
  std::string Text;
  TColor Fg = clBlack;
  TColor Bk = clWhite;
  bool Bold = false;
  bool Italic = false;
};
using TTestLine = std::vector<TTestRun>;

// A shown view whose client area (viewport) is Width x Height: no frame,
// and the bars, which keep their values, are not shown unless asked for.
inline std::unique_ptr<TSourceView> MakeView(int Width = 400, int Height = 300,
                                             bool ShowBars = false) {
  TestApplication();
  auto View = std::make_unique<TSourceView>();
  View->setFrameShape(QFrame::NoFrame);
  if (!ShowBars) {
    View->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  View->resize(Width, Height);
  View->show();
  QApplication::processEvents();
  return View;
}

// Client height that holds exactly Lines whole lines between the margins.
inline int HeightFor(const TSourceView& View, int Lines) {
  return View.Margins().Top + View.Margins().Bottom + Lines * View.LineHeight() +
         View.LineHeight() / 2;
}

inline void Fill(TSourceView& View, const std::vector<TTestLine>& Lines) {
  View.Clear();
  for (const TTestLine& Line : Lines) {
    for (const TTestRun& Run : Line) View.AddFmtBlock(Run.Text, Run.Fg, Run.Bk, Run.Bold, Run.Italic);
    View.EndLine();
  }
  View.ResetView();
  View.UpdateGutterWidth();
}

// N lines of one plain run each ("line 0", "line 1", ...).
inline void FillNumbered(TSourceView& View, int N) {
  View.Clear();
  for (int Line = 0; Line < N; ++Line) {
    View.AddFmtBlock("line " + std::to_string(Line), clBlack, clWhite, false, false);
    View.EndLine();
  }
  View.ResetView();
  View.UpdateGutterWidth();
}

// The viewport as the user sees it.
inline QImage Shot(TSourceView& View) {
  QApplication::processEvents();
  return View.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// $BBGGRR to the 0xFFRRGGBB of a QImage pixel.
inline QRgb Px(TColor Color) {
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// The run font the view draws with, for reference pictures.
inline QFont DrawnFont(const TSourceView& View, bool Bold = false) {
  QFont Font(View.font());
  Font.setHintingPreference(QFont::PreferFullHinting);
  Font.setBold(Bold);
  return Font;
}

inline bool SameImage(const QImage& A, const QImage& B) {
  return A.size() == B.size() && A.convertToFormat(QImage::Format_RGB32) ==
                                     B.convertToFormat(QImage::Format_RGB32);
}

// Pixels of Image inside Rect that are not Background.
inline int CountOther(const QImage& Image, const QRect& Rect, QRgb Background) {
  int Count = 0;
  for (int Y = Rect.top(); Y <= Rect.bottom(); ++Y)
    for (int X = Rect.left(); X <= Rect.right(); ++X)
      if (Image.pixel(X, Y) != Background) ++Count;
  return Count;
}
