#pragma once
// Shared by the dialog tests: one QApplication for the whole test program,
// made on first use (other test files of app_tests may have made it first).

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

#include "view/PlatformColors.h"

inline void EnsureApplication() {
  if (QApplication::instance()) return;
  static int Argc = 1;
  static char Name[] = "app_tests";
  static char* Argv[] = {Name, nullptr};
  new QApplication(Argc, Argv);
  InstallSysColorResolver();
}

// Pixels of Image for which Test holds.
inline int CountPixels(const QImage& Image, const std::function<bool(QColor)>& Test) {
  int Count = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Test(Image.pixelColor(x, y))) ++Count;
  return Count;
}

inline QImage Snapshot(QWidget* Widget) { return Widget->grab().toImage(); }
