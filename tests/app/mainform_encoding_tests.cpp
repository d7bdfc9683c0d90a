// View > Encoding and the sources it is for: UTF-16 files shown as their
// text, a code page chosen for a file and kept for it, the encoding in the
// status bar, and bytes that do not decode.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include "export/ByteSink.h"
#include "export/HtmlExport.h"
#include "app/FindBar.h"
#include "export/RtfExport.h"
#include "tests/app/mainform_support.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"

namespace {

// Ends in a slash, so the tests append a bare file name to it.
const std::string Samples = std::string(TW_TEST_DATA) + "/encodings/";

// Helpers for tests that change something in the window and look again: each one except
// SampleLines reads the live window when called, so Start() has to come first and a result taken
// earlier can serve as the "before" value.
class EncodingTest : public MainWindowTest {
protected:
  std::vector<std::string> ViewLines() const {
    std::vector<std::string> Lines;
    for (int I = 0; I < Window->View()->GetLineCount(); ++I) Lines.emplace_back(Window->View()->LineText(I));
    return Lines;
  }
  // Grabs only what the viewport shows, so two images can be compared only if the window had the
  // same size for both.
  QImage Shown() const { return Window->View()->viewport()->grab().toImage(); }
  // Finds an entry by its object name, "Encoding_" plus the key, as in "Encoding_koi8-r". An
  // unknown key is recorded with ADD_FAILURE, because the ASSERT macros cannot be used in a
  // function that returns a value.
  QAction* Entry(const char* Key) const {
    QAction* Found = Window->EncodingMenu->findChild<QAction*>(QStringLiteral("Encoding_") + QLatin1String(Key));
    if (Found == nullptr) ADD_FAILURE() << "no entry for " << Key;
    return Found;
  }
  // The checked entry, after the menu was about to show.
  QString Checked() const {
    emit Window->EncodingMenu->aboutToShow();
    // Joins the names of all checked entries instead of stopping at the first: two check marks
    // give a string no test expects, and none gives an empty one.
    QStringList Names;
    for (const QAction* Action : Window->EncodingMenu->actions())
      if (Action->isChecked()) Names << Action->objectName();
    return Names.join(u' ');
  }
  QString Field() const { return Window->EncodingField()->text(); }
  // How many times the find bar finds Text in the document.
  std::size_t Found(const QString& Text) const {
    Window->FindAction->trigger();
    Window->FindBar()->Box()->setText(Text);
    Window->FindBar()->SearchNow();
    // Counted before the bar closes, so the result does not depend on what closing does to the
    // matches.
    const std::size_t Count = Window->FindBar()->Matches().size();
    Window->FindBar()->Close();
    return Count;
  }
  // The expected text comes from the UTF-8 sample through LoadSource, not through the window. The
  // other Cyrillic samples are compared with it, so they must be edited together.
  std::vector<std::string> SampleLines() const { return LoadSource(Samples + "Cyrillic.utf8.pas").ToLines(); }
};

TEST_F(EncodingTest, MenuListsAutomaticThenTheEncodingsAndWaitsForAFile) {
  TMainForm& W = Start();
  ASSERT_NE(W.EncodingMenu, nullptr);
  EXPECT_TRUE(W.ViewMenu->actions().contains(W.EncodingMenu->menuAction()));
  EXPECT_EQ(W.EncodingMenu->title(), "&Encoding");
  // No file is open yet, so there is nothing an encoding could be chosen for.
  EXPECT_FALSE(W.EncodingMenu->isEnabled());
  QStringList Texts;
  for (const QAction* Action : W.EncodingMenu->actions())
    if (!Action->isSeparator()) Texts << Action->text();
  // One entry for each known encoding, plus Automatic; separators were left out above. A new
  // encoding therefore needs no change here.
  ASSERT_EQ(Texts.size(), static_cast<qsizetype>(SourceEncodings().size()) + 1);
  EXPECT_EQ(Texts.front(), "&Automatic");
  EXPECT_TRUE(Texts.contains("Windows-1251 (Cyrillic)"));
  EXPECT_TRUE(Texts.contains("UTF-16 LE"));
  EXPECT_EQ(Checked(), "Encoding_auto");
}

// Shown, saved and copied as the text they hold: just as the same text in
// UTF-8, to the pixel.
TEST_F(EncodingTest, Utf16FilesAreShownSavedAndCopiedAsTheirText) {
  TMainForm& W = Start({QString::fromStdString(Samples + "Cyrillic.utf8.pas")});
  // Sized before the reference image is taken; the UTF-16 files are later opened in this same
  // window, so the images can match to the pixel.
  W.resize(700, 400);
  const QImage Expected = Shown();
  // Counts the pixels that differ from the top left one, taken as background. Without this check
  // two blank views would compare as equal and the image test below would prove nothing.
  int Inked = 0;
  for (int Y = 0; Y < Expected.height(); ++Y)
    for (int X = 0; X < Expected.width(); ++X) Inked += Expected.pixel(X, Y) != Expected.pixel(0, 0);
  ASSERT_GT(Inked, 1000) << "the text is drawn";
  ASSERT_EQ(ViewLines(), SampleLines());
  W.SelectAllAction->trigger();
  W.CopyAction->trigger();
  const QString ExpectedCopy = QApplication::clipboard()->mimeData()->text();
  ASSERT_TRUE(ExpectedCopy.contains(QStringLiteral("Здравствуй, мир!")));

  for (const char* File : {"Cyrillic.utf16le.pas", "Cyrillic.utf16be.pas"}) {
    SCOPED_TRACE(File);
    W.OpenFile(Samples + File);
    EXPECT_EQ(ViewLines(), SampleLines());
    // The expected name follows from the file name: "Cyrillic.utf16be.pas" has no "le" anywhere in
    // it, so it gives UTF-16 BE.
    EXPECT_EQ(Field(), std::string(File).find("le") != std::string::npos ? "UTF-16 LE" : "UTF-16 BE");
    EXPECT_EQ(Checked(), "Encoding_auto");
    EXPECT_TRUE(Shown() == Expected) << "the view shows what it shows for the UTF-8 text";
    EXPECT_EQ(Found(QStringLiteral("мир")), 1u);
    W.SelectAllAction->trigger();
    W.CopyAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), ExpectedCopy);

