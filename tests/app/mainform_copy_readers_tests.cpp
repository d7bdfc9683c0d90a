// The copied RTF read by a real office program: LibreOffice converts it
// headless to HTML, which must hold the text and the styles' colors and
// type. Skips when soffice is missing.

#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include "tests/app/mainform_support.h"
#include "view/SourceView.h"

namespace {

class CopyReadersTest : public MainWindowTest {};

TEST_F(CopyReadersTest, LibreOfficeReadsTheCopiedRtfWithItsColors) {
  const QString Office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (Office.isEmpty()) GTEST_SKIP() << "soffice is not installed (tests/readers.sh installs it)";
  TMainForm& W = Start({QString::fromStdString(
      MakeFile("Colors.pas", "unit Colors; { a \xC3\xA9t\xC3\xA9 note }\nbegin\n  s := 'text';\nend.\n"))});
  TokenStyles[siRes] = {clWhite, 0x800000, true, false};
  TokenStyles[siCom] = {clWhite, 0x008000, false, true};
  TokenStyles[siStr] = {clWhite, 0x0000C0, false, false};
  W.HighlightDocument();
  // From inside the comment to the end.
  W.View()->SetSelection({0, 15}, {3, 4});
  W.CopyAction->trigger();
  const QByteArray Rtf = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf"));
  const std::string Input = MakeFile("copied.rtf", Rtf.toStdString());

  QProcess Convert;
  Convert.start(Office, {QStringLiteral("-env:UserInstallation=file://") + QPath("profile"), "--headless",
                         "--convert-to", "html", "--outdir", QPath("out"), QString::fromStdString(Input)});
  ASSERT_TRUE(Convert.waitForFinished(180000)) << "soffice did not finish";
  const std::string Html = ReadBytes(Path("out/copied.html"));
  ASSERT_FALSE(Html.empty()) << Convert.readAllStandardError().toStdString();
  // The text, the comment's non-ASCII letters included, and nothing from
  // before the selection.
  EXPECT_NE(Html.find("\xC3\xA9t\xC3\xA9 note }"), std::string::npos) << Html;
  EXPECT_NE(Html.find("text"), std::string::npos);
  EXPECT_EQ(Html.find("Colors"), std::string::npos) << "cut before the selection";
  // The colors of comments, reserved words and strings, and their type.
  for (const char* Color : {"#008000", "#000080", "#c00000"})
    EXPECT_NE(Html.find(Color), std::string::npos) << Color << " in " << Html;
  EXPECT_NE(Html.find("<b>"), std::string::npos);
  EXPECT_NE(Html.find("<i>"), std::string::npos);
}

} // namespace
