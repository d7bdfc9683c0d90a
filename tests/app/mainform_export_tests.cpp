// The two save commands of the File menu and the file dialogs behind every
// question: what is proposed, what is written, and what is refused.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "export/HtmlExport.h"
#include "export/RtfExport.h"
#include "tests/app/mainform_support.h"
#include "tokenizer/LoadSource.h"

namespace {

// Holds the characters that the formats treat as syntax: < > and & for HTML, braces for RTF.
const std::string UnitText = "unit Unit1;\r\n{ say <hi> & bye }\r\ninterface\r\nconst S = 'x';\r\n"
                             "implementation\r\nend.\r\n";

// What differs between the two save commands, so that one test body can run both. The action is a
// pointer to a member because these tables are constants, while each test makes its own window.
struct TFormat {
  const char* Name;
  QAction* TMainForm::*Action;
  const char* Title;
  const char* Filter;
  // Without the dot, as the dialog takes it; Extension has the dot, for building file names.
  const char* Suffix;
  const char* Extension;
};

const TFormat Html{"Html", &TMainForm::SaveAsHtmlAction, "Save file in HTML format ...",
                   "HTML Files (*.html, *.htm)|*.html; *.htm", "html", ".html"};
const TFormat Rtf{"Rtf", &TMainForm::SaveAsRtfAction, "Save file in Rich Text format ...",
                  "Rich Text Files (*.rtf)|*.rtf", "rtf", ".rtf"};

// The window writes with the program's styles, whatever they are.
std::string HtmlOf(const TSourceText& Source, const std::string& Title) {
  TMemorySink Out;
  // The title is part of the output, so a caller comparing bytes must pass the one the window
  // uses: the document's name without its folder.
  WriteHtml(Source, Out, Title, TokenStyles);
  return Out.Bytes();
}
// The window saves RTF with the tokens' backgrounds, as the view shows them.
std::string RtfOf(const TSourceText& Source) {
  TMemorySink Out;
  TDocumentOptions Options;
  Options.Backgrounds = true;
  WriteRtf(Source, Out, TokenStyles, Options);
  return Out.Bytes();
}

class ExportTest : public MainWindowTest {
protected:
  // Queues a single answer for the save dialog and triggers the command; std::nullopt stands for a
  // dialog left without a file name. The queue is replaced, so an answer that an earlier command
  // did not use cannot reach this one.
  void Run(const TFormat& Format, const std::optional<QString>& Answer) {
    Dialogs.SaveAnswers = {Answer};
    (Window.get()->*Format.Action)->trigger();
  }
  // Checks what is fixed for a format. The proposed file name depends on the document and is left
  // to the tests.
  void ExpectRequest(const TFileRequest& Request, const TFormat& Format) {
    EXPECT_EQ(Request.Title, Format.Title);
    EXPECT_EQ(Request.Filter, Format.Filter);
    EXPECT_EQ(Request.DefaultSuffix, Format.Suffix);
  }
};

TEST_F(ExportTest, NothingHappensWithoutADocument) {
  Start();
  // An answer is ready for each command, so a dialog opened by mistake would be recorded and could
  // lead to a file.
  for (const TFormat* Format : {&Html, &Rtf}) Run(*Format, QPath("out.x"));
  EXPECT_TRUE(Dialogs.SaveRequests.empty());
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("out.x")));
}

