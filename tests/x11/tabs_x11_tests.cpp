// Many files through the real window on an X server: three names on the
// command line give three tabs, a dropped pair opens both, the tabs come
// back after a restart, a line appended on disk shows at the same top line,
// and Home, End and Go to Line put the caret where the status bar says.

#include <QDropEvent>
#include <QLabel>
#include <QTabWidget>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QUrl>
#include <fstream>

#include "app/DocumentTab.h"
#include "tests/app/mainform_support.h"
#include "tests/x11/x11_session.h"
#include "view/SourceView.h"

namespace {

std::string Lines(int Count, const std::string& Word) {
  std::string Text;
  for (int I = 1; I <= Count; ++I) Text += Word + " := " + std::to_string(I) + ";\n";
  return Text;
}

class X11TabsTest : public MainWindowTest {
protected:
  void SetUp() override {
    if (!X11SkipReason.empty()) GTEST_SKIP() << X11SkipReason;
    MainWindowTest::SetUp();
  }
  TMainForm& Shown(const QStringList& Arguments) {
    TMainForm& W = Start(Arguments);
    W.resize(700, 500);
    W.show();
    W.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&W));
    return W;
  }
  std::vector<std::string> TabFiles() const {
    std::vector<std::string> Files;
    for (int I = 0; I < Window->TabCount(); ++I) Files.push_back(Window->Tab(I)->FileName());
    return Files;
  }
};

TEST_F(X11TabsTest, FilesOnTabsComeBackAndADroppedPairOpens) {
  const std::string A = MakeFile("a.pas", Lines(50, "a")), B = MakeFile("b.pas", Lines(50, "b")),
                    C = MakeFile("c.pas", Lines(50, "c"));
  TMainForm& W = Shown({QString::fromStdString(A), QString::fromStdString(B), QString::fromStdString(C)});
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{A, B, C}));
  const std::string D = MakeFile("d.pas", Lines(5, "d")), E = MakeFile("e.pas", Lines(5, "e"));
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(D)), QUrl::fromLocalFile(QString::fromStdString(E))});
  QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &Enter);
  ASSERT_TRUE(Enter.isAccepted());
  QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &Drop);
  // Both, beside the tab in front, as a browser opens links.
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{A, D, E, B, C}));
  W.Tabs()->setCurrentIndex(1);
  Close();
  Shown({});
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{A, D, E, B, C}));
  EXPECT_EQ(Window->Tabs()->currentIndex(), 1);
}

TEST_F(X11TabsTest, AnAppendedLineShowsAtTheSameTopLineAndTheCaretKeysTellTheTruth) {
  const std::string File = MakeFile("grow.pas", Lines(300, "x"));
  TMainForm& W = Shown({QString::fromStdString(File)});
  TSourceView& V = *W.View();
  V.ScrollTo(100, 0);
  QApplication::processEvents();
  std::ofstream(File, std::ios::app) << "appended := 1;\n";
  for (int I = 0; I < 500 && W.Document().LineCount() != 301; ++I) QTest::qWait(10);
  EXPECT_EQ(W.Document().LineCount(), 301u);
  EXPECT_EQ(V.TopLine(), 100);
  Dialogs.LineAnswers = {70};
  W.GoToLineAction->trigger();
  EXPECT_EQ(W.PositionField()->text(), "Ln 70, Col 1");
  QTest::keyClick(&V, Qt::Key_End);
  EXPECT_EQ(W.PositionField()->text(), "Ln 70, Col " + QString::number(std::string("x := 70;").size() + 1));
  QTest::keyClick(&V, Qt::Key_Home);
  EXPECT_EQ(W.PositionField()->text(), "Ln 70, Col 1");
}

} // namespace
