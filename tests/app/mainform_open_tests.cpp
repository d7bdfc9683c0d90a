// Starting the window and getting a document into it: the command line,
// the Open command, drops; the caption, the Open dialog's folder and the
// messages after each.

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <QDir>
#include <QStatusBar>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "app/DocumentTab.h"
#include "app/FileNames.h"
#include "styles/StyleInfo.h"
#include "tests/app/mainform_support.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"

namespace {

// Starts the main window with files, settings and prepared dialog answers, opens documents in the
// ways a user can, and checks tabs, caption, recent files and messages. The fixture's Dialogs
// object stands in for the real boxes: it hands out the queued answers and records what was asked
// or reported. Opens that succeed and opens that fail are both covered, and a failed one must
// leave the document, the folder and the recent files as they were. UnitText is the usual
// document, five lines ended by CR LF, which is where the line counts of 5 come from.
const std::string UnitText = "unit Unit1;\r\ninterface\r\n{ note }\r\nimplementation\r\nend.\r\n";

// Adds nothing to the shared fixture; it gives the tests about starting up a suite name of their
// own.
class StartTest : public MainWindowTest {};

TEST_F(StartTest, WithoutArgumentsTheWindowIsEmpty) {
  TMainForm& W = Start();
  EXPECT_EQ(W.windowTitle(), "Tintwell");
  EXPECT_TRUE(W.CurrentFile().empty());
  // No document means no lines at all, unlike an empty file, which has one line.
  EXPECT_EQ(W.View()->GetLineCount(), 0);
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_TRUE(W.View()->ShowLineNums());
  EXPECT_EQ(W.size(), QSize(780, 488));
  EXPECT_EQ(W.StatusText()->text(), TMainForm::NoDocumentHintText());
  EXPECT_FALSE(W.StatusText()->text().isEmpty());
  // A window without a document still has one tab. The first file opened takes it over instead of
  // adding a second.
  EXPECT_EQ(W.TabCount(), 1);
  EXPECT_TRUE(W.Tabs()->tabBar()->isHidden()) << "one document shows no tab bar";
}

// Each name on a tab of its own, in the order given, the first one shown;
// a name that cannot be opened is reported and the others still open.
TEST_F(StartTest, CommandLineOpensEveryFileOnItsOwnTab) {
  const std::string First = MakeFile("First.pas", UnitText);
  const std::string Second = MakeFile("Second.pas", "program Second;\nbegin end.\n");
  const std::string Third = MakeFile("sub/Third.pas", "unit Third;\n");
  // Four names are given and the second does not exist. Three tabs without a gap and one message
  // are expected.
  TMainForm& W = Start({QString::fromStdString(First), QPath("Missing.pas"), QString::fromStdString(Second),
                        QString::fromStdString(Third)});
  ASSERT_EQ(W.TabCount(), 3);
  EXPECT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(W.windowTitle(), QString::fromStdString("Tintwell - " + First));
  EXPECT_EQ(W.CurrentFile(), First);
  // The expected lines come from LoadSource itself, so the check is that the window shows what the
  // loader reads, whatever it does with line ends.
  EXPECT_EQ(W.Document().ToLines(), LoadSource(First).ToLines());
  EXPECT_EQ(W.View()->GetLineCount(), 5);
  const std::string Names[] = {First, Second, Third};
  for (int I = 0; I < 3; ++I) {
    EXPECT_EQ(W.Tab(I)->FileName(), Names[I]);
    // The tab shows the bare file name without its folder, while the caption has the name as it
    // was given.
    EXPECT_EQ(W.Tabs()->tabText(I), QString::fromStdString(ExtractFileName(Names[I])));
    EXPECT_EQ(W.Tab(I)->View()->GetLineCount(), static_cast<int>(LoadSource(Names[I]).LineCount()));
  }
  // The newest comes first: the files are opened in the order First, Second, Third, so the list
  // runs backwards. The missing one is not entered, and showing the first tab at the end does not
  // move it up.
  EXPECT_EQ(W.MostRecentFiles()->Files(), (std::vector<std::string>{Third, Second, First}));
}

TEST_F(StartTest, RelativeNameIsKeptAsGiven) {
  MakeFile("Rel.pas", UnitText);
  const auto Previous = std::filesystem::current_path();
  // The working folder belongs to the whole process. It is changed just for the start, while the
  // relative name is resolved, and put back before the checks, so a failing one cannot leave it
  // changed for other tests.
  std::filesystem::current_path(Dir);
  TMainForm& W = Start({QStringLiteral("Rel.pas")});
  std::filesystem::current_path(Previous);
  EXPECT_EQ(W.windowTitle(), "Tintwell - Rel.pas");
  EXPECT_EQ(W.CurrentFile(), "Rel.pas");
  // The recent files must still find it from another working folder.
  EXPECT_EQ(W.MostRecentFiles()->Files(), (std::vector<std::string>{Path("Rel.pas")}));
}

TEST_F(StartTest, MissingFileGivesOneMessageThenAnEmptyWindow) {
  const std::string Missing = Path("Missing.pas");
  TMainForm& W = Start({QString::fromStdString(Missing)});
  // The entry is read by index below, so the test must stop here if no message came.
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
  EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
  // Just the beginning is compared; the reason that follows it is left open.
  EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(
      QString::fromStdString("Cannot open file \"" + Missing + "\". ")))
      << Dialogs.Messages[0].Text.toStdString();
  EXPECT_EQ(W.windowTitle(), "Tintwell");
  EXPECT_TRUE(W.CurrentFile().empty());
  EXPECT_EQ(W.View()->GetLineCount(), 0);
  EXPECT_TRUE(W.MostRecentFiles()->Files().empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stays after a failure";
}

// A text form is shown in the form's token kinds, whatever the syntax and
// dialect chosen; a binary one is not shown at all but named in a message.
TEST_F(StartTest, FormsShowAsFormsABinaryOneAsAMessage) {
  const std::string Form = MakeFile("Unit1.dfm", "object Form1: TForm1\r\n  Caption = #$0D\r\n  Scale = 1.5s\r\n"
                                                "  Data = {\r\n    0A0B}\r\nend\r\n");
  // The length is given because the text has zero bytes at its end: 4 for TPF0, 1 for the length
  // byte, 6 for TForm1 and 2 zeros make 13. Without it the string would end before the first zero.
  const std::string Binary = MakeFile("Old.dfm", std::string("TPF0\x06TForm1\0\0", 13));
  TMainForm& W = Start({QString::fromStdString(Binary), QString::fromStdString(Form)});
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Text, QString::fromStdString("Cannot open file \"" + Binary +
                                                             "\". A binary form (TPF0); convert it to text first"));
  // The binary form comes first on the command line and fails, so the tab is still free for the
  // text form and no empty one is left beside it.
  ASSERT_EQ(W.TabCount(), 1);
  EXPECT_EQ(W.CurrentFile(), Form);
  // Turns a line and a column into an offset in the document by way of the start of the line's
  // span, as the view is asked for styles by offset.
  const auto StyleOf = [&](std::size_t Line, std::uint32_t Column) {
    return W.View()->StyleIndexAt(W.Document().Spans()[Line].Start + Column);
  };
  // Kept as a lambda so that the same expectations can be repeated after each change of syntax and
  // dialect.
  const auto Expect = [&] {
    EXPECT_EQ(StyleOf(0, 0), StyleByKind[tkReserved]);
    EXPECT_EQ(StyleOf(0, 7), StyleByKind[tkIdentifier]);
    // One character code, where classic Pascal reads "#" and the number
    // "$0D"; a single float, where any Pascal reads "1.5" and the name "s".
    EXPECT_EQ(StyleOf(1, 13), StyleByKind[tkString]);
    // Column 13 of "  Scale = 1.5s" is the "s": the number begins at column 10, and the suffix
    // must have the number's style too.
    EXPECT_EQ(StyleOf(2, 13), StyleByKind[tkNumber]);
    EXPECT_EQ(StyleOf(4, 4), StyleByKind[tkComment]);
    EXPECT_EQ(StyleOf(5, 0), StyleByKind[tkReserved]);
  };
  Expect();
  W.ModernSyntaxAction->trigger();
  Expect();
  W.DialectFpcAction->trigger();
  Expect();
  // Still the one message about the binary form; changing syntax and dialect reported nothing
  // more.
  EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

class OpenCommandTest : public MainWindowTest {};

TEST_F(OpenCommandTest, AsksForOneDelphiFileAndMovesTheFolder) {
  const std::string Unit = MakeFile("src/Unit1.pas", UnitText);
  TMainForm& W = Start();
  const QString StartDir = QDir::currentPath() + "/";
  EXPECT_EQ(W.OpenDialogFolder(), StartDir) << "without settings the dialog starts where the program did";

  // One answer is queued for two uses of the command. The second finds none, which counts as a
  // cancelled dialog.
  Dialogs.OpenAnswers = {QString::fromStdString(Unit)};
  W.OpenAction->trigger();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Dialogs.OpenRequests[0].Title, "Open Delphi File ...");
  EXPECT_TRUE(Dialogs.OpenRequests[0].Filter.startsWith("Delphi Files (*.pas;*.dpr)|*.pas;*.dpr|"));
  EXPECT_EQ(Dialogs.OpenRequests[0].Directory, StartDir);
  EXPECT_EQ(W.windowTitle(), QString::fromStdString("Tintwell - " + Unit));
  // The folder is kept with its closing slash, the form in which the next dialog gets it.
  EXPECT_EQ(W.OpenDlgDir(), QPath("src/"));