TEST_F(ExportTest, ProposedNamesReplaceOrAddTheExtension) {
  // Only the last extension of the name itself is replaced: "Unit1.Part.dpr" keeps ".Part", and
  // the dot in the folder "src.d" does not count as the start of one.
  struct {
    const char *Document, *HtmlName, *RtfName;
  } const Cases[] = {
      {"src/Unit1.pas", "src/Unit1.html", "src/Unit1.rtf"},
      {"src/README", "src/README.html", "src/README.rtf"},
      {"src.d/README", "src.d/README.html", "src.d/README.rtf"},
      {"src/Unit1.Part.dpr", "src/Unit1.Part.html", "src/Unit1.Part.rtf"},
  };
  for (const auto& Case : Cases) {
    const std::string Document = MakeFile(Case.Document, UnitText);
    Start({QString::fromStdString(Document)});
    // Emptied in each round, so that two commands give two requests, HTML at index 0 and RTF at
    // index 1.
    Dialogs.SaveRequests.clear();
    Run(Html, std::nullopt);
    Run(Rtf, std::nullopt);
    ASSERT_EQ(Dialogs.SaveRequests.size(), 2u);
    EXPECT_EQ(Dialogs.SaveRequests[0].FileName, QPath(Case.HtmlName));
    EXPECT_EQ(Dialogs.SaveRequests[1].FileName, QPath(Case.RtfName));
  }
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(ExportTest, EachCommandSetsItsOwnDialogEveryTime) {
  const std::string Document = MakeFile("Unit1.pas", UnitText);
  Start({QString::fromStdString(Document)});
  // Each command follows the other, and HTML also follows itself, so a title, filter or suffix
  // left over from the previous request would show.
  const TFormat* Order[] = {&Rtf, &Html, &Rtf, &Html, &Html};
  for (const TFormat* Format : Order) Run(*Format, std::nullopt);
  ASSERT_EQ(Dialogs.SaveRequests.size(), std::size(Order));
  for (std::size_t I = 0; I < std::size(Order); ++I) {
    SCOPED_TRACE(I);
    ExpectRequest(Dialogs.SaveRequests[I], *Order[I]);
  }
}

TEST_F(ExportTest, WritesWhatTheWritersMakeAndAsksBeforeReplacing) {
  const std::string Document = MakeFile("src/Unit1.pas", UnitText);
  Start({QString::fromStdString(Document)});
  // Loaded apart from the window; the expected bytes come from calling the writers on it directly.
  const TSourceText Source = LoadSource(Document);
  const std::string Older = "an older file, longer than nothing at all";
  std::filesystem::create_directories(Dir / "out");
  struct TCase {
    const char* Name;
    // A reference, so that the address tells below which of the two formats the case uses.
    const TFormat& Format;
    const char* Answer;            // what the dialog returns, under out/
    bool Exists;                   // the target is there before
    std::optional<bool> Replace;   // the answer to the question; none: not asked
    // Null if nothing may be written; the file named by Answer must then keep its old text.
    const char* Written;           // the file that must hold the export, under out/
  };
  const TCase Cases[] = {
      {"new file, no question", Html, "new.html", false, std::nullopt, "new.html"},
      {"existing file replaced", Html, "old.html", true, true, "old.html"},
      {"existing file kept", Rtf, "keep.rtf", true, false, nullptr},
      {"no extension typed: .html added", Html, "plain", false, std::nullopt, "plain.html"},
      {"no extension typed: .rtf added", Rtf, "plain", false, std::nullopt, "plain.rtf"},
      {"the added extension names an existing file", Rtf, "was", true, true, "was.rtf"},
      {"another extension is kept", Html, "notes.txt", false, std::nullopt, "notes.txt"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The file to look at, after any extension was added. For the answer "was" it is out/was.rtf,
    // which is created beforehand, and the question must name that file and not "was".
    const std::string Target =
        Path(std::string("out/") + (Case.Written ? Case.Written : Case.Answer));
    // MakeFile takes a path below Dir, so the folder and the slash after it are cut off again.
    if (Case.Exists) MakeFile(Target.substr(Dir.string().size() + 1), Older);
    Dialogs.ReplaceQuestions.clear();
    // Answered only where a question is expected; the count below checks that none came in the
    // other cases.
    if (Case.Replace) Dialogs.ReplaceAnswers = {*Case.Replace};
    Run(Case.Format, QPath(std::string("out/") + Case.Answer));
    ASSERT_EQ(Dialogs.ReplaceQuestions.size(), Case.Replace ? 1u : 0u);
    if (Case.Replace) {
      EXPECT_EQ(Dialogs.ReplaceQuestions[0].Title, "Tintwell");
      EXPECT_EQ(Dialogs.ReplaceQuestions[0].Text, QString::fromStdString(Target));
    }
    const std::string Expected = &Case.Format == &Html ? HtmlOf(Source, "Unit1.pas") : RtfOf(Source);
    EXPECT_EQ(ReadBytes(Target), Case.Written ? Expected : Older);
  }
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(ReadBytes(Document), UnitText);
  // Lists the folder as a whole, which also finds files that no case names: a temporary one, or a
  // "plain" without its extension. The iterator has no fixed order, hence the sort.
  std::vector<std::string> Left;
  for (const auto& Entry : std::filesystem::directory_iterator(Dir / "out"))
    Left.push_back(Entry.path().filename().string());
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"keep.rtf", "new.html", "notes.txt", "old.html",
                                            "plain.html", "plain.rtf", "was.rtf"}))
      << "no temporary left, no file without its extension";
}

