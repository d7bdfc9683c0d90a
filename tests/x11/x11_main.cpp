// The X11 tests' program: a private Xvfb server on a free display, the
// application on Qt's xcb platform, every test skipped with the reason when
// there is no server or no xclip.

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/app_support.h"
#include "tests/x11/x11_session.h"

namespace {

pid_t ServerPid = 0;

// Starts Xvfb on a free display and points DISPLAY at it; false with a
// reason when it cannot.
bool StartServer() {
  const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (Xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
    X11SkipReason = "Xvfb or xclip is not installed (tests/readers.sh installs them)";
    return false;
  }
  int Pipe[2];
  if (pipe(Pipe) != 0) return false;
  const std::string Program = Xvfb.toStdString();
  const std::string Fd = std::to_string(Pipe[1]);
  const char* Args[] = {Program.c_str(), "-displayfd", Fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
  // The server must not outlive a test program that crashes: it would keep
  // the test runner's output pipe open and the whole run would wait on it.
  ServerPid = fork();
  if (ServerPid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int Null = open("/dev/null", O_RDWR);
    dup2(Null, STDOUT_FILENO);
    dup2(Null, STDERR_FILENO);
    execv(Program.c_str(), const_cast<char**>(Args));
    _exit(127);
  }
  if (ServerPid < 0) {
    X11SkipReason = "Xvfb did not start";
    return false;
  }
  close(Pipe[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string Number;
  char C = 0;
  while (read(Pipe[0], &C, 1) == 1 && C != '\n') Number.push_back(C);
  close(Pipe[0]);
  if (Number.empty()) {
    X11SkipReason = "Xvfb gave no display";
    return false;
  }
  setenv("DISPLAY", (":" + Number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

} // namespace

int main(int Argc, char** Argv) {
  ::testing::InitGoogleTest(&Argc, Argv);
  // Listing the tests needs no server.
  const bool Listing = ::testing::GTEST_FLAG(list_tests);
  std::unique_ptr<QApplication> App;
  if (!Listing && StartServer()) {
    App = std::make_unique<QApplication>(Argc, Argv);
    InstallSysColorResolver();
  } else if (X11SkipReason.empty()) {
    X11SkipReason = "no X server for this run";
  }
  const int Result = RUN_ALL_TESTS();
  App.reset();
  if (ServerPid > 0) {
    kill(ServerPid, SIGTERM);
    waitpid(ServerPid, nullptr, 0);
  }
  return Result;
}
