// Paper from the window: Export as PDF writes the command line's pages,
// numbered as the view is; Print draws the same layout, the selected lines
// alone when there is a selection; the preview shows it.

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <cstdio>
#include <sys/wait.h>

#include "export/PdfExport.h"
#include "files/ReadFile.h"
#include "tests/app/mainform_support.h"
#include "tokenizer/LoadSource.h"
#include "view/SourceView.h"

namespace {

// Gives the bytes an export of File should equal, written to memory by the same WritePdf. The
// title is what follows the last slash; for a bare name rfind gives npos, and npos + 1 wraps to 0,
// so the whole name is used.
std::string PdfOf(const std::string& File, bool Numbers) {
  TMemorySink Sink;
  TPageGeometry Geometry;
  Geometry.LineNumbers = Numbers;
  WritePdf(LoadSource(File), Sink, File.substr(File.rfind('/') + 1), TokenStyles, Geometry);
  return Sink.Bytes();
}

// pdftotext's text of Pdf with blanks squeezed, the headers and empty lines
// left out; nullopt without pdftotext.
std::optional<std::vector<std::string>> TextOf(const std::string& Pdf) {
  FILE* Pipe = ::popen(("pdftotext -layout '" + Pdf + "' - 2>/dev/null").c_str(), "r");
  if (!Pipe) return std::nullopt;
  std::string Out;
  char Buffer[4096];
  for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Out.append(Buffer, Got);
  // popen succeeds even when the tool is absent, because it starts a shell that then exits with
  // 127. The exit status, not the null check above, is what detects a missing pdftotext.
  const int Status = ::pclose(Pipe);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return std::nullopt;
  std::vector<std::string> Lines;
  std::string Line;
  // Ends one output line. A page header is recognised by " page " alone, so a source line holding
  // that text would be dropped too and must not occur in the test data.
  const auto Flush = [&] {
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    if (!Line.empty() && Line.find(" page ") == std::string::npos) Lines.push_back(Line);
    Line.clear();
  };
  // Runs of blanks become one and leading ones vanish: "  12   x  := 1" gives "12 x := 1". The
  // form feed between pages counts as a blank, so it never sticks to the first line of a page.
  for (const char C : Out) {
    if (C == '\n') Flush();
    else if (C == ' ' || C == '\f' || C == '\r') { if (!Line.empty() && Line.back() != ' ') Line += ' '; }
    else Line += C;
  }
  // Takes in a last line that has no newline after it.
  Flush();
  return Lines;
}

class PrintTest : public MainWindowTest {
protected:
  TMainForm& OpenShapes() {
    File = std::string(TW_TEST_DATA) + "/Shapes.pas";
    TMainForm& W = Start({QString::fromStdString(File)});
    W.show();
    return W;
  }
  std::string File;
};

TEST_F(PrintTest, ExportAsPdfWritesTheCommandLinesPagesNumberedAsTheView) {
  if (FindPdfFonts().Regular.empty()) GTEST_SKIP() << "no monospace TrueType font (fonts-liberation)";
  TMainForm& W = OpenShapes();
  ASSERT_TRUE(W.View()->ShowLineNums());
  Dialogs.SaveAnswers = {QPath("numbered.pdf")};
  W.ExportPdfAction->trigger();
  // Compared whole, and not printed: they are binary.
  EXPECT_TRUE(ReadFileText(Path("numbered.pdf"), TFileKinds::RegularOnly, 1 << 26) == PdfOf(File, true));
  ASSERT_EQ(Dialogs.SaveRequests.size(), 1u);
  // Ten is the length of "Shapes.pdf": the folder in front of the suggested name is left out of
  // the comparison.
  EXPECT_EQ(Dialogs.SaveRequests[0].FileName.toStdString().substr(Dialogs.SaveRequests[0].FileName.size() - 10),
            "Shapes.pdf");
  W.LineNumbersAction->trigger();
  Dialogs.SaveAnswers = {QPath("plain.pdf")};
  W.ExportPdfAction->trigger();
  EXPECT_TRUE(ReadFileText(Path("plain.pdf"), TFileKinds::RegularOnly, 1 << 26) == PdfOf(File, false));
}

TEST_F(PrintTest, PrintDrawsTheLayoutAndASelectionAlone) {
  TMainForm& W = OpenShapes();
  EXPECT_EQ(W.PrintAction->shortcut(), QKeySequence(QKeySequence::Print));
  // Printing into a PDF file needs no real printer. The result is what PrintTo returns, compared
  // below with page counts.
  const auto PrintToFile = [&](const std::string& Name) {
    QPrinter Printer(QPrinter::HighResolution);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setPageSize(QPageSize(QPageSize::A4));
    Printer.setOutputFileName(QPath(Name));
    return W.PrintTo(Printer);
  };
  TPageGeometry Geometry;
  // Runs before anything is selected, so the whole document is expected.
  EXPECT_EQ(PrintToFile("all.pdf"), MeasurePages(LoadSource(File), Geometry).Pages);
  // Lines 3 to 5 selected, from within the third to the start of the sixth.
  W.View()->SetSelection({2, 3}, {5, 0});
  EXPECT_EQ(PrintToFile("part.pdf"), 1);
  const std::optional<std::vector<std::string>> All = TextOf(Path("all.pdf"));
  // The page counts are already checked by now; without the tool just the text comparison is
  // skipped.
  if (!All) GTEST_SKIP() << "pdftotext is not installed (tests/readers.sh installs it)";
  const TSourceText Source = LoadSource(File);
  // Built in the form TextOf returns. An empty source line stays as its number, so an empty third
  // line gives "3" and is not lost among the empty lines TextOf drops.
  std::vector<std::string> Expected;
  for (std::size_t Line = 0; Line < Source.LineCount(); ++Line) {
    std::string Text(Source.Line(Line));
    std::string Squeezed;
    for (const char C : Text)
      if (C != ' ' || (!Squeezed.empty() && Squeezed.back() != ' ')) Squeezed += C;
    while (!Squeezed.empty() && Squeezed.back() == ' ') Squeezed.pop_back();
    Expected.push_back(std::to_string(Line + 1) + (Squeezed.empty() ? "" : " " + Squeezed));
  }
  EXPECT_EQ(*All, Expected);
  EXPECT_EQ(*TextOf(Path("part.pdf")), (std::vector<std::string>(Expected.begin() + 2, Expected.begin() + 5)));
}

TEST_F(PrintTest, ThePreviewShowsThePages) {
  TMainForm& W = OpenShapes();
  bool Shown = false;
  // Queued before the trigger because the preview runs its own event loop: the check happens
  // inside it, and reject() lets the trigger return. If no preview is found, Shown stays false and
  // the test fails.
  QTimer::singleShot(0, &W, [&] {
    auto* Preview = W.findChild<QPrintPreviewDialog*>("PrintPreview");
    Shown = Preview && Preview->isVisible();
    if (Preview) Preview->reject();
  });
  W.PrintPreviewAction->trigger();
  EXPECT_TRUE(Shown);
}

} // namespace