// The real question box: Replace must be chosen on purpose.
TEST(ReplaceBox, OffersReplaceAndCancelWithCancelTheDefault) {
  // This test has no window fixture, and Qt needs the application object before any widget is
  // made.
  EnsureApplication();
  const auto Box = TQtDialogs::MakeReplaceBox(nullptr, "Tintwell", "/tmp/x.html");
  EXPECT_EQ(Box->windowTitle(), "Tintwell");
  EXPECT_TRUE(Box->text().contains("\"/tmp/x.html\""));
  // A line break in a name cannot fake a line of the question.
  EXPECT_TRUE(TQtDialogs::MakeReplaceBox(nullptr, "Tintwell", "/tmp/x\n\x1b[2J.html")
                  ->text()
                  .startsWith("\"/tmp/x^J^[[2J.html\" already exists.\n"));
  // The order of the buttons depends on the platform's style, so they are compared sorted.
  QStringList Buttons;
  for (const QAbstractButton* Button : Box->buttons()) Buttons << Button->text();
  Buttons.sort();
  EXPECT_EQ(Buttons, (QStringList{"&Cancel", "&Replace"}));
  ASSERT_NE(Box->defaultButton(), nullptr);
  // Enter and Escape both lead to Cancel, so neither key alone replaces a file.
  EXPECT_EQ(Box->defaultButton()->text(), "&Cancel");
  ASSERT_NE(Box->escapeButton(), nullptr);
  EXPECT_EQ(Box->escapeButton()->text(), "&Cancel");
}

// Saved files say which characters they hold, as the view reads them.
TEST_F(ExportTest, SavedFilesCarryTheCharactersTheViewShows) {
  struct {
    const char* Name;
    std::string Text;
    std::string Charset;
    std::string RtfCharacter;
  } const Cases[] = {
      {"Utf8", "unit U; { caf\xC3\xA9 }\r\nend.\r\n", "utf-8", "caf\\u233\\'e9"},
      {"Windows1252", "unit U; { caf\xE9 }\r\nend.\r\n", "windows-1252", "caf\\'e9"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Document = MakeFile(std::string("src/") + Case.Name + ".pas", Case.Text);
    Start({QString::fromStdString(Document)});
    const std::string HtmlOut = (Dir / "out" / (std::string(Case.Name) + ".html")).string();
    const std::string RtfOut = (Dir / "out" / (std::string(Case.Name) + ".rtf")).string();
    // Made before the commands run, because an export does not create a missing folder.
    std::filesystem::create_directories(Dir / "out");
    Run(Html, QString::fromStdString(HtmlOut));
    Run(Rtf, QString::fromStdString(RtfOut));
    EXPECT_NE(ReadBytes(HtmlOut).find("<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
                                     Case.Charset + "\">\r\n"),
              std::string::npos);
    const std::string RtfText = ReadBytes(RtfOut);
    // Searching backwards from position 0 can only match at the start, so this tests how the file
    // begins.
    EXPECT_EQ(RtfText.rfind("{\\rtf1\\ansi\\ansicpg1252\\deff0", 0), 0u) << RtfText;
    EXPECT_NE(RtfText.find(Case.RtfCharacter), std::string::npos) << RtfText;
  }
}

TEST_F(ExportTest, TheOpenDocumentIsNeverTheOutput) {
  const std::string Document = MakeFile("src/Unit1.pas", UnitText);
  // A second name for the same file, which comparing paths as text would not reveal.
  std::filesystem::create_symlink(Document, Path("link.pas"));
  Start({QString::fromStdString(Document)});
  // The same file as its plain path, with a "./" in the middle and through the link. Each must be
  // refused.
  const QString Spellings[] = {QString::fromStdString(Document), QPath("src/./Unit1.pas"),
                               QPath("link.pas")};
  for (const QString& Chosen : Spellings) {
    SCOPED_TRACE(Chosen.toStdString());
    Dialogs.Messages.clear();
    Run(Html, Chosen);
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
    // The message repeats the name as it was chosen, not the document's own path.
    EXPECT_TRUE(Dialogs.Messages[0].Text.contains(Chosen));
    EXPECT_EQ(ReadBytes(Document), UnitText);
  }
  // The link must still be a link, not a new file put in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.pas")));
}

TEST_F(ExportTest, AnOutputThatCannotBeCreatedIsReported) {
  const std::string Document = MakeFile("Unit1.pas", UnitText);
  // A folder already has this name, so no file can be created under it.
  std::filesystem::create_directories(Path("taken.html"));
  Start({QString::fromStdString(Document)});
  struct {
    const char* Name;
    std::string Output;
  } const Cases[] = {{"missing folder", Path("no/such/dir/Unit1.html")},
                     {"a folder of that name", Path("taken.html")}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Dialogs.Messages.clear();
    Run(Html, QString::fromStdString(Case.Output));
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
    EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
    // Only the fixed part of the message is compared. The reason after it may differ between
    // systems, so the test asks just that there is one.
    const QString Prefix = QString::fromStdString("Cannot create file \"" + Case.Output + "\". ");
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(Prefix))
        << Dialogs.Messages[0].Text.toStdString();
    EXPECT_GT(Dialogs.Messages[0].Text.size(), Prefix.size()) << "the reason follows";
  }
  // The missing folders were not created on the way to the failure.
  EXPECT_FALSE(std::filesystem::exists(Path("no")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.html")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("taken.html")));
  EXPECT_EQ(Window->CurrentFile(), Document) << "the document stays";
}

// Caps the size of files this process may write while it lives.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FSaved);
    FSignal = std::signal(SIGXFSZ, SIG_IGN); // a write past the cap then fails with EFBIG
    // Starts from the saved limits and lowers only the soft one. An unprivileged process may raise
    // that again up to the hard limit, which the destructor relies on; a lowered hard limit could
    // not be undone.
    rlimit Limit = FSaved;
    Limit.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limit);
  }
  // Lifts the cap before the old signal handling returns. In the other order there would be a
  // moment when a write past the cap could end the process, which is what SIGXFSZ does by default.
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FSaved);
    std::signal(SIGXFSZ, FSignal);
  }