  // Cancelling changes nothing; the next dialog starts where the last file was.
  W.OpenAction->trigger();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 2u);
  EXPECT_EQ(Dialogs.OpenRequests[1].Directory, QPath("src/"));
  EXPECT_EQ(W.CurrentFile(), Unit);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// Where the dialog starts: the folder chosen last, else the open
// document's, else the working folder; never the program's own (/usr/bin
// once installed).
TEST_F(OpenCommandTest, StartFolderFollowsStoredFolderThenDocumentThenWorkingFolder) {
  const std::string Unit = MakeFile("docs/Unit1.pas", UnitText);
  // Started elsewhere than beside the program, as from a desktop menu.
  const QString Before = QDir::currentPath();
  // MakeFile has just created docs, so "docs/.." can be entered and leads to the test's own
  // folder.
  ASSERT_TRUE(QDir::setCurrent(QPath("docs/..")));
  // Puts the working folder back in its destructor, so it also happens when an ASSERT leaves the
  // test early.
  struct TRestore {
    QString Folder;
    ~TRestore() { QDir::setCurrent(Folder); }
  } Restore{Before};
  const QString Working = QDir::currentPath() + "/";
  // If the two folders were the same, a dialog that wrongly started in the program's folder would
  // pass unnoticed.
  ASSERT_NE(Working, QApplication::applicationDirPath() + "/");
  struct TCase {
    const char* Name;
    std::string Settings;     // "" for no settings file
    QStringList Arguments;
    QString Expected;
  };
  // The cases go from the weakest source to the strongest. An empty stored value counts as none,
  // and the last case has both a document and a stored folder to show which one wins.
  const TCase Cases[] = {
      {"nothing known", "", {}, Working},
      {"empty stored folder", "[Setup]\nOpenDlgDir=\n", {}, Working},
      {"document open", "", {QString::fromStdString(Unit)}, QPath("docs/")},
      {"stored folder wins", "[Setup]\nOpenDlgDir=/srv/code/\n", {QString::fromStdString(Unit)},
       "/srv/code/"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The settings of the case before must not reach this one, whether the test wrote them or the
    // closing window did.
    std::filesystem::remove(Settings);
    if (!Case.Settings.empty()) MakeFile("settings.ini", Case.Settings);
    // Requests add up over the whole test; clearing them lets each case expect exactly one.
    Dialogs.OpenRequests.clear();
    Start(Case.Arguments);
    // No answer is queued, so the dialog is cancelled and only the folder it was asked to start in
    // matters.
    Window->OpenAction->trigger();
    ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(Dialogs.OpenRequests[0].Directory, Case.Expected);
    Close();
  }
}

TEST_F(OpenCommandTest, TheDocumentIsShownHighlighted) {
  const std::string Unit = MakeFile("Unit1.pas", UnitText);
  TMainForm& W = Start();
  W.resize(500, 300);
  const QColor CommentBk(0xE9, 0xE9, 0xE0);
  // Grabs the view as it is painted and counts the pixels that have exactly the background colour
  // of comments.
  const auto Count = [&] {
    const QImage Shown = W.View()->viewport()->grab().toImage();
    int N = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X) N += Shown.pixelColor(X, Y) == CommentBk;
    return N;
  };
  // Nothing on the empty view has this colour, so the pixels counted after opening can only come
  // from the document.
  EXPECT_EQ(Count(), 0);
  Dialogs.OpenAnswers = {QString::fromStdString(Unit)};
  W.OpenAction->trigger();
  // A low bound instead of an exact number, because the area painted behind "{ note }" depends on
  // the font.
  EXPECT_GT(Count(), 50) << "the comment's background is on the screen";
}

