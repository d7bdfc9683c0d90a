#pragma once
// Shared by the dialog tests: one QApplication for the whole test program,
// made on first use (other test files of app_tests may have made it first).

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

#include "styles/TokenStyles.h"
#include "tests/app/app_support.h"
#include "view/PlatformColors.h"


// Pixels of Image for which Test holds.
inline int CountPixels(const QImage& Image, const std::function<bool(QColor)>& Test) {
  int Count = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Test(Image.pixelColor(x, y))) ++Count;
  return Count;
}

inline QImage Snapshot(QWidget* Widget) { return Widget->grab().toImage(); }

// Every field of all eight styles.
inline bool SameStyles(const TStyleTable& A, const TStyleTable& B) {
  for (int i = 0; i < StyleCount; ++i)
    if (A[i].BkColor != B[i].BkColor || A[i].FgColor != B[i].FgColor || A[i].Bold != B[i].Bold ||
        A[i].Italic != B[i].Italic)
      return false;
  return true;
}