private:
  rlimit FSaved{};
  // The handling found by the constructor, put back by the destructor.
  void (*FSignal)(int) = nullptr;
};

TEST_F(ExportTest, AFailedExportLeavesTheExistingFileAsItWas) {
  std::string Big;
  // Each line has at least 30 characters, so the source alone is about 60000 bytes and its export
  // goes far beyond the cap of 4096 set below.
  for (int I = 0; I < 2000; ++I) Big += "  Writeln('line " + std::to_string(I) + "'); { more }\n";
  const std::string Document = MakeFile("Unit1.pas", Big);
  Start({QString::fromStdString(Document)});
  for (const TFormat* Format : {&Html, &Rtf}) {
    SCOPED_TRACE(Format->Name);
    const std::string Out = MakeFile(std::string("out/kept") + Format->Extension, "precious");
    Dialogs.Messages.clear();
    // The target exists, so the question comes first; agreeing to it makes sure that the failure
    // happens in the writing itself.
    Dialogs.ReplaceAnswers = {true};
    {
      // Lives only for the one command. The checks after it and the next round's MakeFile write
      // without a cap.
      const TFileSizeLimit Limit(4096);
      Run(*Format, QString::fromStdString(Out));
    }
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
    // The message names the file and why it could not be written.
    EXPECT_TRUE(Dialogs.Messages[0].Text.startsWith(QString::fromStdString("Cannot write file \"" + Out + "\". ")))
        << Dialogs.Messages[0].Text.toStdString();
    EXPECT_GT(Dialogs.Messages[0].Text.size(), QString::fromStdString("Cannot write file \"" + Out + "\". ").size());
    // Replacing was agreed to, yet the old content must survive until a complete new file is
    // ready.
    EXPECT_EQ(ReadBytes(Out), "precious");
  }
  // One file for each format, kept.html and kept.rtf; a third would be a leftover of a failed
  // export.
  std::size_t Left = 0;
  for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir / "out")) ++Left;
  EXPECT_EQ(Left, 2u) << "no temporary file is left behind";
}

