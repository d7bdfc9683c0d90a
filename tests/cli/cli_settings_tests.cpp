// The colors a user saved in the viewer's settings file reach the exports.

#include <gtest/gtest.h>

#include <string>

#include "styles/ColorSchemes.h"
#include "styles/IniFile.h"
#include "styles/Settings.h"
#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

// Comments in #123456 on lavender, not bold but italic; strings exactly in
// the default style, which drops their class and spans from the page.
const char* const UserSettings =
    "[Colors]\n"
    "ComFg=#123456\n"
    "ComBk=#E6E6FA\n"
    "StrFg=#000000\n"
    "StrBk=#FFFFFF\n"
    "[Styles]\n"
    "comBold=0\n"
    "comItal=1\n"
    "strBold=0\n";

TStyleTable StylesOf(const fs::path& Ini) {
  TStyleTable Styles = DefaultStyles();
  LoadStyleSettings(TIniFile(Ini.string()).Load(), Styles);
  return Styles;
}

TEST(SettingsFile, ColorsReachHtmlAndRtf) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const auto Ini = Dir.Write("my.ini", UserSettings);
  const TStyleTable Styles = StylesOf(Ini);

  const TRunResult Html = RunExporter({"--settings", Ini.string(), Source.string()});
  EXPECT_EQ(Html.Exit, 0) << Html.Err;
  EXPECT_EQ(Html.Out, ExpectedHtml(Source, "Unit1.pas", Styles));
  EXPECT_NE(Html.Out.find("    .comment {color: #123456; background: #E6E6FA; font-style: italic;}\r\n"),
            std::string::npos);
  EXPECT_EQ(Html.Out.find(".string"), std::string::npos);

  const TRunResult Rtf = RunExporter({"-f", "rtf", "--settings", Ini.string(), Source.string()});
  EXPECT_EQ(Rtf.Exit, 0) << Rtf.Err;
  EXPECT_EQ(Rtf.Out, ExpectedRtf(Source, Styles));
  EXPECT_NE(Rtf.Out.find(";\\red18\\green52\\blue86;"), std::string::npos);
}

// The site's one style sheet carries the colors, and its pages write
// strings bare, as the single page does, once their style is the default's.
TEST(SettingsFile, ColorsReachTheSiteStyleSheet) {
  TTempFolder Dir;
  Dir.Write("src/Unit1.pas", SampleSource);
  const auto Ini = Dir.Write("my.ini", UserSettings);
  const TRunResult Run = RunExporter({"--settings", Ini.string(), "--site", (Dir / "www").string(), (Dir / "src").string()});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  const std::string Css = ReadBytes(Dir / "www/style.css");
  EXPECT_NE(Css.find("pre.default i {color: #123456; background: #E6E6FA; font-style: italic;}\r\n"), std::string::npos)
      << Css;
  EXPECT_EQ(Css.find("pre.default q {"), std::string::npos) << Css;
  const std::string Page = ReadBytes(Dir / "www/Unit1.pas.html");
  EXPECT_NE(Page.find("<i>"), std::string::npos);
  EXPECT_EQ(Page.find("<q>"), std::string::npos);
}

// A scheme gives the same page as the viewer's settings file after the
// scheme was chosen there, whatever that file holds otherwise.
TEST(SettingsFile, SchemeGivesThePageOfTheViewerAfterChoosingIt) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const auto Viewer = Dir.Write("viewer.ini", UserSettings);
  for (const TColorScheme& Scheme : ColorSchemes()) {
    SCOPED_TRACE(std::string(Scheme.Key));
    const auto Chosen = Dir / (std::string(Scheme.Key) + ".ini");
    {
      TIniFile Ini(Chosen.string(), true);
      SaveColorSettings(Ini, Scheme.Styles);
    }
    TRunOptions WithViewerFile;
    WithViewerFile.Env["TINTWELL_SETTINGS"] = Viewer.string();
    for (const char* Format : {"html", "rtf"}) {
      const TRunResult ByScheme =
          RunExporter({"-f", Format, "--scheme", std::string(Scheme.Key), Source.string()}, WithViewerFile);
      const TRunResult ByFile = RunExporter({"-f", Format, "--settings", Chosen.string(), Source.string()});
      EXPECT_EQ(ByScheme.Exit, 0) << ByScheme.Err;
      EXPECT_EQ(ByScheme.Out, ByFile.Out) << Format;
    }
  }
  const TRunResult Dark = RunExporter({"--scheme=dark", Source.string()});
  EXPECT_NE(Dark.Out.find("background: #1E1E1E"), std::string::npos) << Dark.Out.substr(0, 600);
}

TEST(SettingsFile, TheViewersFileIsUsedWithoutTheOption) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const auto Ini = Dir.Write("config/tintwell/tintwell.ini", UserSettings);
  const std::string Custom = ExpectedHtml(Source, "Unit1.pas", StylesOf(Ini));

  TRunOptions ByVariable;
  ByVariable.Env["TINTWELL_SETTINGS"] = Ini.string();
  EXPECT_EQ(RunExporter({Source.string()}, ByVariable).Out, Custom);

  // --settings wins over the variable.
  const auto Plain = Dir.Write("plain.ini", "[Colors]\n");
  EXPECT_EQ(RunExporter({"--settings", Plain.string(), Source.string()}, ByVariable).Out,
            ExpectedHtml(Source, "Unit1.pas", DefaultStyles()));

  // The settings file of the viewer installed beside the exporter.
  fs::create_directories(Dir / "bin");
  fs::copy_file(TW_EXPORTER, Dir / "bin/tintwell-export");
  fs::copy_file(Ini, Dir / "bin/tintwell.ini");
  TRunOptions Installed;
  Installed.Unset = {"TINTWELL_SETTINGS"};
  Installed.Program = (Dir / "bin/tintwell-export").string();
  const TRunResult Beside = RunExporter({Source.string()}, Installed);
  EXPECT_EQ(Beside.Exit, 0) << Beside.Err;
  EXPECT_EQ(Beside.Out, Custom);

  // Without a settings file anywhere: the built-in colors.
  const TRunResult None = RunExporter({Source.string()});
  EXPECT_EQ(None.Exit, 0);
  EXPECT_EQ(None.Out, ExpectedHtml(Source, "Unit1.pas", DefaultStyles()));
  EXPECT_NE(None.Out, Custom);
}

} // namespace
