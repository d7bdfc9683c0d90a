#pragma once
// The application of app_tests as the program's main sets it up: the one
// test application, with the system colors taken from its palette.

#include "tests/support/test_application.h"
#include "view/PlatformColors.h"

inline void EnsureApplication() {
  TestApplication();
  InstallSysColorResolver();
}
