// The exporter's files: settings that are not plain files, read once;
// output names of every length; links in shared folders.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <ostream>
#include <vector>
#include <string>
#include <thread>

#include "files/AddressSanitizer.h"
#include "tests/cli/cli_test_support.h"
#include "tests/support/open_counter.h"
#include "tests/support/other_process.h"

namespace fs = std::filesystem;

namespace {

// Starts the exporter with Args, its output thrown away.
pid_t StartExporter(std::vector<std::string> Args) {
  const pid_t Child = ::fork();
  if (Child == 0) {
    ::setenv("TINTWELL_SETTINGS", "/nonexistent-tintwell-test/none.ini", 1);
    const int Null = ::open("/dev/null", O_WRONLY);
    ::dup2(Null, STDOUT_FILENO);
    ::dup2(Null, STDERR_FILENO);
    std::vector<char*> Argv;
    for (std::string& Arg : Args) Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  return Child;
}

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

// A device that never ends is read up to the stated limit, not until the
// memory runs out.
TEST(ExporterFiles, AnEndlessInputStopsAtTheLimit) {
  const TRunResult Run = RunExporter({"/dev/zero"});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Out, "");
  EXPECT_EQ(Run.Err, "tintwell-export: /dev/zero: Larger than 256 MiB, the most that is read from one file\n");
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

namespace {

struct TKillCase {
  const char* Name;
  int Signal;
};

void PrintTo(const TKillCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ExporterKilled : public testing::TestWithParam<TKillCase> {};

// A batch stopped while it writes leaves whole outputs and nothing else:
// no temporary file of a half-written one, whatever signal stopped it.
TEST_P(ExporterKilled, LeavesOnlyWholeOutputs) {
  TTempFolder Dir;
  std::string Unit;
  while (Unit.size() < 300000) Unit += SampleSource;
  std::vector<std::string> Args = {TW_EXPORTER, "-q", "-j", "2", "-d", (Dir / "out").string()};
  for (int I = 0; I < 60; ++I) Args.push_back(Dir.Write("src/U" + std::to_string(I) + ".pas", Unit).string());
  const std::string Expected = ExpectedHtml(Dir / "src/U0.pas", "U0.pas", DefaultStyles());

  const pid_t Child = StartExporter(Args);
  ASSERT_GE(Child, 0);
  // Stop it once it has written something, while it is still writing.
  for (int Wait = 0; Wait < 2000 && !fs::exists(Dir / "out/U1.html"); ++Wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(Child, GetParam().Signal);
  int Status = 0;
  ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFSIGNALED(Status)) << "the batch ended before the signal; make it larger";

  std::size_t Whole = 0;
  for (const auto& Entry : fs::directory_iterator(Dir / "out")) {
    const std::string Name = Entry.path().filename().string();
    ASSERT_TRUE(Name.starts_with("U") && Name.ends_with(".html")) << "left behind: " << Name;
    // Every source is the same text, so every page but its title is the same.
    std::string Page = ReadBytes(Entry.path());
    const std::string Title = Name.substr(0, Name.size() - 5) + ".pas";
    const std::size_t At = Page.find("<title>" + Title + "</title>");
    ASSERT_NE(At, std::string::npos) << Name;
    Page.replace(At + 7, Title.size(), "U0.pas");
    EXPECT_TRUE(Page == Expected) << Name << " is not whole";
    ++Whole;
  }
  EXPECT_GT(Whole, 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExporterKilled,
                         testing::Values(TKillCase{"Interrupt", SIGINT}, TKillCase{"Terminate", SIGTERM},
                                         TKillCase{"Kill", SIGKILL}),
                         [](const testing::TestParamInfo<TKillCase>& Info) { return Info.param.Name; });

} // namespace

namespace {

struct TStopCase {
  const char* Name;
  bool Site;   // --site, else -d
  int Signal;
};

void PrintTo(const TStopCase& Case, std::ostream* Out) { *Out << Case.Name; }

std::vector<std::string> TemporariesBelow(const fs::path& Root) {
  std::vector<std::string> Found;
  for (const auto& Entry : fs::recursive_directory_iterator(Root))
    if (Entry.path().filename().string().starts_with(".tw-")) Found.push_back(Entry.path().string());
  return Found;
}

class ExporterStopped : public testing::TestWithParam<TStopCase> {};

// Eight threads replace the pages of a tree when the signal comes, at a
// point that differs from run to run: whichever thread it reaches, while
// others are naming their files, no temporary stays behind.
TEST_P(ExporterStopped, AtAnyMomentOfAParallelRewriteLeavesNoTemporary) {
  TTempFolder Dir;
  std::string Unit;
  while (Unit.size() < 20000) Unit += SampleSource;
  for (int Folder = 0; Folder < 12; ++Folder)
    for (int File = 0; File < 25; ++File)
      Dir.Write("src/f" + std::to_string(Folder) + "/U" + std::to_string(File) + ".pas", Unit);
  const fs::path Out = Dir / "out";
  std::vector<std::string> Args = {TW_EXPORTER, "-q", "-j", "8"};
  if (GetParam().Site) Args.insert(Args.end(), {"--site", Out.string()});
  else Args.insert(Args.end(), {"-d", Out.string()});
  Args.push_back((Dir / "src").string());

  // A first run makes every output, so that the runs stopped replace them;
  // its length spreads the moments of the signal over a whole run.
  const auto Start = std::chrono::steady_clock::now();
  int Status = 0;
  ASSERT_EQ(::waitpid(StartExporter(Args), &Status, 0) > 0 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0, true);
  const auto Whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start);

  std::mt19937 Random(12345);
  int Stopped = 0;
  constexpr int Runs = 24;
  for (int Run = 0; Run < Runs; ++Run) {
    const pid_t Child = StartExporter(Args);
    // Within the first four fifths: a run may take less than the first did.
    std::this_thread::sleep_for(std::chrono::microseconds(Random() % (Whole.count() * 4 / 5 + 1)));
    ::kill(Child, GetParam().Signal);
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    Stopped += WIFSIGNALED(Status) && WTERMSIG(Status) == GetParam().Signal;
    ASSERT_EQ(TemporariesBelow(Out), std::vector<std::string>{}) << "run " << Run;
  }
  // Enough runs must have been stopped part way for the test to mean
  // anything, on a machine as busy as it may be.
  EXPECT_GE(Stopped, Runs / 4);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExporterStopped,
                         testing::Values(TStopCase{"BatchTerminated", false, SIGTERM},
                                         TStopCase{"BatchInterrupted", false, SIGINT},
                                         TStopCase{"SiteTerminated", true, SIGTERM},
                                         TStopCase{"SiteInterrupted", true, SIGINT}),
                         [](const testing::TestParamInfo<TStopCase>& Info) { return Info.param.Name; });

} // namespace

namespace {

// What a kill -9 leaves, the temporary of a replacement cut short, is
// removed by the next run that writes beside it; a running program's
// temporary, an unknown one and those in other folders stay.
TEST(ExporterFiles, RemovesTheTemporariesOfEndedRunsBesideItsOutputs) {
  TTempFolder Dir;
  const auto Source = Dir.Write("src/a.pas", "unit a;");
  const TOtherProcessName Ended(false), Running(true);
  const fs::path Out = Dir / "out";
  Dir.Write("out/" + Ended.Name(), "cut short");
  Dir.Write("out/" + Running.Name(), "being written");
  Dir.Write("out/.tw-0a1b2c3d", "of unknown owner");
  Dir.Write("elsewhere/" + Ended.Name(), "not beside an output");

  const TRunResult Run = RunExporter({"-d", Out.string(), Source.string()});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  std::vector<std::string> Expected = {".tw-0a1b2c3d", Running.Name(), "a.html"};
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Dir.Names("out"), Expected);
  EXPECT_EQ(Dir.Names("elsewhere"), std::vector<std::string>{Ended.Name()});
}

} // namespace

namespace {

struct TLimitCase {
  const char* Name;
  const char* Mode; // "-o", "-d" or "--site"
};

void PrintTo(const TLimitCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ExporterUnderAMemoryLimit : public testing::TestWithParam<TLimitCase> {};

// Under a limit on its address space (ulimit -v), -j 8 takes the threads
// that fit and runs again alone what ran out of memory beside others: it
// succeeds wherever -j 1 does, with the same bytes, and below that both say
// that memory ran out, naming the input rather than the output.
TEST_P(ExporterUnderAMemoryLimit, EightJobsSucceedWhereOneDoes) {
  if (BuiltWithAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under a limit on the address space";
  TTempFolder Dir;
  const std::string Mode = GetParam().Mode;
  std::string Unit;
  // One file large enough to be written in pieces, or a tree of many.
  const std::size_t Size = Mode == "-o" ? 6000000 : 120000;
  while (Unit.size() < Size) Unit += SampleSource;
  const int Files = Mode == "-o" ? 1 : 40;
  for (int I = 0; I < Files; ++I) Dir.Write("src/f" + std::to_string(I % 4) + "/U" + std::to_string(I) + ".pas", Unit);
  const std::string Input = Mode == "-o" ? (Dir / "src/f0/U0.pas").string() : (Dir / "src").string();
  const auto Run = [&](const std::string& Jobs, const std::string& Out, std::optional<long> Limit) {
    TRunOptions Options;
    Options.AddressSpaceLimit = Limit;
    // The same last name for every run: a site's pages show it.
    fs::create_directories(Dir / Out);
    return RunExporter({"-q", "-j", Jobs, Mode, (Dir / Out / "out").string(), Input}, Options);
  };
  const auto Written = [&](const std::string& Out) {
    const fs::path Root = Dir / Out / "out";
    if (Mode == "-o") return std::vector<std::string>{ReadBytes(Root)};
    std::vector<std::string> Bytes;
    for (const std::string& File : FilesBelow(Root)) Bytes.push_back(File + "\n" + ReadBytes(Root / File));
    return Bytes;
  };
  ASSERT_EQ(Run("8", "free", std::nullopt).Exit, 0);
  const std::vector<std::string> Expected = Written("free");

  // The smallest of these limits under which one job succeeds.
  bool Found = false;
  for (long Limit = 8L << 20; Limit <= 1024L << 20 && !Found; Limit += Limit / 4) {
    const TRunResult One = Run("1", "one", Limit);
    if (One.Exit == 127) continue; // the program itself cannot be loaded
    if (One.Exit != 0) {
      EXPECT_EQ(One.Exit, 1) << Limit;
      // A site may also run short while it keeps the names of all its pages.
      const auto SaysWhy = [&](const std::string& Err) {
        return Err.find(": not enough memory to convert it\n") != std::string::npos ||
               (Mode == "--site" && Err.find(Input + ": not enough memory for the names of its pages") != std::string::npos);
      };
      EXPECT_TRUE(SaysWhy(One.Err)) << Limit << ": " << One.Err;
      // Eight may do with less than one; when they fail, they say why.
      const TRunResult Eight = Run("8", "eight", Limit);
      if (Eight.Exit != 0) {
        EXPECT_EQ(Eight.Exit, 1) << Limit;
        EXPECT_TRUE(SaysWhy(Eight.Err)) << Limit << ": " << Eight.Err;
        EXPECT_EQ(Eight.Err.find(Dir.File("eight")), std::string::npos) << "blames the output: " << Eight.Err;
      }
      continue;
    }
    Found = true;
    const TRunResult Eight = Run("8", "eight", Limit);
    EXPECT_EQ(Eight.Exit, 0) << "under " << (Limit >> 10) << " KiB: " << Eight.Err;
    EXPECT_EQ(Eight.Err, "");
    EXPECT_TRUE(Written("eight") == Expected) << "under " << (Limit >> 10) << " KiB";
  }
  EXPECT_TRUE(Found) << "one job failed under every limit tried";
}

INSTANTIATE_TEST_SUITE_P(Outputs, ExporterUnderAMemoryLimit,
                         testing::Values(TLimitCase{"LargeFileInPieces", "-o"}, TLimitCase{"FolderBatch", "-d"},
                                         TLimitCase{"Site", "--site"}),
                         [](const testing::TestParamInfo<TLimitCase>& Info) { return Info.param.Name; });

} // namespace
