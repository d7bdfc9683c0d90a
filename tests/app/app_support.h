#pragma once
// The one QApplication of app_tests, made by whichever test needs it first.

#include <QApplication>

#include "view/PlatformColors.h"

inline void EnsureApplication() {
  if (QApplication::instance()) return;
  static int Argc = 1;
  static char Name[] = "app_tests";
  static char* Argv[] = {Name, nullptr};
  new QApplication(Argc, Argv);
  InstallSysColorResolver();
}