TEST_F(OpenCommandTest, FailedOpenKeepsTheDocumentAndTheFolder) {
  const std::string Unit = MakeFile("src/Unit1.pas", UnitText);
  TMainForm& W = Start({QString::fromStdString(Unit)});
  const QString Folder = W.OpenDlgDir();
  // The folder named here does not exist either. It must not become the dialog's next folder,
  // which moves only after an open that worked.
  Dialogs.OpenAnswers = {QPath("gone/Other.pas")};
  W.OpenAction->trigger();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
  EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
  EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QPath("gone/Other.pas")));
  EXPECT_EQ(W.CurrentFile(), Unit);
  EXPECT_EQ(W.windowTitle(), QString::fromStdString("Tintwell - " + Unit));
  EXPECT_EQ(W.View()->GetLineCount(), 5);
  EXPECT_EQ(W.OpenDlgDir(), Folder);
  EXPECT_EQ(W.MostRecentFiles()->Files(), (std::vector<std::string>{Unit}));
}

TEST_F(OpenCommandTest, CtrlOOpensTheDialog) {
  TMainForm& W = Start();
  W.show();
  QApplication::setActiveWindow(&W);
  // Qt handles shortcuts for the active window, so the key press has to wait until the window is
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
  EXPECT_EQ(QApplication::focusWidget(), W.View()) << "the view has the keyboard focus";
  QTest::keyClick(&W, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Dialogs.OpenRequests[0].Title, "Open Delphi File ...");
}

