// Many documents in one window: a tab each with its own place, the keys
// and clicks that walk and close them, the session that brings them back,
// the recent files of two viewers, and opening a file at a line.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/DocumentTab.h"
#include "app/FindBar.h"
#include "styles/IniFile.h"
#include "tests/app/mainform_support.h"
#include "view/SourceView.h"

namespace {

// Drives a real main window through its tabs and checks which files they hold, which one is
// current and what the settings file says afterwards. The units are numbered lines, so scroll
// positions, line counts and search hits are known in advance. StartShown shows and activates the
// window, because key clicks and focus checks depend on it. A restart is played by destroying the
// window with Close, which writes the settings, and starting another on the same settings file;
// the session and the recent files are then read back from there.
std::string Numbered(int Lines, const std::string& Prefix = "x") {
  std::string Text;
  for (int Line = 0; Line < Lines; ++Line) Text += Prefix + " := " + std::to_string(Line) + ";\n";
  return Text;
}

class TabsTest : public MainWindowTest {
protected:
  // Three units of 200 lines under the test folder.
  std::vector<std::string> MakeUnits(int Count = 3) {
    std::vector<std::string> Names;
    for (int I = 1; I <= Count; ++I) {
      const std::string N = std::to_string(I);
      // U1.pas holds "u1 := 0;" to "u1 := 199;", so its name prefix occurs exactly once in each of
      // its 200 lines.
      Names.push_back(MakeFile(std::string("src/U").append(N).append(".pas"), Numbered(200, std::string("u").append(N))));
    }
    return Names;
  }
  TMainForm& StartShown(const std::vector<std::string>& Files) {
    QStringList Arguments;
    for (const std::string& File : Files) Arguments << QString::fromStdString(File);
    TMainForm& W = Start(Arguments);
    W.resize(600, 400);
    W.show();
    QApplication::setActiveWindow(&W);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a reference cannot do.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&W));
    return W;
  }
  // File names in tab order. The tab that remains when nothing is open has an empty name, so that
  // state reads as {""} and not as an empty list.
  std::vector<std::string> TabFiles() const {
    std::vector<std::string> Files;
    for (int I = 0; I < Window->TabCount(); ++I) Files.push_back(Window->Tab(I)->FileName());
    return Files;
  }
  // Loads the file anew on each call, so it shows what has been written by then; call it after the
  // window has stored its settings.
  TIniSnapshot Ini() const { return TIniFile(Settings).Load(); }
};

TEST_F(TabsTest, EachTabKeepsItsOwnPlaceSelectionAndFind) {
  const auto Units = MakeUnits();
  TMainForm& W = StartShown(Units);
  ASSERT_EQ(W.TabCount(), 3);
  EXPECT_FALSE(W.Tabs()->tabBar()->isHidden());
  W.View()->VScroll(SB_THUMBTRACK, 50);
  W.View()->SetSelection({52, 0}, {53, 2});
  W.FindAction->trigger();
  W.FindBar()->Box()->setText("u1");
  W.FindBar()->SearchNow();
  // Read back after the search instead of reusing the numbers above, so the test does not depend
  // on where SearchNow leaves the caret and the scroll position.
  const TTextPos FirstCaret = W.View()->SelCaret();
  const int FirstTop = W.View()->TopLine();

  // The second tab has not been touched yet: any scroll offset, selection or find bar seen here
  // would have leaked from the first.
  W.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(W.CurrentFile(), Units[1]);
  EXPECT_EQ(W.windowTitle(), QString::fromStdString("Tintwell - " + Units[1]));
  EXPECT_EQ(W.View()->TopLine(), 0);
  EXPECT_FALSE(W.View()->HasSelection());
  EXPECT_FALSE(W.FindBar()->isVisible()) << "the find bar is the first tab's";
  EXPECT_EQ(W.PositionField()->text(), "Ln 1, Col 1");

  W.Tabs()->setCurrentIndex(0);
  EXPECT_EQ(W.View()->TopLine(), FirstTop);
  EXPECT_EQ(W.View()->SelCaret(), FirstCaret);
  EXPECT_TRUE(W.FindBar()->isVisible());
  EXPECT_EQ(W.FindBar()->Box()->text(), "u1");
  // One match for each line of U1.pas; the search result survived the trip to the other tab.
  EXPECT_EQ(W.FindBar()->Matches().size(), 200u);
}

