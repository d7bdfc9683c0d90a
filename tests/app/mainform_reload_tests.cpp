// The reader's place: a file that changes on disk is read again with the
// top line, caret and selection kept; a file that goes says so; F5; the
// setting that turns watching off; and the commands that show the
// document anew (scheme, syntax, font) keeping the place as well.

#include <QLabel>
#include <QTabWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <fstream>

#include "app/DocumentTab.h"
#include "app/FileWatch.h"
#include "styles/ColorSchemes.h"
#include "styles/IniFile.h"
#include "tests/app/mainform_support.h"
#include "view/SourceView.h"

namespace {

std::string Numbered(int Lines) {
  std::string Text;
  for (int Line = 0; Line < Lines; ++Line) Text += "x := " + std::to_string(Line) + ";\n";
  return Text;
}

void Append(const std::string& File, const std::string& Text) {
  std::ofstream Out(File, std::ios::app | std::ios::binary);
  Out << Text;
}

// How an editor that saves safely replaces a file: a new one renamed over it.
void ReplaceByRename(const std::string& File, const std::string& Text) {
  const std::string Temp = File + ".new";
  WriteFileBytes(Temp, Text);
  std::filesystem::rename(Temp, File);
}

class ReloadTest : public MainWindowTest {
protected:
  TMainForm& OpenShown(const std::string& Text, int Height = 400) {
    Unit = MakeFile("Unit1.pas", Text);
    TMainForm& W = Start({QString::fromStdString(Unit)});
    W.resize(600, Height);
    W.show();
    QApplication::processEvents();
    return W;
  }
  // Waits for the window to see Lines lines. The watch tells a change
  // TFileWatch::SettleMs after it; the wait allows for a loaded machine.
  bool SeesLines(int Lines) {
    return QTest::qWaitFor([&] { return Window->View()->GetLineCount() == Lines; }, WaitMs);
  }
  static constexpr int WaitMs = 5000;
  QString Status() const { return Window->statusBar()->currentMessage(); }
  std::string Unit;
};

TEST_F(ReloadTest, AnAppendedLineShowsAtTheSameTopLine) {
  TMainForm& W = OpenShown(Numbered(300));
  TSourceView& V = *W.View();
  V.VScroll(SB_THUMBTRACK, 100);
  V.SetSelection({104, 2}, {106, 3});
  Append(Unit, "y := 1;\n");
  ASSERT_TRUE(SeesLines(301)) << "not read again";
  EXPECT_EQ(V.LineText(300), "y := 1;");
  EXPECT_EQ(V.TopLine(), 100);
  EXPECT_EQ(V.SelAnchor(), (TTextPos{104, 2}));
  EXPECT_EQ(V.SelCaret(), (TTextPos{106, 3}));
  EXPECT_EQ(Status(), "Reloaded Unit1.pas: it changed on disk");
  EXPECT_EQ(W.LinesField()->text(), "301 lines");
}

// Replaced by a rename, twice: the watch follows the new file each time.
TEST_F(ReloadTest, AFileReplacedByARenameIsFollowed) {
  TMainForm& W = OpenShown(Numbered(10));
  ReplaceByRename(Unit, Numbered(12));
  ASSERT_TRUE(SeesLines(12));
  ReplaceByRename(Unit, Numbered(14));
  ASSERT_TRUE(SeesLines(14));
  EXPECT_FALSE(W.CurrentTab()->MissingBar()->isVisible());
}

// Where the text no longer reaches, the place is clamped to it; when the
// last line was in sight, the new end comes into sight.
TEST_F(ReloadTest, APlaceThatTheTextNoLongerHasIsClampedAndAGrowingEndFollowed) {
  TMainForm& W = OpenShown(Numbered(300));
  TSourceView& V = *W.View();
  V.VScroll(SB_THUMBTRACK, 250);
  V.SetSelection({280, 0}, {290, 4});
  WriteFileBytes(Unit, Numbered(50));
  ASSERT_TRUE(SeesLines(50));
  EXPECT_EQ(V.SelCaret(), (TTextPos{49, 8})) << "the end of the text";
  EXPECT_EQ(V.TopLine(), std::max(0, 50 - V.VisibleLines()));

  V.VScroll(SB_THUMBTRACK, 50);
  const int Top = V.TopLine();
  ASSERT_GE(Top + V.VisibleLines(), 50) << "the last line is in sight";
  Append(Unit, Numbered(100));
  ASSERT_TRUE(SeesLines(150));
  EXPECT_GE(V.TopLine() + V.VisibleLines(), 150) << "the new end is shown";
}

TEST_F(ReloadTest, AGoneFileKeepsItsTextAndSaysSoUntilItComesBack) {
  TMainForm& W = OpenShown(Numbered(20));
  TDocumentTab& Tab = *W.CurrentTab();
  std::filesystem::remove(Unit);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tab.MissingBar()->isVisible(); }, WaitMs));
  EXPECT_TRUE(Tab.MissingText().contains(QString::fromStdString(Unit))) << Tab.MissingText().toStdString();
  EXPECT_EQ(W.View()->GetLineCount(), 20);
  EXPECT_EQ(Status(), "Unit1.pas is no longer on disk");

  // Retry while it is still gone: nothing changes.
  Tab.MissingBar()->findChild<QPushButton*>("MissingRetry")->click();
  EXPECT_TRUE(Tab.MissingBar()->isVisible());
  EXPECT_EQ(W.View()->GetLineCount(), 20);

  // Made again: the folder's watch sees it.
  WriteFileBytes(Unit, Numbered(5));
  ASSERT_TRUE(SeesLines(5));
  EXPECT_FALSE(Tab.MissingBar()->isVisible());

  // Gone again, and closed from the bar.
  std::filesystem::remove(Unit);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Tab.MissingBar()->isVisible(); }, WaitMs));
  Tab.MissingBar()->findChild<QPushButton*>("MissingClose")->click();
  QApplication::processEvents();
  EXPECT_EQ(W.TabCount(), 1);
  EXPECT_TRUE(W.CurrentFile().empty());
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(ReloadTest, WatchingTurnedOffWaitsForF5AndIsKept) {
  TMainForm& W = OpenShown(Numbered(200));
  ASSERT_TRUE(W.WatchFilesAction->isChecked());
  W.WatchFilesAction->trigger();
  EXPECT_EQ(TIniFile(Settings).Load().ReadString("Setup", "WatchFiles", ""), "0");
  Append(Unit, "y := 1;\n");
  QTest::qWait(3 * TFileWatch::SettleMs);
  EXPECT_EQ(W.View()->GetLineCount(), 200) << "nothing is read while watching is off";
  W.View()->VScroll(SB_THUMBTRACK, 4);

  QTest::keyClick(W.View(), Qt::Key_F5);
  EXPECT_EQ(W.View()->GetLineCount(), 201);
  EXPECT_EQ(W.View()->TopLine(), 4);
  QTest::keyClick(W.View(), Qt::Key_F5);
  EXPECT_EQ(Status(), "Unit1.pas is as it was on disk");

  Close();
  TMainForm& Again = Start({QString::fromStdString(Unit)});
  EXPECT_FALSE(Again.WatchFilesAction->isChecked());
  Append(Unit, "z := 2;\n");
  QTest::qWait(3 * TFileWatch::SettleMs);
  EXPECT_EQ(Again.View()->GetLineCount(), 201);
  // Turned on again: what changed meanwhile is read at once.
  Again.WatchFilesAction->trigger();
  ASSERT_TRUE(SeesLines(202));
}

