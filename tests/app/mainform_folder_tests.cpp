// The folder commands through the real window: the folder panel, quick
// open, find in files and walking its results, and the folder kept for the
// next start.

#include <QCheckBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <filesystem>
#include <functional>

#include "app/FindInFiles.h"
#include "app/FolderPanel.h"
#include "app/QuickOpen.h"
#include "search/FolderSearch.h"
#include "tests/app/mainform_support.h"
#include "view/SourceView.h"

namespace {

// The folder is written without a slash at its end: the tests add "/src/..." to it and compare it
// whole with CurrentFolder().
const std::string Fixture = std::string(TW_TEST_DATA) + "/folder";
const QString QFixture = QString::fromStdString(Fixture);

// Runs the event loop until Done holds, at most Ms milliseconds.
bool WaitFor(const std::function<bool()>& Done, int Ms = 10000) {
  QElapsedTimer Clock;
  Clock.start();
  // Done is asked before the clock is read, so a condition that already holds returns at once, and
  // one that comes true in the last round still counts. On a timeout the result is false, which
  // the callers turn into a failed ASSERT.
  while (!Done()) {
    if (Clock.elapsed() > Ms) return false;
    // The loop has to run for queued results of worker threads to reach the window. processEvents
    // returns as soon as nothing is pending, so the short wait after it keeps the loop from
    // spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

// The helpers work on Window, so a test calls Start() before it uses them.
class FolderCommandsTest : public MainWindowTest {
protected:
  // The line the view shows selected, from 1; 0 with none.
  int SelectedLine() const {
    // The view counts lines from 0, the results from 1; the 1 added here lets a test compare
    // SelectedLine() directly with a result's line number.
    const TSourceView& View = *Window->View();
    return View.HasSelection() ? View.SelStart().Line + 1 : 0;
  }
  // The results as the list shows them.
  QStringList ResultTexts() const {
    QStringList Texts;
    const TFindResults& Results = Window->FindInFiles()->Results();
    for (int Row = 0; Row < Results.rowCount(); ++Row)
      Texts << Results.data(Results.index(Row), Qt::DisplayRole).toString();
    return Texts;
  }
  // Searches the fixture for Query through the window's own fields.
  void FindInFixture(const QString& Query, bool WholeWords) {
    // The action comes first: it shows the dock that the next checks look at, with the open folder
    // already filled in.
    Window->FindInFilesAction->trigger();
    TFindInFiles& Find = *Window->FindInFiles();
    ASSERT_TRUE(Window->FindInFilesDock()->isVisibleTo(Window.get()));
    ASSERT_EQ(Find.Folder(), QFixture) << "the open folder is searched";
    // Box and query are set before Return, because Return starts the search with what the fields
    // hold at that moment.
    Find.WholeWordsBox()->setChecked(WholeWords);
    Find.QueryField()->setText(Query);
    QTest::keyClick(Find.QueryField(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Find.IsRunning(); }));
  }
};

TEST_F(FolderCommandsTest, AFolderOnTheCommandLineIsShownAndKept) {
  const std::string Unit = MakeFile("Unit1.pas", "unit Unit1;\nend.\n");
  // A folder and a file are given together; the file lies outside the folder, so neither argument
  // may be taken for part of the other.
  TMainForm& W = Start({QFixture, QString::fromStdString(Unit)});
  EXPECT_EQ(W.CurrentFolder(), Fixture);
  EXPECT_TRUE(W.FolderDock()->isVisibleTo(&W));
  EXPECT_EQ(W.FolderDock()->windowTitle(), "folder");
  EXPECT_EQ(W.CurrentFile(), Unit) << "the file beside the folder is opened";
  Close();
  EXPECT_NE(ReadBytes(Settings).find("Folder=" + Fixture + "\n"), std::string::npos) << ReadBytes(Settings);

  // No arguments this time, so the folder has to come from the settings that the first run left
  // behind.
  TMainForm& Again = Start();
  EXPECT_EQ(Again.CurrentFolder(), Fixture) << "the next start shows the folder again";
  EXPECT_TRUE(Again.FolderDock()->isVisibleTo(&Again));
}

TEST_F(FolderCommandsTest, OpenFolderAsksForAFolder) {
  TMainForm& W = Start();
  EXPECT_FALSE(W.FolderDock()->isVisibleTo(&W)) << "no panel without a folder";
  // One answer is queued for each trigger; nullopt stands for a dialog that was cancelled.
  Dialogs.FolderAnswers = {std::nullopt};
  W.OpenFolderAction->trigger();
  EXPECT_TRUE(W.CurrentFolder().empty()) << "cancelled";
  // The answer ends in a slash, yet CurrentFolder() has to equal Fixture, which has none: the path
  // is brought to one form before it is kept.
  Dialogs.FolderAnswers = {QFixture + "/"};
  W.OpenFolderAction->trigger();
  ASSERT_EQ(Dialogs.FolderRequests.size(), 2u);
  EXPECT_EQ(Dialogs.FolderRequests[0].first, "Open Folder ...");
  EXPECT_EQ(W.CurrentFolder(), Fixture);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// Pascal sources in the text color, the rest dimmed or left out; a click
// on a file opens it.
TEST_F(FolderCommandsTest, TheFolderPanelOpensAFileByAClick) {
  TMainForm& W = Start({QFixture});
  // The click further down goes to a position inside the tree, so the window is shown first to
  // have its rows laid out.
  W.show();
  TFolderPanel& Panel = *W.FolderPanel();
  QTreeView& Tree = *Panel.Tree();
  // The folders are read on the model's own thread.
  ASSERT_TRUE(WaitFor([&] { return Panel.IndexOf(QFixture + "/src").isValid(); }));
  const QModelIndex Src = Panel.IndexOf(QFixture + "/src");
  EXPECT_EQ(Src.row(), 0) << "folders before files";
  // The files of src are waited for separately, after the folder is expanded; having the folder's
  // own index does not mean that its contents have been read.
  Tree.expand(Src);
  ASSERT_TRUE(WaitFor([&] { return Panel.IndexOf(QFixture + "/src/Widgets.pas").isValid(); }));
  const QModelIndex Unit = Panel.IndexOf(QFixture + "/src/Widgets.pas");
  const QModelIndex Notes = Panel.IndexOf(QFixture + "/readme.txt");
  ASSERT_TRUE(Notes.isValid());
  EXPECT_NE(Unit.data(Qt::ForegroundRole), Notes.data(Qt::ForegroundRole)) << "other files are dimmed";

  // visualRect gives viewport coordinates, and a row scrolled out of sight could not be hit there.
  Tree.scrollTo(Unit);
  QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualRect(Unit).center());
  EXPECT_EQ(W.CurrentFile(), Fixture + "/src/Widgets.pas");
  EXPECT_EQ(W.View()->GetLineCount(), 25);
  EXPECT_EQ(SelectedLine(), 1) << "opened at its top";

  // Nothing is waited for after this: the filter has to act at once on names that are already
  // read.
  Panel.PascalOnly()->setChecked(true);
  EXPECT_FALSE(Panel.IndexOf(QFixture + "/readme.txt").isValid()) << "left out";
  EXPECT_TRUE(Panel.IndexOf(QFixture + "/Project.dpr").isValid());
}

TEST_F(FolderCommandsTest, QuickOpenOpensAFileByPartOfItsName) {
  TMainForm& W = Start({QFixture});
  W.show();
  W.QuickOpenAction->trigger();
  TQuickOpen& Quick = *W.QuickOpen();
  ASSERT_TRUE(Quick.isVisible());
  ASSERT_TRUE(WaitFor([&] { return Quick.IsReady(); })) << "the folder is read on a thread";
  // The four are Project.dpr, readme.txt, src/Widgets.pas and src/widgets.inc.
  EXPECT_EQ(Quick.List()->count(), 4) << "every file, before anything is typed";
  // Letters typed at once count, whether the names are there yet or not.
  QTest::keyClick(Quick.Query(), Qt::Key_Escape);
  W.QuickOpenAction->trigger();
  QTest::keyClicks(Quick.Query(), "wdgp");
  ASSERT_TRUE(WaitFor([&] { return Quick.IsReady(); }));
  // The letters have to occur in this order but not side by side: "wdgp" fits Widgets.pas through
  // W, d, g and the p of its ending. widgets.inc has no p after its g, and the other two names
  // have no w.
  ASSERT_EQ(Quick.List()->count(), 1);
  EXPECT_EQ(Quick.List()->item(0)->text(), "src/Widgets.pas");
  QTest::keyClick(Quick.Query(), Qt::Key_Return);
  EXPECT_FALSE(Quick.isVisible());
  EXPECT_EQ(W.CurrentFile(), Fixture + "/src/Widgets.pas");

  // Down moves to the next name while the query keeps the keyboard.
  W.QuickOpenAction->trigger();
  ASSERT_TRUE(WaitFor([&] { return Quick.IsReady(); }));
  QTest::keyClicks(Quick.Query(), "w");
  ASSERT_GE(Quick.List()->count(), 2);
  // The name is read from the list instead of being written here, so the test does not depend on
  // how the two names with a "w" are ranked.
  const QString Second = Quick.List()->item(1)->text();
  // Both keys go to the query field. One Down reaches the second row because the first is already
  // the current one.
  QTest::keyClick(Quick.Query(), Qt::Key_Down);
  QTest::keyClick(Quick.Query(), Qt::Key_Return);
  EXPECT_EQ(QString::fromStdString(W.CurrentFile()), QFixture + "/" + Second);

  W.QuickOpenAction->trigger();
  QTest::keyClick(Quick.Query(), Qt::Key_Escape);
  EXPECT_FALSE(Quick.isVisible());
  EXPECT_EQ(QString::fromStdString(W.CurrentFile()), QFixture + "/" + Second) << "Escape opens nothing";
}

TEST_F(FolderCommandsTest, QuickOpenWithoutAFolderSaysHowToOpenOne) {
  TMainForm& W = Start();
  W.QuickOpenAction->trigger();
  EXPECT_FALSE(W.QuickOpen()->isVisible());
  EXPECT_TRUE(W.StatusText()->text().contains("File > Open Folder")) << W.StatusText()->text().toStdString();
}

TEST_F(FolderCommandsTest, FindInFilesListsTheMatchesAndOpensOneAtItsLine) {
  TMainForm& W = Start({QFixture});
  W.show();
  FindInFixture("TWidget", true);
  // In the files' name order; TWidgetList is no whole word.
  EXPECT_EQ(ResultTexts(), (QStringList{"Project.dpr:7: TWidget.Create(nil).Free;",
                                        "readme.txt:1: The widgets sample: TWidget in src/Widgets.pas.",
                                        "src/Widgets.pas:8: TWidget = class(TComponent)",
                                        "src/Widgets.pas:20: constructor TWidget.Create(AOwner: TComponent);",
                                        "src/widgets.inc:1: { shared settings of TWidget }"}));
  // Rows count from 0, so this is the fourth result, src/Widgets.pas:20.
  const TResultRow& Row = W.FindInFiles()->Results().Row(3);
  ASSERT_EQ(Row.Marks.size(), 1u);
  // A mark is a start and an end just past the match. In a text that begins "constructor TWidget"
  // these are 12 and 19, so mid(12, 7) gives the word.
  EXPECT_EQ(Row.Text.mid(Row.Marks[0].first, Row.Marks[0].second - Row.Marks[0].first), "TWidget");
  // Five lines in four files, as src/Widgets.pas has two of them.
  EXPECT_TRUE(W.FindInFiles()->StatusField()->text().startsWith("5 lines in 4 of 4 files"))
      << W.FindInFiles()->StatusField()->text().toStdString();

  QListView& List = *W.FindInFiles()->ResultsView();
  const QModelIndex Third = W.FindInFiles()->Results().index(3);
  QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualRect(Third).center());
  EXPECT_EQ(W.CurrentFile(), Fixture + "/src/Widgets.pas");
  EXPECT_EQ(SelectedLine(), 20);
  EXPECT_EQ(W.View()->LineText(19), "constructor TWidget.Create(AOwner: TComponent);");
}

// F4 and Shift+F4 go through the results from the current one, wrapping.
TEST_F(FolderCommandsTest, NextAndPreviousResultWalkTheList) {
  TMainForm& W = Start({QFixture});
  W.show();
  FindInFixture("TWidget", true);
  // After a search no result is current, so the first step lands on the first row, not on the
  // second.
  const std::vector<std::pair<std::string, int>> Steps{{"Project.dpr", 7}, {"readme.txt", 1}, {"src/Widgets.pas", 8}};
  for (const auto& [File, Line] : Steps) {
    W.NextResultAction->trigger();
    EXPECT_EQ(W.CurrentFile(), Fixture + "/" + File);
    EXPECT_EQ(SelectedLine(), Line) << File;
  }
  W.PreviousResultAction->trigger();
  EXPECT_EQ(W.CurrentFile(), Fixture + "/readme.txt");
  // From readme.txt in row 1 the first step goes to row 0 and the second wraps to row 4, the last
  // of the five.
  W.PreviousResultAction->trigger();
  W.PreviousResultAction->trigger();
  EXPECT_EQ(W.CurrentFile(), Fixture + "/src/widgets.inc") << "back past the first is the last";
  EXPECT_EQ(SelectedLine(), 1);
}

TEST_F(FolderCommandsTest, FindInFilesSaysWhatIsWrongWithAQuery) {
  TMainForm& W = Start({QFixture});
  W.FindInFilesAction->trigger();
  TFindInFiles& Find = *W.FindInFiles();
  Find.RegexBox()->setChecked(true);
  Find.QueryField()->setText("(TWidget");
  QTest::keyClick(Find.QueryField(), Qt::Key_Return);
  // Checked without waiting: the unclosed bracket is found before a search is started, so there is
  // nothing to wait for or to stop.
  EXPECT_FALSE(Find.IsRunning());
  EXPECT_TRUE(Find.StatusField()->text().startsWith("Not a valid regular expression")) << Find.StatusField()->text().toStdString();
  EXPECT_EQ(Find.Results().rowCount(), 0);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// An expression that backtracks for hours on one line cannot be
// interrupted; Stop still gives the window back at once, and a new search
// can start.
TEST_F(FolderCommandsTest, StopDoesNotWaitForARunawayExpression) {
  // Each "a" can be matched by either side of (a|a), which makes 2^40 ways through the line, about
  // a million million. No "b" or "c" follows, so a backtracking matcher fails on each of them and
  // tries the next.
  MakeFile("src/slow.pas", std::string(40, 'a') + "\n");
  TMainForm& W = Start({QString::fromStdString(Dir.string() + "/src")});
  W.FindInFilesAction->trigger();
  TFindInFiles& Find = *W.FindInFiles();
  Find.RegexBox()->setChecked(true);
  Find.QueryField()->setText("(a|a)*[bc]");
  QTest::keyClick(Find.QueryField(), Qt::Key_Return);
  // This holds right after Return because the search does not run inside the key press; the window
  // stays free to take the click on Stop.
  ASSERT_TRUE(Find.IsRunning());
  EXPECT_EQ(Find.FindButton()->text(), "&Stop");
  // Long enough for the search to be in the expression.
  QTest::qWait(200);
  QTest::mouseClick(Find.FindButton(), Qt::LeftButton);
  // There must be no wait before this check. One would let the test pass even if Stop waited for
  // the search to finish.
  EXPECT_FALSE(Find.IsRunning());
  EXPECT_EQ(Find.FindButton()->text(), "&Find");
  EXPECT_TRUE(Find.StatusField()->text().startsWith("Stopped")) << Find.StatusField()->text().toStdString();

  Find.RegexBox()->setChecked(false);
  Find.QueryField()->setText("aaa");
  QTest::keyClick(Find.QueryField(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !Find.IsRunning(); }));
  // "aaa" fits the line in many places, but the list has one row for a line. The path is relative
  // to the opened folder, here src itself.
  EXPECT_EQ(ResultTexts(), (QStringList{"slow.pas:1: " + QString(40, u'a')}));
}

TEST_F(FolderCommandsTest, FindInFilesEndsAtItsLimit) {
  std::string Many;
  // The "<=" writes one line more than the limit, so a.pas alone goes past it: 100001 lines for a
  // limit of 100000.
  for (std::size_t I = 0; I <= TFindInFiles::ResultLimit; ++I) Many += "e\n";
  MakeFile("tree/a.pas", Many);
  MakeFile("tree/b.pas", "e\n");
  TMainForm& W = Start({QString::fromStdString(Dir.string() + "/tree")});
  W.FindInFilesAction->trigger();
  TFindInFiles& Find = *W.FindInFiles();
  Find.QueryField()->setText("e");
  QTest::keyClick(Find.QueryField(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !Find.IsRunning(); }));
  // The limit is applied between files: the one that crosses it is kept to its end, and the search
  // stops before the next. With b.pas the count would be 100002.
  EXPECT_EQ(static_cast<std::size_t>(Find.Results().rowCount()), TFindInFiles::ResultLimit + 1) << "a.pas whole, not b.pas";
  EXPECT_TRUE(Find.StatusField()->text().startsWith("The first 100001 lines")) << Find.StatusField()->text().toStdString();
}