// Every label shows its patterns once, in the form Qt filters by.
TEST(DialogFilters, PatternsBecomeWhatQtFiltersBy) {
  // Patterns in a label's last parentheses are not repeated if they are the same as the pair's
  // own, whichever of comma, semicolon or space divides them. Otherwise the label stays whole and
  // the patterns follow: "Fewer (*.a)" with *.a;*.b becomes "Fewer (*.a) (*.a *.b)". Several pairs
  // are joined by ";;", and an empty filter stays empty.
  struct {
    const char *Ours, *Qt;
  } const Cases[] = {
      {"Delphi Files (*.pas;*.dpr)|*.pas;*.dpr", "Delphi Files (*.pas *.dpr)"},
      {"HTML Files (*.html, *.htm)|*.html; *.htm", "HTML Files (*.html *.htm)"},
      {"Rich Text Files (*.rtf)|*.rtf", "Rich Text Files (*.rtf)"},
      {"Pascal|*.pas|All|*", "Pascal (*.pas);;All (*)"},
      {"All Files (*)|*", "All Files (*)"},
      {"Two (*.a *.b)|*.a;*.b", "Two (*.a *.b)"},
      {"Other (see notes)|*.txt", "Other (see notes) (*.txt)"},
      {"Fewer (*.a)|*.a;*.b", "Fewer (*.a) (*.a *.b)"},
      {"", ""},
  };
  for (const auto& Case : Cases) EXPECT_EQ(QtNameFilters(Case.Ours), Case.Qt) << Case.Ours;
}

TEST(DialogFilters, TheFirstPairMatchingANameInAnyCase) {
  // *.pas stands in two pairs, so Unit1.pas shows that the first one wins. "/src/pas" has no dot
  // and falls through to "*".
  const QString Filter = QStringLiteral("Delphi|*.pas;*.dpr|Pascal|*.pas;*.pp;*.inc|All|*");
  struct {
    const char *Name, *Expected;
  } const Cases[] = {
      {"/src/Unit1.pas", "Delphi"}, {"/src/MAIN.DPR", "Delphi"}, {"/rtl/system.pp", "Pascal"},
      {"/rtl/Defines.INC", "Pascal"}, {"/doc/readme.txt", "All"}, {"/src/pas", "All"},
  };
  for (const auto& Case : Cases) EXPECT_EQ(FilterMatching(Filter, Case.Name), Case.Expected) << Case.Name;
  // Without a pair for everything, a name that matches nothing gives an empty description.
  EXPECT_EQ(FilterMatching(QStringLiteral("Delphi|*.pas"), QStringLiteral("x.pp")), "");
}

// Adds nothing to the base fixture; it gives the dialog tests a suite name of their own.
class FileDialogTest : public MainWindowTest {};

// The names the dialog lists in its folder, once it has read it.
QStringList Listed(QFileDialog& Dialog) {
  // Looks inside Qt's own dialog, so the native one must be switched off. If the parts are not
  // found, the text returned matches no expected list and shows up in the failure.
  auto* Model = Dialog.findChild<QFileSystemModel*>();
  auto* List = Dialog.findChild<QListView*>("listView");
  if (!Model || !List) return {QStringLiteral("<no file list>")};
  QElapsedTimer Clock;
  Clock.start();
  QModelIndex Root;
  // The model reads the folder in the background and reports through events, so they are processed
  // until rows are there and nothing is left to fetch. A folder in which nothing is listed takes
  // the full five seconds.
  while (Clock.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Root = List->rootIndex();
    if (Root.isValid() && !Model->canFetchMore(Root) && Model->rowCount(Root) > 0) break;
  }
  QTest::qWait(100); // the filter may still be applied after the first rows
  QStringList Names;
  for (int Row = 0; Row < Model->rowCount(Root); ++Row) {
    const QModelIndex Index = Model->index(Row, 0, Root);
    // A file that the filter rejects may still have a row in the model, so rows that are hidden or
    // disabled are left out.
    if (!List->isRowHidden(Row) && (Model->flags(Index) & Qt::ItemIsEnabled))
      Names << Model->fileName(Index);
  }
  Names.sort();
  return Names;
}