// A file opened by a relative name is still its own after the working
// folder changed.
TEST_F(ReloadTest, ARelativeNameIsReadAgainFromWhereItWasOpened) {
  Unit = MakeFile("Rel.pas", Numbered(10));
  MakeFile("elsewhere/Rel.pas", Numbered(3));
  const auto Previous = std::filesystem::current_path();
  std::filesystem::current_path(Dir);
  TMainForm& W = Start({QStringLiteral("Rel.pas")});
  std::filesystem::current_path(Dir / "elsewhere");
  Append(Unit, "y := 1;\n");
  const bool Seen = SeesLines(11);
  W.ReloadAction->trigger();
  std::filesystem::current_path(Previous);
  EXPECT_TRUE(Seen);
  EXPECT_EQ(W.View()->GetLineCount(), 11);
  EXPECT_EQ(W.CurrentFile(), "Rel.pas");
}

TEST_F(ReloadTest, F5OnAFileThatCannotBeReadSaysSoAndKeepsTheText) {
  TMainForm& W = OpenShown(Numbered(20));
  W.WatchFilesAction->trigger();
  std::filesystem::remove(Unit);
  std::filesystem::create_directory(Unit);
  W.ReloadAction->trigger();
  EXPECT_TRUE(W.CurrentTab()->MissingBar()->isVisible());
  EXPECT_EQ(W.View()->GetLineCount(), 20);
}

