// The viewer on a real X server with a window manager, closed as a user
// closes it: what one run keeps is there for a run started at once after.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_test_support.h"

#ifdef TW_VIEWER

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool OnPath(const std::string& Program) {
  return std::system(("command -v " + Program + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process, ended when the object goes unless it has ended: asked
// first, so that an X server takes its socket away (killed outright, each
// left one behind, and a day of runs used up every display number tried
// here), then killed if it does not end within two seconds.
class TChild {
public:
  TChild(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env) {
    FPid = ::fork();
    if (FPid != 0) return;
    for (const auto& [Key, Value] : Env) ::setenv(Key.c_str(), Value.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    const int Null = ::open("/dev/null", O_RDWR);
    ::dup2(Null, 1);
    ::dup2(Null, 2);
    std::vector<char*> Argv;
    for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    ::execvp(Argv[0], Argv.data());
    ::_exit(127);
  }
  ~TChild() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGTERM);
      if (Wait(2s) < 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
      }
    }
  }
  // The exit status, or -1 when it has not ended within Limit.
  int Wait(std::chrono::milliseconds Limit) {
    const auto End = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < End) {
      int Status = 0;
      if (::waitpid(FPid, &Status, WNOHANG) == FPid) {
        FEnded = true;
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
      }
      std::this_thread::sleep_for(5ms);
    }
    return -1;
  }

private:
  pid_t FPid = -1;
  bool FEnded = false;
};

std::string Output(const std::string& Command) {
  std::string Text;
  if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
    char Buffer[512];
    for (std::size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Text.append(Buffer, N);
    ::pclose(Pipe);
  }
  return Text;
}

std::string ReadText(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

class DesktopTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* Program : {"Xvfb", "openbox", "wmctrl"})
      if (!OnPath(Program)) GTEST_SKIP() << Program << " is not installed (tests/readers.sh)";
    // A display number of our own.
    for (int Number = 140 + ::getpid() % 50; Number < 240 && !FServer; ++Number) {
      // Another test's server may be starting there: its lock comes before
      // its socket.
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(Number)) ||
          fs::exists("/tmp/.X" + std::to_string(Number) + "-lock"))
        continue;
      Display = ":";
      Display += std::to_string(Number);
      FServer = std::make_unique<TChild>(
          std::vector<std::string>{"Xvfb", Display, "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
          std::map<std::string, std::string>{});
      for (int I = 0; I < 200 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(Number)); ++I)
        std::this_thread::sleep_for(10ms);
      // A socket with our server gone is another one's that won the number.
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(Number)) || FServer->Wait(1ms) >= 0) FServer.reset();
    }
    if (!FServer) GTEST_SKIP() << "no X server could be started";
    FManager = std::make_unique<TChild>(std::vector<std::string>{"openbox", "--sm-disable"},
                                        std::map<std::string, std::string>{{"DISPLAY", Display}});
    // The window manager is up once it has named itself on the root window;
    // without it no window is ever listed. On a loaded machine that took
    // longer than the three seconds once waited here, and the test then
    // failed on a window it could not see.
    std::string Query = "DISPLAY=";
    Query.append(Display).append(" wmctrl -m 2>/dev/null");
    bool ManagerUp = false;
    for (int I = 0; I < 3000 && !ManagerUp; ++I) {
      ManagerUp = Output(Query).find("Openbox") != std::string::npos;
      if (ManagerUp) break;
      // A manager that gave up (the server was slow to take clients) is
      // started again.
      if (FManager->Wait(1ms) >= 0)
        FManager = std::make_unique<TChild>(std::vector<std::string>{"openbox", "--sm-disable"},
                                            std::map<std::string, std::string>{{"DISPLAY", Display}});
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(ManagerUp) << "openbox did not come up on " << Display;
  }

  std::string Windows() { return Output("DISPLAY=" + Display + " wmctrl -l 2>/dev/null"); }
  bool WaitForWindow(const std::string& Title, bool Present) {
    for (int I = 0; I < 1000; ++I) {
      if ((Windows().find(Title) != std::string::npos) == Present) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // Asks the window manager to close the window, as its close button does.
  void CloseWindow(const std::string& Title) {
    std::system(("DISPLAY=" + Display + " wmctrl -c '" + Title + "'").c_str());
  }

  std::string Display;
  TTempFolder Dir;
  std::unique_ptr<TChild> FServer;
  std::unique_ptr<TChild> FManager;
};

TEST_F(DesktopTest, ARunStartedAsTheWindowGoesReadsWhatTheLastOneKept) {
  const fs::path Unit = Dir.Write("src/Unit1.pas", "unit Unit1;\ninterface\nend.\n");
  const fs::path Settings = Dir / "tintwell.ini";
  const std::map<std::string, std::string> Env = {{"DISPLAY", Display},
                                                  {"TINTWELL_SETTINGS", Settings.string()}};
  TChild First({TW_VIEWER, Unit.string()}, Env);
  ASSERT_TRUE(WaitForWindow("Tintwell - " + Unit.string(), true)) << Windows();
  CloseWindow("Tintwell - ");
  ASSERT_TRUE(WaitForWindow("Tintwell - ", false)) << Windows();
  // The moment the window is gone: the next run starts, and reads.
  TChild Second({TW_VIEWER}, Env);
  EXPECT_EQ(First.Wait(10s), 0);
  ASSERT_TRUE(WaitForWindow("Tintwell", true)) << Windows();
  CloseWindow("Tintwell");
  EXPECT_EQ(Second.Wait(10s), 0);

  // Had the second run read before the first had written, its own end
  // would have written the recent files it found: none.
  const std::string Kept = ReadText(Settings);
  EXPECT_NE(Kept.find("[MRU List]\n1=" + Unit.string() + "\n"), std::string::npos) << Kept;
  EXPECT_NE(Kept.find("[Setup]\n"), std::string::npos) << Kept;
}

} // namespace

#endif
