// The clipboard as other X11 programs see it: a private Xvfb server, the
// real window on the xcb platform, and xclip asking for the targets, the
// RTF, the UTF-8 text and the primary selection. Skips without Xvfb or
// xclip.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/app/mainform_support.h"
#include "view/DisplayLines.h"
#include "view/SelectionCopy.h"

extern char** environ;

namespace {

pid_t ServerPid = 0;
std::string SkipReason;

// Starts Xvfb on a free display and points DISPLAY at it; false with a
// reason when it cannot.
bool StartServer() {
  const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (Xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
    SkipReason = "Xvfb or xclip is not installed (tests/readers.sh installs them)";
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
    SkipReason = "Xvfb did not start";
    return false;
  }
  close(Pipe[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string Number;
  char C = 0;
  while (read(Pipe[0], &C, 1) == 1 && C != '\n') Number.push_back(C);
  close(Pipe[0]);
  if (Number.empty()) {
    SkipReason = "Xvfb gave no display";
    return false;
  }
  setenv("DISPLAY", (":" + Number).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

// Runs xclip with Arguments while the window's event loop answers the
// selection requests; its standard output.
QByteArray Xclip(const QStringList& Arguments) {
  QProcess Process;
  Process.start(QStringLiteral("xclip"), Arguments);
  QElapsedTimer Clock;
  Clock.start();
  while (Process.state() != QProcess::NotRunning && Clock.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    Process.waitForFinished(10);
  }
  if (Process.state() != QProcess::NotRunning) Process.kill();
  return Process.readAllStandardOutput();
}

class X11ClipboardTest : public MainWindowTest {
protected:
  void SetUp() override {
    if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
    MainWindowTest::SetUp();
  }
  TMainForm& OpenUnit() {
    const std::string File = MakeFile("Clip.pas", "unit Clip; { \xC3\xA9t\xC3\xA9 }\nbegin\nend.\n");
    TMainForm& W = Start({QString::fromStdString(File)});
    W.show();
    QApplication::processEvents();
    return W;
  }
};

TEST_F(X11ClipboardTest, CopyOffersHtmlRtfAndUtf8Text) {
  TMainForm& W = OpenUnit();
  W.SelectAll1->trigger();
  W.Copy1->trigger();
  const QString Targets = QString::fromUtf8(Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"}));
  for (const char* Target : {"text/html", "text/rtf", "UTF8_STRING"})
    EXPECT_TRUE(Targets.split(u'\n').contains(QString::fromLatin1(Target))) << Target << " in " << Targets.toStdString();
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).toStdString(),
            "unit Clip; { \xC3\xA9t\xC3\xA9 }\nbegin\nend.");
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-t", "text/rtf", "-o"}).toStdString(),
            SelectionRtf({W.Document(), W.View()->SelStart(), W.View()->SelEnd(), W.View()->IsUtf8()}, TokenStyles).toStdString());
  EXPECT_NE(Xclip({"-selection", "clipboard", "-t", "text/html", "-o"}).indexOf("<span style=\"color: "), -1);
}

TEST_F(X11ClipboardTest, PrimarySelectionFollowsTheMouse) {
  TMainForm& W = OpenUnit();
  TColorLines& V = *W.View();
  QWidget* Port = V.viewport();
  const auto At = [&](int Line, int Column) {
    return QPointF(V.Margins().Left + Column * V.CharWidth() + 1, V.Margins().Top + Line * V.LineHeight() + 2);
  };
  const auto Send = [&](QEvent::Type Type, QPointF Point, Qt::MouseButtons Buttons) {
    QMouseEvent Event(Type, Point, Port->mapToGlobal(Point), Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(Port, &Event);
  };
  Send(QEvent::MouseButtonPress, At(0, 5), Qt::LeftButton);
  Send(QEvent::MouseMove, At(1, 3), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, At(1, 3), Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(Xclip({"-selection", "primary", "-o"}).toStdString(), "Clip; { \xC3\xA9t\xC3\xA9 }\nbeg");
}

TEST_F(X11ClipboardTest, ALargeSelectionOffersTextAloneAndTheWholeOfIt) {
  std::string Text;
  while (Text.size() <= TClipboardLimits{}.StyledSelectionBytes) Text += "x := 'a' + b; { note }\n";
  TMainForm& W = Start({QString::fromStdString(MakeFile("Large.pas", Text))});
  W.show();
  QApplication::processEvents();
  W.SelectAll1->trigger();
  W.Copy1->trigger();
  const QString Targets = QString::fromUtf8(Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"}));
  EXPECT_FALSE(Targets.split(u'\n').contains(QStringLiteral("text/html"))) << Targets.toStdString();
  EXPECT_FALSE(Targets.split(u'\n').contains(QStringLiteral("text/rtf"))) << Targets.toStdString();
  Text.pop_back(); // the selection ends where the last line does
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).toStdString(), Text);
  // The primary selection too, made when it is asked for.
  QApplication::processEvents();
  EXPECT_EQ(Xclip({"-selection", "primary", "-o"}).toStdString(), Text);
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
  } else if (SkipReason.empty()) {
    SkipReason = "no X server for this run";
  }
  const int Result = RUN_ALL_TESTS();
  App.reset();
  if (ServerPid > 0) {
    kill(ServerPid, SIGTERM);
    waitpid(ServerPid, nullptr, 0);
  }
  return Result;
}