TEST_F(OpenCommandTest, OpeningTheOpenFileAgainReadsItFromDisk) {
  // 300 lines are far more than a window 300 pixels high can show, so there is something to
  // scroll.
  std::string Long;
  for (int I = 0; I < 300; ++I) Long += "x := " + std::to_string(I) + ";\n";
  const std::string Unit = MakeFile("Unit1.pas", Long);
  TMainForm& W = Start({QString::fromStdString(Unit)});
  W.resize(400, 300);
  W.View()->VScroll(SB_PAGEDOWN);
  // The view has to be scrolled before the file shrinks; otherwise the reload would not be tried
  // from a position beyond the new end.
  ASSERT_GT(W.View()->TopLine(), 0);

  // The file is replaced on disk behind the window's back, with two lines in place of 300. Only a
  // fresh read can show them.
  MakeFile("Unit1.pas", "begin\nend.\n");
  Dialogs.OpenAnswers = {QString::fromStdString(Unit)};
  W.OpenAction->trigger();
  EXPECT_EQ(W.TabCount(), 1) << "the file's own tab is shown";
  EXPECT_EQ(W.Document().ToLines(), (TStrings{"begin", "end."}));
  EXPECT_EQ(W.View()->GetLineCount(), 2);
  EXPECT_EQ(W.MostRecentFiles()->Files().size(), 1u);
}

TEST_F(OpenCommandTest, EmptyFileGivesOneEmptyLine) {
  const std::string Empty = MakeFile("Empty.pas", "");
  TMainForm& W = Start({QString::fromStdString(Empty)});
  EXPECT_TRUE(W.Document().Empty());
  // The document has no text, but the view still shows one line. A window without a document has 0
  // here, so the two states can be told apart.
  EXPECT_EQ(W.View()->GetLineCount(), 1);
  EXPECT_EQ(W.windowTitle(), QString::fromStdString("Tintwell - " + Empty));
  EXPECT_EQ(W.MostRecentFiles()->Files(), (std::vector<std::string>{Empty}));
}