    TMemorySink Html, Rtf;
    // The expected files are made from the UTF-8 sample, while the HTML title is the name of the
    // UTF-16 file that is open. Equal bytes mean that nothing of the source encoding reaches the
    // export.
    WriteHtml(LoadSource(Samples + "Cyrillic.utf8.pas"), Html, File, TokenStyles);
    TDocumentOptions Backgrounds;
    Backgrounds.Backgrounds = true;
    WriteRtf(LoadSource(Samples + "Cyrillic.utf8.pas"), Rtf, TokenStyles, Backgrounds);
    Dialogs.SaveAnswers = {QPath("out.html")};
    // The second round finds out.html from the first and has to agree to replacing it. Assigning a
    // new list also drops an answer the first round did not use.
    Dialogs.ReplaceAnswers = {true};
    W.SaveAsHtmlAction->trigger();
    EXPECT_EQ(ReadBytes(Path("out.html")), Html.Bytes());
    Dialogs.SaveAnswers = {QPath("out.rtf")};
    Dialogs.ReplaceAnswers = {true};
    W.SaveAsRtfAction->trigger();
    EXPECT_EQ(ReadBytes(Path("out.rtf")), Rtf.Bytes());
  }
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(EncodingTest, ChosenCodePageRereadsTheFileAndIsKeptForItAlone) {
  const std::string Legacy = MakeFile("Legacy.pas", ReadBytes(Samples + "Cyrillic.cp1251.pas"));
  // E9 is é in Windows-1252; alone before a quote it is not valid UTF-8.
  const std::string Other = MakeFile("Other.pas", "x := 'caf\xE9';\r\n");
  TMainForm& W = Start({QString::fromStdString(Legacy)});
  EXPECT_TRUE(W.EncodingMenu->isEnabled());
  EXPECT_EQ(Field(), "Windows-1252");
  EXPECT_NE(ViewLines(), SampleLines());

  // Searched before the change too, so that the single match afterwards shows that the find bar
  // works on the reread text.
  EXPECT_EQ(Found(QStringLiteral("Здравствуй")), 0u);
  Entry("windows-1251")->trigger();
  EXPECT_EQ(ViewLines(), SampleLines());
  EXPECT_EQ(Field(), "Windows-1251");
  EXPECT_EQ(Found(QStringLiteral("Здравствуй")), 1u);
  EXPECT_EQ(Checked(), "Encoding_windows-1251");
  // Read while the window is still open: the choice is stored when it is made, not on closing. The
  // entry is a number, the encoding's key, a space and the full path.
  EXPECT_NE(ReadBytes(Settings).find("[Encodings]\n1=windows-1251 " + Legacy + "\n"), std::string::npos)
      << ReadBytes(Settings);

  // Another file is read automatically, and the first by its choice again.
  W.OpenFile(Other);
  EXPECT_EQ(Field(), "Windows-1252");
  EXPECT_EQ(Checked(), "Encoding_auto");
  // Text read as Windows-1252 comes back with the file's own byte E9, whereas the windows-1251
  // text above equals the lines of the UTF-8 sample.
  EXPECT_EQ(ViewLines(), std::vector<std::string>{"x := 'caf\xE9';"});
  W.OpenFile(Legacy);
  EXPECT_EQ(Field(), "Windows-1251");
  EXPECT_EQ(ViewLines(), SampleLines());

  // And after a new start.
  Close();
  // No entry is triggered after this start, so the encoding can only come from what was kept.
  TMainForm& Again = Start({QString::fromStdString(Legacy)});
  EXPECT_EQ(Field(), "Windows-1251");
  EXPECT_EQ(ViewLines(), SampleLines());
  TMemorySink Html;
  WriteHtml(LoadSource(Samples + "Cyrillic.utf8.pas"), Html, "Legacy.pas", TokenStyles);
  Dialogs.SaveAnswers = {QPath("Legacy.html")};
  Again.SaveAsHtmlAction->trigger();
  EXPECT_EQ(ReadBytes(Path("Legacy.html")), Html.Bytes());

  // Automatic forgets the choice.
  Entry("auto")->trigger();
  EXPECT_EQ(Field(), "Windows-1252");
  // Searched without the number in front, so the entry must be gone under any number.
  EXPECT_EQ(ReadBytes(Settings).find("windows-1251 " + Legacy), std::string::npos) << ReadBytes(Settings);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(EncodingTest, BytesThatDoNotDecodeAreShownAndTheStatusTextSaysWhere) {
  const std::string Bad = MakeFile("Bad.pas", "a\r\n'\x98'\r\n");
  const std::string Good = MakeFile("Good.pas", "b\r\n");
  TMainForm& W = Start({QString::fromStdString(Bad)});
  Entry("windows-1251")->trigger();
  EXPECT_EQ(ViewLines(), (std::vector<std::string>{"a", "'\xEF\xBF\xBD'"}));
  EXPECT_EQ(W.StatusText()->text(), "line 2: a byte that is not Windows-1251 is shown as U+FFFD");
  W.OpenFile(Good);
  // The note belongs to the file it was made for and goes when another one is opened.
  EXPECT_EQ(W.StatusText()->text(), "");
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// The choice is kept, but the mark decides how the file is read.
TEST_F(EncodingTest, AByteOrderMarkOverridesTheChoiceAndTheStatusTextSaysSo) {
  const std::string Wide = MakeFile("Wide.pas", ReadBytes(Samples + "Cyrillic.utf16be.pas"));
  const std::string Marked = MakeFile("Marked.pas", "\xEF\xBB\xBFx := 'caf\xC3\xA9';\r\n");
  TMainForm& W = Start({QString::fromStdString(Wide)});
  Entry("windows-1251")->trigger();
  EXPECT_EQ(ViewLines(), SampleLines());
  EXPECT_EQ(Field(), "UTF-16 BE");
  // Menu and status bar differ on purpose here: the menu shows the choice that was made, the field
  // the encoding in use.
  EXPECT_EQ(Checked(), "Encoding_windows-1251");
  EXPECT_EQ(W.StatusText()->text(), "The file starts with a byte order mark, which decides: read as UTF-16 BE");
  W.OpenFile(Marked);
  Entry("koi8-r")->trigger();
  // The UTF-8 mark stays in the text as the first three bytes of the first line.
  EXPECT_EQ(ViewLines(), std::vector<std::string>{"\xEF\xBB\xBFx := 'caf\xC3\xA9';"});
  EXPECT_EQ(Field(), "UTF-8");
  EXPECT_EQ(W.StatusText()->text(), "The file starts with a byte order mark, which decides: read as UTF-8");
  Entry("auto")->trigger();
  // With no choice to override, the mark decides without a note.
  EXPECT_EQ(W.StatusText()->text(), "");
}

TEST_F(EncodingTest, AChoiceForAFileThatIsGoneLeavesTheDocument) {
  const std::string Legacy = MakeFile("Legacy.pas", ReadBytes(Samples + "Cyrillic.cp1251.pas"));
  Start({QString::fromStdString(Legacy)});
  const std::vector<std::string> Before = ViewLines();
  // Removed after it was opened, so the text is still in the view but choosing an encoding has no
  // file to reread.
  std::filesystem::remove(Legacy);
  Entry("windows-1251")->trigger();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QString::fromStdString(Legacy))) << Dialogs.Messages[0].Text.toStdString();
  EXPECT_EQ(ViewLines(), Before);
  EXPECT_EQ(Field(), "Windows-1252");
  EXPECT_EQ(Checked(), "Encoding_auto");
  // The settings file may not exist at all, and it is read only if it does. Either way the failed
  // choice must not have been stored.
  EXPECT_FALSE(std::filesystem::exists(Settings) && ReadBytes(Settings).find("Encodings") != std::string::npos);
}

} // namespace