TEST_F(FileDialogTest, OpenDialogListsByEachOfItsFiltersAndTakesOne) {
  // Twelve files: some for each filter, and c.txt, d.html and README, which only "All Files"
  // lists.
  for (const char* Name : {"a.pas", "b.dpr", "c.txt", "d.html", "e.pp", "f.inc", "g.lpr", "h.dpk",
                           "README", "i.dfm", "j.lfm", "k.fmx"})
    MakeFile(Name, "x");
  // The filter as the window asks for it.
  Start();
  // Lets the window build the request, so that its real filter is tested and not a copy of it.
  Window->OpenAction->trigger();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  TFileRequest Request = Dialogs.OpenRequests[0];
  // Points the dialog at the test's own folder, where the names to be listed are known.
  Request.Directory = QString::fromStdString(Dir.string());
  const auto Dialog = TQtDialogs::MakeOpenDialog(nullptr, Request);
  // Listed() needs the model and the list view that only Qt's own dialog has.
  Dialog->setOption(QFileDialog::DontUseNativeDialog);
  Dialog->show();
  EXPECT_EQ(Dialog->windowTitle(), "Open Delphi File ...");
  EXPECT_EQ(Dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(Dialog->acceptMode(), QFileDialog::AcceptOpen);
  const QStringList Filters = Dialog->nameFilters();
  ASSERT_EQ(Filters.size(), 4);
  EXPECT_EQ(Filters[0], "Delphi Files (*.pas *.dpr)");
  // Only the start of this long label is compared; the listing below shows what its patterns let
  // through.
  EXPECT_TRUE(Filters[1].startsWith("Pascal Files (*.pas *.")) << Filters[1].toStdString();
  EXPECT_EQ(Filters[2], "Form Files (*.dfm *.lfm *.fmx)");
  EXPECT_EQ(Filters[3], "All Files (*)");
  EXPECT_EQ(Dialog->selectedNameFilter(), Filters[1]) << "without a document, every Pascal source";
  EXPECT_EQ(Listed(*Dialog), (QStringList{"a.pas", "b.dpr", "e.pp", "f.inc", "g.lpr", "h.dpk"}));
  Dialog->selectNameFilter(Filters[0]);
  EXPECT_EQ(Listed(*Dialog), (QStringList{"a.pas", "b.dpr"}));
  Dialog->selectNameFilter(Filters[2]);
  EXPECT_EQ(Listed(*Dialog), (QStringList{"i.dfm", "j.lfm", "k.fmx"}));
  Dialog->selectNameFilter(Filters[3]);
  EXPECT_EQ(Listed(*Dialog).size(), 12);

  // With a document open, the filter that lists it.
  struct {
    const char* Name;
    // The label is given twice because the dialog rewrites it: "(*.pas;*.dpr)" in the request
    // becomes "(*.pas *.dpr)" in what the user sees.
    const char* Selected; // the program's description
    const char* Shown;    // how the dialog's label starts
  } const Cases[] = {{"a.pas", "Delphi Files (*.pas;*.dpr)", "Delphi Files (*.pas *.dpr)"},
                     {"e.pp", "Pascal Files", "Pascal Files (*.pas *."},
                     {"f.inc", "Pascal Files", "Pascal Files (*.pas *."},
                     {"j.lfm", "Form Files", "Form Files (*.dfm"},
                     {"c.txt", "All Files (*)", "All Files (*)"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The open document decides the filter of the next request. a.pas fits both the Delphi and the
    // Pascal filter and gets Delphi, the first of them.
    Window->OpenFile(Path(Case.Name));
    // Drops the requests of earlier rounds, so that index 0 is the one just made.
    Dialogs.OpenRequests.clear();
    Window->OpenAction->trigger();
    ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
    EXPECT_EQ(Dialogs.OpenRequests[0].Selected, Case.Selected);
    const auto Shown = TQtDialogs::MakeOpenDialog(nullptr, Dialogs.OpenRequests[0]);
    EXPECT_TRUE(Shown->selectedNameFilter().startsWith(Case.Shown)) << Shown->selectedNameFilter().toStdString();
  }
}

TEST_F(FileDialogTest, SaveDialogNeverAsksAndAddsItsSuffix) {
  // Made for its folder: the proposed file is to lie in src, which has to exist for the dialog to
  // open there.
  MakeFile("src/Unit1.pas", "x");
  const auto Dialog = TQtDialogs::MakeSaveDialog(
      nullptr, TFileRequest{"Save file in HTML format ...",
                            "HTML Files (*.html, *.htm)|*.html; *.htm", {}, QPath("src/Unit1.html"),
                            "html", {}});
  EXPECT_EQ(Dialog->acceptMode(), QFileDialog::AcceptSave);
  // The window asks itself, after adding a missing extension.
  EXPECT_TRUE(Dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(Dialog->defaultSuffix(), "html");
  // The folder is taken from the proposed name, src/Unit1.html.
  EXPECT_EQ(Dialog->directory().absolutePath(), QPath("src"));
  EXPECT_EQ(Dialog->nameFilters(), (QStringList{"HTML Files (*.html *.htm)"}));
}

} // namespace