TEST_F(TabsTest, KeysAndClicksWalkAndCloseTabs) {
  const auto Units = MakeUnits();
  TMainForm& W = StartShown(Units);
  ASSERT_EQ(W.TabCount(), 3);
  ASSERT_EQ(W.CurrentFile(), Units[0]);
  // Tabs and Current are what is expected after Act. Each step starts from the state the one
  // before left, so the steps cannot be reordered or run alone.
  struct TStep {
    const char* Name;
    std::function<void()> Act;
    std::vector<std::string> Tabs;
    std::string Current;
  };
  // The focused widget is looked up when the step runs, not when the table is built, since focus
  // moves as tabs change. K and M are captured by value because the outer call has returned by
  // then.
  const auto Key = [&](Qt::Key K, Qt::KeyboardModifiers M) {
    return [&W, K, M] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &W, K, M); };
  };
  // The tab's rectangle is likewise taken at the time of the click: closing a tab shifts the ones
  // after it.
  const auto Middle = [&](int Index) {
    return [&W, Index] {
      QTabBar* Bar = W.Tabs()->tabBar();
      QTest::mouseClick(Bar, Qt::MiddleButton, Qt::NoModifier, Bar->tabRect(Index).center());
    };
  };
  // Starting on the first unit, Ctrl+Tab goes to the second, the third and round to the first; the
  // way back wraps to the third. Ctrl+W closes that one and the second becomes current, and it
  // stays current when the first is closed by the middle button. Qt reports Shift+Tab as
  // Key_Backtab. The close button is played by emitting the tab widget's signal.
  const TStep Steps[] = {
      {"Ctrl+Tab", Key(Qt::Key_Tab, Qt::ControlModifier), Units, Units[1]},
      {"Ctrl+Tab again", Key(Qt::Key_Tab, Qt::ControlModifier), Units, Units[2]},
      {"Ctrl+Tab wraps", Key(Qt::Key_Tab, Qt::ControlModifier), Units, Units[0]},
      {"Ctrl+Shift+Tab wraps back", Key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), Units,
       Units[2]},
      {"Ctrl+W", Key(Qt::Key_W, Qt::ControlModifier), {Units[0], Units[1]}, Units[1]},
      {"middle click on the first", Middle(0), {Units[1]}, Units[1]},
      {"the close button of the last", [&W] { W.Tabs()->tabCloseRequested(0); }, {""}, ""},
      {"Ctrl+W with nothing open", Key(Qt::Key_W, Qt::ControlModifier), {""}, ""},
  };
  for (const TStep& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    Step.Act();
    QApplication::processEvents();
    EXPECT_EQ(TabFiles(), Step.Tabs);
    EXPECT_EQ(W.CurrentFile(), Step.Current);
  }
  EXPECT_EQ(W.windowTitle(), "Tintwell");
  EXPECT_EQ(W.View()->GetLineCount(), 0);
  EXPECT_EQ(W.StatusText()->text(), TMainForm::NoDocumentHintText());
  EXPECT_TRUE(W.Tabs()->tabBar()->isHidden());

  // Ctrl+Q quits: the window closes and writes its settings.
  QTest::keyClick(W.View(), Qt::Key_Q, Qt::ControlModifier);
  QApplication::processEvents();
  // The window object is still alive here, merely hidden, so the section checked next was written
  // by closing and not by the destructor.
  EXPECT_FALSE(W.isVisible());
  EXPECT_TRUE(Ini().SectionExists("Setup"));
}

