#include "tests/support/test_application.h"

#include <gtest/gtest.h>

namespace {

QApplication* Application = nullptr;

class TApplicationEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    delete Application;
    Application = nullptr;
  }
};

} // namespace

QApplication& TestApplication() {
  static int Argc = 1;
  static char Name[] = "tintwell_tests";
  static char* Argv[] = {Name, nullptr};
  // A test program that starts its own application (say, on a display of
  // its own) keeps it.
  if (auto* Own = qobject_cast<QApplication*>(QCoreApplication::instance()); Own && !Application) return *Own;
  if (!Application) {
    static const bool Registered = (::testing::AddGlobalTestEnvironment(new TApplicationEnvironment), true);
    (void)Registered;
    Application = new QApplication(Argc, Argv);
  }
  return *Application;
}