// The whole of fpc-source through the window, where it is installed: the
// list holds the lines the search engine finds, and one opens at its line.
TEST_F(FolderCommandsTest, FindInFilesOverTheFreePascalSources) {
  const std::string Sources = "/usr/share/fpcsrc/3.2.2";
  if (!std::filesystem::is_directory(Sources)) GTEST_SKIP() << Sources << " is not installed";
  TMainForm& W = Start({QString::fromStdString(Sources)});
  W.FindInFilesAction->trigger();
  TFindInFiles& Find = *W.FindInFiles();
  Find.MatchCaseBox()->setChecked(true);
  Find.QueryField()->setText("TComponent");
  QTest::keyClick(Find.QueryField(), Qt::Key_Return);
  // A whole source tree takes longer than the fixture, so the wait may last a minute instead of
  // the usual ten seconds.
  ASSERT_TRUE(WaitFor([&] { return !Find.IsRunning(); }, 60000));

  std::size_t Expected = 0;
  std::atomic<bool> Stop{false};
  // The engine is run directly for a number to compare with. Stop stays false, so the search goes
  // to its end, and lines are counted, not matches, because a row of the list is a line.
  SearchFolder(Sources, TLineFinder({"TComponent", true, false, false}), {4, false}, Stop,
               [&](TFileMatches&& File) { Expected += File.Lines.size(); });
  ASSERT_GT(Expected, 0u);
  EXPECT_EQ(static_cast<std::size_t>(Find.Results().rowCount()), Expected);

  // The row before the wanted one is made current so that the next-result command has to arrive at
  // Row: with 500 rows, 249 is set and 250 opened.
  const int Row = Find.Results().rowCount() / 2;
  W.FindInFiles()->ResultsView()->setCurrentIndex(Find.Results().index(Row - 1));
  W.NextResultAction->trigger();
  const TResultRow& Chosen = Find.Results().Row(Row);
  EXPECT_EQ(QString::fromStdString(W.CurrentFile()), Chosen.Path);
  EXPECT_EQ(SelectedLine(), Chosen.Line);
  EXPECT_NE(W.View()->LineText(Chosen.Line - 1).find("TComponent"), std::string::npos);
}

} // namespace