// Showing the document anew keeps the reader where they were.
TEST_F(ReloadTest, SchemeSyntaxAndFontKeepTheTopLineCaretAndSelection) {
  TMainForm& W = OpenShown(Numbered(300));
  TSourceView& V = *W.View();
  struct TCase {
    const char* Name;
    std::function<void()> Act;
  };
  const TCase Cases[] = {
      {"color scheme", [&] { W.ColorSchemeMenu->actions().at(1)->trigger(); }},
      {"preferences' styles again", [&] { W.HighlightDocument(); }},
      {"modern syntax", [&] { W.ModernSyntaxAction->trigger(); }},
      {"classic syntax", [&] { W.ModernSyntaxAction->trigger(); }},
      {"zoom", [&] { W.ZoomInAction->trigger(); }},
      {"line numbers", [&] { W.LineNumbersAction->trigger(); }},
      {"hidden marks", [&] { W.HiddenMarksAction->trigger(); }},
      {"an encoding", [&] { W.EncodingMenu->findChild<QAction*>("Encoding_windows-1251")->trigger(); }},
      {"automatic encoding", [&] { W.EncodingMenu->findChild<QAction*>("Encoding_auto")->trigger(); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    V.VScroll(SB_THUMBTRACK, 120);
    V.SetSelection({125, 1}, {123, 4});
    Case.Act();
    EXPECT_EQ(V.TopLine(), 120);
    EXPECT_EQ(V.SelAnchor(), (TTextPos{125, 1}));
    EXPECT_EQ(V.SelCaret(), (TTextPos{123, 4}));
    EXPECT_EQ(W.PositionField()->text(), "Ln 124, Col 5");
  }
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// Each tab keeps the encoding it was read by.
TEST_F(ReloadTest, EachTabKeepsItsEncoding) {
  const std::string Cyrillic = MakeFile("Cyr.pas", "s := '\xEF\xF0\xE8';\n");
  const std::string Plain = MakeFile("Plain.pas", "s := 'x';\n");
  TMainForm& W = Start({QString::fromStdString(Cyrillic), QString::fromStdString(Plain)});
  W.EncodingMenu->findChild<QAction*>("Encoding_windows-1251")->trigger();
  EXPECT_EQ(W.View()->LineText(0), "s := '\xD0\xBF\xD1\x80\xD0\xB8';");
  const QString Label = W.EncodingField()->text();
  EXPECT_NE(Label, "Windows-1252");
  W.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(W.CurrentTab()->Encoding(), nullptr);
  EXPECT_EQ(W.EncodingField()->text(), "UTF-8");
  W.Tabs()->setCurrentIndex(0);
  EXPECT_EQ(W.EncodingField()->text(), Label);
  // Read again when it changes, by the encoding chosen for it.
  Append(Cyrillic, "t := '\xEF';\n");
  ASSERT_TRUE(SeesLines(2));
  EXPECT_EQ(W.View()->LineText(1), "t := '\xD0\xBF';");
}

} // namespace