// A NUL among the first 8 KB looks like a binary file: the window asks
// before it shows one, and a No leaves everything as it was.
TEST_F(OpenCommandTest, ABinaryLookingFileIsShownOnlyWhenTheUserAgrees) {
  const std::string Unit = MakeFile("Unit1.pas", UnitText);
  // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one. The length 6 counts that byte, ELF and the two bytes after it; the
  // three zeros then come at offsets 6 to 8, well inside the probed part.
  const std::string Binary = MakeFile("ls", std::string("\x7F" "ELF\x02\x01", 6) + std::string(3, '\0') + "text");
  // The zero is at offset BinaryProbeBytes, the first byte that is no longer probed, which tests
  // the limit exactly.
  const std::string LateNul = MakeFile("Late.pas", std::string(BinaryProbeBytes, 'x') + std::string(1, '\0'));
  TMainForm& W = Start({QString::fromStdString(Unit)});
  ASSERT_TRUE(Dialogs.BinaryQuestions.empty()) << "a text file is not asked about";

  Dialogs.OpenAnswers = {QString::fromStdString(Binary)};
  Dialogs.BinaryAnswers = {false};
  W.OpenAction->trigger();
  ASSERT_EQ(Dialogs.BinaryQuestions.size(), 1u);
  EXPECT_EQ(Dialogs.BinaryQuestions[0].Title, "Tintwell");
  // The question is handed just the file's name; the full wording is put together in
  // MakeBinaryBox, checked at the end.
  EXPECT_EQ(Dialogs.BinaryQuestions[0].Text, QString::fromStdString(Binary));
  EXPECT_EQ(W.TabCount(), 1);
  EXPECT_EQ(W.CurrentFile(), Unit);
  EXPECT_EQ(W.MostRecentFiles()->Files(), (std::vector<std::string>{Unit}));
  // Saying no is the user's choice and not an error, so no message follows it.
  EXPECT_TRUE(Dialogs.Messages.empty());

  // Yes, from a drop too.
  Dialogs.BinaryAnswers = {true};
  QMimeData Data;
  Data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Binary))});
  // The events hold only a pointer to the mime data, which therefore has to live until both have
  // been sent.
  QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &Enter);
  QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &Drop);
  // The count includes the question from the Open command, so the drop has asked once.
  EXPECT_EQ(Dialogs.BinaryQuestions.size(), 2u);
  EXPECT_EQ(W.TabCount(), 2);
  EXPECT_EQ(W.CurrentFile(), Binary);

  // A NUL past the first 8 KB is not looked for.
  W.OpenFile(LateNul);
  EXPECT_EQ(Dialogs.BinaryQuestions.size(), 2u);
  EXPECT_EQ(W.CurrentFile(), LateNul);

  // The real question: Cancel is the default, so Enter opens nothing.
  const auto Box = TQtDialogs::MakeBinaryBox(&W, "Tintwell", QString::fromStdString(Binary));
  EXPECT_TRUE(Box->text().contains(QString::fromStdString(Binary)));
  ASSERT_NE(Box->defaultButton(), nullptr);
  EXPECT_EQ(Box->defaultButton()->objectName(), "Cancel");
  EXPECT_EQ(Box->escapeButton()->objectName(), "Cancel");
}

