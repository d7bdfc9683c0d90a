// The viewer's own command line: what it prints and how it ends before a
// window is ever needed, and how it ends when there is no display at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

#ifdef TW_VIEWER

namespace {

// Runs the viewer with no way to reach a display of any kind.
TRunResult RunViewerWithoutDisplay(const std::vector<std::string>& Args) {
  TRunOptions Options;
  Options.Program = TW_VIEWER;
  Options.Unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};
  return RunExporter(Args, Options);
}

std::size_t LineCount(const std::string& Text) {
  return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n'));
}

TEST(ViewerCommandLine, VersionIsTheOneOfEveryProgram) {
  const TRunResult Viewer = RunViewerWithoutDisplay({"--version"});
  const TRunResult Exporter = RunExporter({"--version"});
  EXPECT_EQ(Viewer.Exit, 0);
  EXPECT_EQ(Viewer.Err, "");
  EXPECT_EQ(Viewer.Out, std::string("tintwell (Tintwell) ") + TW_VERSION + "\n");
  // Both name the same release after their own name.
  ASSERT_EQ(Exporter.Exit, 0);
  EXPECT_EQ(Exporter.Out.substr(Exporter.Out.find(' ')), Viewer.Out.substr(Viewer.Out.find(' ')));
}

struct THelpCase {
  const char* Name;
  std::vector<std::string> Args;
};

class ViewerHelp : public ::testing::TestWithParam<THelpCase> {};

TEST_P(ViewerHelp, PrintsUsageAndExitsWithoutADisplay) {
  const TRunResult Run = RunViewerWithoutDisplay(GetParam().Args);
  EXPECT_EQ(Run.Exit, 0);
  EXPECT_EQ(Run.Err, "");
  EXPECT_EQ(Run.Out.rfind("Usage: tintwell [FILE]...\n", 0), 0u) << Run.Out;
  EXPECT_NE(Run.Out.find("tintwell-export"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ViewerHelp,
    ::testing::Values(THelpCase{"Long", {"--help"}}, THelpCase{"Short", {"-h"}},
                      THelpCase{"AfterAFileName", {"Unit1.pas", "--help"}},
                      THelpCase{"BeforeVersion", {"--help", "--version"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TNoDisplayCase {
  const char* Name;
  std::vector<std::string> Args;
};

class ViewerWithoutDisplay : public ::testing::TestWithParam<TNoDisplayCase> {};

// A word that is no option (or one after "--"), and Qt's own options, are
// for the window, so the viewer needs its display and stops for the lack
// of one.
TEST_P(ViewerWithoutDisplay, SaysWhyInOneLineAndExitsWithOne) {
  const TRunResult Run = RunViewerWithoutDisplay(GetParam().Args);
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(LineCount(Run.Err), 1u) << Run.Err;
  EXPECT_EQ(Run.Err.rfind("tintwell: no display", 0), 0u) << Run.Err;
  EXPECT_NE(Run.Err.find("tintwell-export"), std::string::npos) << Run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ViewerWithoutDisplay,
    ::testing::Values(TNoDisplayCase{"NoArguments", {}},
                      TNoDisplayCase{"AFile", {"Unit1.pas"}},
                      TNoDisplayCase{"HelpAfterTheEndOfOptions", {"--", "--help"}},
                      TNoDisplayCase{"ADashWordAfterTheEndOfOptions", {"--", "-x.pas"}},
                      TNoDisplayCase{"ALoneDash", {"-"}},
                      TNoDisplayCase{"QtsOwnOptions", {"-style", "fusion", "-reverse", "Unit1.pas"}},
                      TNoDisplayCase{"QtsOwnOptionWithItsValue", {"-platformtheme=none", "Unit1.pas"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TUsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Unknown;
};

class ViewerUsage : public ::testing::TestWithParam<TUsageCase> {};

// An option the viewer does not know is not a file to open: the usage on
// standard error and status 2, before any display is looked for.
TEST_P(ViewerUsage, NamesTheOptionAndExitsWithTwo) {
  const TRunResult Run = RunViewerWithoutDisplay(GetParam().Args);
  EXPECT_EQ(Run.Exit, 2);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, std::string("tintwell: unknown option '") + GetParam().Unknown +
                         "'\nUsage: tintwell [FILE]...\nTry 'tintwell --help' for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, ViewerUsage,
    ::testing::Values(TUsageCase{"Long", {"--bogus"}, "--bogus"},
                      TUsageCase{"ShortDashWord", {"-x.pas"}, "-x.pas"},
                      TUsageCase{"AfterAFile", {"Unit1.pas", "--bogus=1"}, "--bogus=1"},
                      TUsageCase{"BeforeHelp", {"-q", "--help"}, "-q"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace

#endif
