// The clipboard as other X11 programs see it: the real window on the xcb
// platform of a private Xvfb server (x11_main.cpp), and xclip asking for the
// targets, the RTF, the UTF-8 text and the primary selection.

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
#include "tests/x11/x11_session.h"
#include "view/SourceView.h"
#include "view/SelectionCopy.h"

extern char** environ;

namespace {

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
    if (!X11SkipReason.empty()) GTEST_SKIP() << X11SkipReason;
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
  W.SelectAllAction->trigger();
  W.CopyAction->trigger();
  const QString Targets = QString::fromUtf8(Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"}));
  for (const char* Target : {"text/html", "text/rtf", "UTF8_STRING"})
    EXPECT_TRUE(Targets.split(u'\n').contains(QString::fromLatin1(Target))) << Target << " in " << Targets.toStdString();
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).toStdString(),
            "unit Clip; { \xC3\xA9t\xC3\xA9 }\nbegin\nend.\n")
      << "the whole document, its last line break too";
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-t", "text/rtf", "-o"}).toStdString(),
            SelectionRtf({W.Document(), W.View()->SelStart(), W.View()->SelEnd(), W.View()->IsUtf8()}, TokenStyles).toStdString());
  EXPECT_NE(Xclip({"-selection", "clipboard", "-t", "text/html", "-o"}).indexOf("<span style=\"color: "), -1);
}

// Closing leaves a clipboard manager nothing to wait for: the plain text
// alone, made already, still there for the programs that ask.
TEST_F(X11ClipboardTest, ClosingLeavesThePlainTextAlone) {
  TMainForm& W = OpenUnit();
  W.SelectAllAction->trigger();
  W.CopyAction->trigger();
  ASSERT_TRUE(QApplication::clipboard()->ownsClipboard());
  ASSERT_TRUE(W.close());
  const QStringList Targets = QString::fromUtf8(Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"})).split(u'\n');
  EXPECT_TRUE(Targets.contains("UTF8_STRING")) << Targets.join(u' ').toStdString();
  EXPECT_FALSE(Targets.contains("text/html")) << Targets.join(u' ').toStdString();
  EXPECT_FALSE(Targets.contains("text/rtf")) << Targets.join(u' ').toStdString();
  EXPECT_EQ(Xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).toStdString(),
            "unit Clip; { \xC3\xA9t\xC3\xA9 }\nbegin\nend.\n");
}

TEST_F(X11ClipboardTest, PrimarySelectionFollowsTheMouse) {
  TMainForm& W = OpenUnit();
  TSourceView& V = *W.View();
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
  W.SelectAllAction->trigger();
  W.CopyAction->trigger();
  const QString Targets = QString::fromUtf8(Xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"}));
  EXPECT_FALSE(Targets.split(u'\n').contains(QStringLiteral("text/html"))) << Targets.toStdString();
  EXPECT_FALSE(Targets.split(u'\n').contains(QStringLiteral("text/rtf"))) << Targets.toStdString();
  // Compared whole, not shown: a diff of two texts of 8 MB takes gigabytes.
  EXPECT_TRUE(Xclip({"-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).toStdString() == Text)
      << "Copy takes the whole document, its last break too";
  // The primary selection too, made when it is asked for; it is the view's
  // selection, which ends where the last line does.
  Text.pop_back();
  QApplication::processEvents();
  EXPECT_TRUE(Xclip({"-selection", "primary", "-o"}).toStdString() == Text);
}

} // namespace