// Adds a simulated drag from a file manager. The window must have been started first, since the
// events are sent to it directly.
class DropTest : public MainWindowTest {
protected:
  // Returns whether the drag was welcome (the cursor shows a copy).
  bool Drop(const std::vector<std::string>& Names) {
    QMimeData Data;
    QList<QUrl> Urls;
    for (const std::string& Name : Names) Urls << QUrl::fromLocalFile(QString::fromStdString(Name));
    Data.setUrls(Urls);
    QDragEnterEvent Enter(QPoint(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &Enter);
    // The drop is sent even when the drag was refused, so a test can also check that the window
    // does nothing with an unwelcome drop.
    QDropEvent Drop(QPointF(50, 50), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &Drop);
    return Enter.isAccepted();
  }
  // Reads the temporary message of the status bar, which is separate from the label that
  // StatusText returns.
  QString StatusMessage() const { return Window->statusBar()->currentMessage(); }
};

TEST_F(DropTest, OpensEveryFileOnItsTabShowsTheFirstAndLeavesTheFolder) {
  const std::string A = MakeFile("drop/A.pas", UnitText);
  const std::string B = MakeFile("drop/B.pas", "begin end.");
  const std::string C = MakeFile("drop/C.pas", "begin end.");
  TMainForm& W = Start();
  // Qt passes drag events only to widgets that accept drops, so without this the simulated drops
  // would not reach the window.
  ASSERT_TRUE(W.acceptDrops());
  const QString Folder = W.OpenDlgDir();
  EXPECT_TRUE(Drop({A, B}));
  ASSERT_EQ(W.TabCount(), 2) << "the empty window's tab takes the first";
  EXPECT_EQ(W.CurrentFile(), A);
  EXPECT_EQ(W.Tab(1)->FileName(), B);
  EXPECT_EQ(W.windowTitle(), QString::fromStdString("Tintwell - " + A));
  // One open already: its tab is not made twice.
  EXPECT_TRUE(Drop({C, B}));
  // A is shown when C and B are dropped. C gets a new tab right behind A and pushes B from index 1
  // to 2; B is found open already, which makes three tabs and not four.
  ASSERT_EQ(W.TabCount(), 3);
  EXPECT_EQ(W.CurrentFile(), C);
  EXPECT_EQ(W.Tab(1)->FileName(), C) << "beside the tab that was shown";
  EXPECT_EQ(W.OpenDlgDir(), Folder);
  // After the first drop the list is B, A. Then C goes to the front, and B moves up from the
  // middle although its tab was there already, giving B, C, A.
  EXPECT_EQ(W.MostRecentFiles()->Files(), (std::vector<std::string>{B, C, A}));
  EXPECT_EQ(StatusMessage(), "");
}

TEST_F(DropTest, UnreadableDropChangesNothingAndSaysNothing) {
  const std::string A = MakeFile("A.pas", UnitText);
  TMainForm& W = Start({QString::fromStdString(A)});
  // A is open already and the other name is missing, so this drop has nothing new to show. Unlike
  // the command line and the Open dialog, a drop does not report the unreadable name.
  Drop({Path("Missing.pas"), A});
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(StatusMessage(), "") << "nothing was opened, so nothing is said";
  EXPECT_EQ(W.CurrentFile(), A);
  EXPECT_EQ(W.View()->GetLineCount(), 5);
}

TEST_F(DropTest, OneFileNeedsNoWordInTheStatusBar) {
  const std::string A = MakeFile("A.pas", UnitText);
  Start();
  EXPECT_TRUE(Drop({A}));
  EXPECT_EQ(Window->CurrentFile(), A);
  EXPECT_EQ(StatusMessage(), "");
}

// A folder cannot be opened: a drag of folders alone is refused before the
// drop, a drop that comes anyway changes nothing, and folders among files
// are passed over.
TEST_F(DropTest, AFolderIsRefused) {
  const std::string A = MakeFile("A.pas", UnitText);
  // This also creates the folder sub, which is the one dropped below.
  const std::string B = MakeFile("sub/B.pas", UnitText);
  TMainForm& W = Start({QString::fromStdString(A)});
  EXPECT_FALSE(Drop({Path("sub")}));
  EXPECT_EQ(W.CurrentFile(), A);
  EXPECT_EQ(W.TabCount(), 1);
  // One file among the names is enough to make the drag welcome. The folder is passed over without
  // a message, and B gets the second tab.
  EXPECT_TRUE(Drop({Path("sub"), B}));
  EXPECT_EQ(W.TabCount(), 2);
  EXPECT_EQ(W.CurrentFile(), B);
  EXPECT_EQ(StatusMessage(), "");
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(DropTest, LongNamesArriveWhole) {
  std::string Deep;
  // Seven folders of 60 letters and a slash make 427 characters, and the file name brings the part
  // below the test folder to 436. The length is spread over several folders because file systems
  // limit a single name, commonly to 255 bytes.
  for (int I = 0; I < 7; ++I) Deep += std::string(60, char('a' + I)) + "/";
  const std::string Unit = MakeFile(Deep + "Unit1.pas", UnitText);
  ASSERT_GT(Unit.size(), 400u);
  TMainForm& W = Start();
  Drop({Unit});
  EXPECT_EQ(W.CurrentFile(), Unit);
  // The text is compared as well, so a name cut short on the way could not pass by showing the
  // right caption over an empty document.
  EXPECT_EQ(W.Document().ToLines(), LoadSource(Unit).ToLines());
}

} // namespace