TEST_F(TabsTest, ATabsMenuClosesItOrTheOthersAndReloadsIt) {
  const auto Units = MakeUnits();
  TMainForm& W = StartShown(Units);
  const auto Texts = [](QMenu* Menu) {
    QStringList Result;
    for (const QAction* A : Menu->actions()) Result << A->text();
    return Result;
  };
  QMenu* Menu = W.TabPopup(1);
  // The order matters below, where the entries are triggered by index.
  EXPECT_EQ(Texts(Menu), (QStringList{"&Close", "Close &Others", "&Reload"}));
  // Shrinks the file from 200 lines to one, so the line count tells whether the tab was read
  // again.
  WriteFileBytes(Units[1], "unit U2;\n");
  Menu->actions()[2]->trigger();
  EXPECT_EQ(W.Tab(1)->View()->GetLineCount(), 1) << "the tab clicked on, not the current one";
  EXPECT_EQ(W.CurrentFile(), Units[0]);
  // Keeps the tab it was opened on, which then has index 0 for the next call.
  W.TabPopup(1)->actions()[1]->trigger();
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{Units[1]}));
  W.TabPopup(0)->actions()[0]->trigger();
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{""}));
}

TEST_F(TabsTest, OpeningAnOpenFileShowsItsTabUnderAnyName) {
  const auto Units = MakeUnits(2);
  TMainForm& W = StartShown(Units);
  W.Tabs()->setCurrentIndex(1);
  const auto Previous = std::filesystem::current_path();
  // The relative name below resolves against this folder. The working directory belongs to the
  // whole process, so it is put back for the tests that follow.
  std::filesystem::current_path(Dir / "src");
  W.OpenFile("./../src/U1.pas");
  std::filesystem::current_path(Previous);
  EXPECT_EQ(W.TabCount(), 2);
  EXPECT_EQ(W.CurrentFile(), Units[0]);
  EXPECT_EQ(W.Tabs()->currentIndex(), 0);
}

TEST_F(TabsTest, TabsComeBackAfterARestart) {
  const auto Units = MakeUnits();
  {
    TMainForm& W = StartShown(Units);
    W.Tabs()->setCurrentIndex(1);
    W.View()->VScroll(SB_THUMBTRACK, 120);
    ASSERT_EQ(W.View()->TopLine(), 120);
    // Closed ones are not kept.
    W.CloseTab(2);
    ASSERT_TRUE(W.close());
    Close();
  }
  EXPECT_EQ(Ini().ReadString("Session", "File1", ""), Units[0]);
  // Stored counting from 1: tab index 1 is kept as 2.
  EXPECT_EQ(Ini().ReadInteger("Session", "Current", 0), 2);

  TMainForm& Again = StartShown({});
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{Units[0], Units[1]}));
  EXPECT_EQ(Again.CurrentFile(), Units[1]);
  EXPECT_EQ(Again.View()->TopLine(), 120);
  // Opened as U1, U2, U3, hence newest first. The closed U3 is still listed, and restoring the
  // other two did not move them ahead of it.
  EXPECT_EQ(Again.MostRecentFiles()->Files(), (std::vector<std::string>{Units[2], Units[1], Units[0]}))
      << "coming back is no opening";

  // A file gone since is left out; with fewer tabs, the stale keys go.
  std::filesystem::remove(Units[0]);
  Again.close();
  Close();
  TMainForm& Third = Start();
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{Units[1]}));
  // A session file that is gone is skipped silently, unlike one asked for through OpenFileAt,
  // which is reported.
  EXPECT_TRUE(Dialogs.Messages.empty());
  Third.CloseTab(0);
  Close();
  // The default is empty too, so a removed key and an emptied one both pass.
  EXPECT_EQ(Ini().ReadString("Session", "File1", ""), "");
  EXPECT_EQ(Ini().ReadString("Session", "File2", ""), "");
  TMainForm& Empty = Start();
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{""}));
  EXPECT_EQ(Empty.windowTitle(), "Tintwell");

  // Names on the command line win over the session.
  Close();
  // Written after Close, as the window stores its own session when it is destroyed and would
  // replace this one.
  MakeFile("settings.ini", "[Session]\nFile1=" + Units[1] + "\nCurrent=1\n");
  Start({QString::fromStdString(Units[2])});
  EXPECT_EQ(TabFiles(), (std::vector<std::string>{Units[2]}));
}

