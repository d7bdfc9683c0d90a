// The exporter's files: settings that are not plain files, read once;
// output names of every length; links in shared folders.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/cli/CliTestSupport.h"
#include "tests/support/OpenCounter.h"

namespace fs = std::filesystem;

namespace {

// A FIFO must not hold the export up: nobody may ever write to it.
TEST(ExporterFiles, ASettingsFifoIsRefusedAtOnce) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const fs::path Fifo = Dir / "settings.ini";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);

  const TRunResult Given = RunExporter({"--settings", Fifo.string(), Source.string()});
  EXPECT_EQ(Given.Exit, 2);
  EXPECT_EQ(Given.Err.substr(0, Given.Err.find('\n')),
            "tintwell-export: cannot read settings file " + Fifo.string() + ": Not a regular file");

  // As the viewer's settings file it is passed over: the built-in colors.
  TRunOptions Viewer;
  Viewer.Env["TINTWELL_SETTINGS"] = Fifo.string();
  const TRunResult Shared = RunExporter({Source.string()}, Viewer);
  EXPECT_EQ(Shared.Exit, 0) << Shared.Err;
  EXPECT_EQ(Shared.Out, ExpectedHtml(Source, "Unit1.pas", DefaultStyles()));
}

// Every style key comes from one reading of the file, however it is named.
TEST(ExporterFiles, TheSettingsFileIsOpenedOnce) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const auto Other = Dir.Write("Unit2.pas", SampleSource);
  const auto Ini = Dir.Write("tintwell.ini", "[Colors]\nComFg=#123456\n[Styles]\ncomBold=0\n");
  TRunOptions Viewer;
  Viewer.Env["TINTWELL_SETTINGS"] = Ini.string();
  const struct {
    const char* Name;
    std::vector<std::string> Args;
    TRunOptions Options;
    fs::path Page; // empty: standard output
  } Cases[] = {{"--settings", {"--settings", Ini.string(), Source.string()}, {}, {}},
               {"the viewer's file", {Source.string()}, Viewer, {}},
               {"a batch", {"-d", (Dir / "out").string(), "-j", "2", Source.string(), Other.string()}, Viewer,
                Dir / "out/Unit2.html"}};
  for (const auto& Case : Cases) {
    TOpenCounter Counter(Ini.string());
    const TRunResult Run = RunExporter(Case.Args, Case.Options);
    EXPECT_EQ(Run.Exit, 0) << Case.Name << ": " << Run.Err;
    const std::string Page = Case.Page.empty() ? Run.Out : ReadBytes(Case.Page);
    EXPECT_NE(Page.find(".comment {color: #123456;"), std::string::npos) << Case.Name;
    EXPECT_EQ(Counter.Opens(), 1) << Case.Name;
  }
}

// The output's name may be as long as the folder allows: whatever the
// exporter writes on the way must not be longer.
TEST(ExporterFiles, WritesOutputNamesOfEveryLength) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const long NameMax = ::pathconf(Dir.Path().c_str(), _PC_NAME_MAX);
  for (const long Length : {240L, 244L, 250L, NameMax}) {
    const fs::path Output = Dir / (std::string(static_cast<std::size_t>(Length) - 5, 'o') + ".html");
    for (int Pass = 0; Pass < 2; ++Pass) { // new, then replacing it
      const TRunResult Run = RunExporter({"-o", Output.string(), Source.string()});
      EXPECT_EQ(Run.Exit, 0) << Length << ": " << Run.Err;
      EXPECT_EQ(ReadBytes(Output), ExpectedHtml(Source, "Unit1.pas", DefaultStyles())) << Length;
    }
    fs::remove(Output);
  }
  EXPECT_EQ(FilesBelow(Dir.Path()), (std::vector<std::string>{"Unit1.pas"}));
}

// In a sticky folder that everyone may write to, someone else's link could
// point at any file of ours; the exporter does not follow it, as the
// kernel would not for opening it.
TEST(ExporterFiles, DoesNotFollowAStrangersLinkInASharedFolder) {
  TTempFolder Dir;
  const auto Source = Dir.Write("Unit1.pas", SampleSource);
  const auto Victim = Dir.Write("private/notes.txt", "mine");
  const fs::path Shared = Dir / "shared";
  fs::create_directories(Shared);
  fs::permissions(Shared, fs::perms(01777));
  const fs::path Link = Shared / "Unit1.html";
  fs::create_symlink(Victim, Link);
  if (::lchown(Link.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)) != 0)
    GTEST_SKIP() << "cannot give a link to another owner here (needs root)";

  const TRunResult Run = RunExporter({"-o", Link.string(), Source.string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Err, "tintwell-export: " + Link.string() + ": Permission denied\n");
  EXPECT_EQ(ReadBytes(Victim), "mine");
  EXPECT_TRUE(fs::is_symlink(Link));

  // Our own link there is followed like any other.
  ASSERT_EQ(::lchown(Link.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
  const TRunResult Own = RunExporter({"-o", Link.string(), Source.string()});
  EXPECT_EQ(Own.Exit, 0) << Own.Err;
  EXPECT_EQ(ReadBytes(Victim), ExpectedHtml(Source, "Unit1.pas", DefaultStyles()));
}

} // namespace
