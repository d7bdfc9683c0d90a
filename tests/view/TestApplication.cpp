// Deletes the tests' QApplication once every test has run.

#include <gtest/gtest.h>

#include "ViewTestSupport.h"

namespace {

class TApplicationEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    delete TestAppSlot();
    TestAppSlot() = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

} // namespace