// The bounds of a minimised window are not taken, its tabs are.
TEST_F(TabsTest, AMinimisedWindowStillKeepsItsTabs) {
  const auto Units = MakeUnits(1);
  const std::string Setup = "[Setup]\nBounds.Left=10\nBounds.Top=20\nBounds.Width=600\nBounds.Height=400\n";
  MakeFile("settings.ini", Setup);
  Start({QString::fromStdString(Units[0])});
  Window->setWindowState(Qt::WindowMinimized);
  Close();
  // Only the head of the file is compared, since the session follows it; the stored bounds must be
  // there byte for byte.
  EXPECT_EQ(ReadBytes(Settings).substr(0, Setup.size()), Setup);
  EXPECT_EQ(Ini().ReadString("Session", "File1", ""), Units[0]);
}

// Two viewers share the settings file: started one after the other and
// closed in turns, both their files are in the list afterwards.
TEST_F(TabsTest, TwoViewersClosedInTurnsKeepBothTheirRecentFiles) {
  const auto Units = MakeUnits(2);
  TScriptedDialogs OtherDialogs;
  // Both windows exist before either opens a file, so neither has read the other's entry at its
  // start.
  auto First = std::make_unique<TMainForm>(Dialogs, QStringList{});
  auto Second = std::make_unique<TMainForm>(OtherDialogs, QStringList{});
  First->OpenFile(Units[0]);
  Second->OpenFile(Units[1]);
  ASSERT_TRUE(First->close());
  First.reset();
  ASSERT_TRUE(Second->close());
  Second.reset();
  TMainForm& Next = Start();
  // The second viewer stored last, so its own file leads and the first viewer's, taken from the
  // file, follows.
  EXPECT_EQ(Next.MostRecentFiles()->Files(), (std::vector<std::string>{Units[1], Units[0]}));
}

TEST_F(TabsTest, OpenFileAtShowsTheLineInItsTab) {
  const auto Units = MakeUnits(2);
  TMainForm& W = StartShown({Units[0]});
  struct TCase {
    std::string File;
    int Line;
    int Tabs;
    TTextPos Caret;
  };
  const TCase Cases[] = {
      {Units[1], 70, 2, {69, 0}},
      {Units[0], 150, 2, {149, 0}},
      {Units[1], 9999, 2, {199, 0}},
      {Units[1], 0, 2, {0, 0}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Line);
    ASSERT_TRUE(W.OpenFileAt(Case.File, Case.Line));
    EXPECT_EQ(W.TabCount(), Case.Tabs);
    EXPECT_EQ(W.CurrentFile(), Case.File);
    EXPECT_EQ(W.View()->SelCaret(), Case.Caret);
    // Start and caret coincide: the jump selects nothing.
    EXPECT_EQ(W.View()->SelStart(), Case.Caret);
    EXPECT_EQ(W.PositionField()->text(), QStringLiteral("Ln %1, Col 1").arg(Case.Caret.Line + 1));
    const int Top = W.View()->TopLine();
    EXPECT_LE(Top, Case.Caret.Line);
    // With the check above, the caret's line lies within the lines on screen.
    EXPECT_GT(Top + W.View()->VisibleLines(), Case.Caret.Line);
    EXPECT_EQ(QApplication::focusWidget(), W.View());
  }
  // A file that cannot be opened yields false and one message, and leaves the tabs as they were.
  EXPECT_FALSE(W.OpenFileAt(Path("src/Gone.pas"), 3));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(Dialogs.Messages[0].Text.contains("Gone.pas"));
  EXPECT_EQ(W.TabCount(), 2);
}

} // namespace
