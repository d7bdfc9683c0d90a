// View > Modern Syntax: the menu entry, the "Syntax" key of "Setup" it is
// kept in, and what the view and the Save commands show under each syntax.

#include <QMenuBar>
#include <sstream>

#include "export/HtmlExport.h"
#include "export/ByteSink.h"
#include "tests/app/mainform_support.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/SourceReferences.h"
#include "view/SourceView.h"

namespace {

// Under the modern rules this line holds a directive and no comment; under
// the classic rules a comment and no directive.
const std::string UnitText = "unit U;\r\n(*$R-*) x := &17;\r\n";

class SyntaxTest : public MainWindowTest {
protected:
  // Pixels of the view in Color, from what is on the screen.
  int PixelsOf(const QColor& Color) const {
    const QImage Shown = Window->View()->viewport()->grab().toImage();
    int N = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X) N += Shown.pixelColor(X, Y) == Color;
    return N;
  }
  QColor CommentBk{0xE9, 0xE9, 0xE0};
  QColor DirectiveBk{0xE0, 0xFF, 0xE0};

  // The texts of the runs of line Line in the view.
  QStringList RunsOfLine(int Line) const {
    const TSourceView& View = *Window->View();
    const int End = Line + 1 < View.GetLineCount() ? View.LineStart(Line + 1) : View.BlockCount();
    QStringList Texts;
    for (int I = View.LineStart(Line); I < End; ++I) Texts << QString::fromStdString(std::string(View.Block(I).Text));
    return Texts;
  }
  std::string SettingsText() const { return ReadBytes(Settings); }
};

TEST_F(SyntaxTest, ViewMenuStandsBetweenFileAndHelpAndStartsUnchecked) {
  TMainForm& W = Start();
  QStringList Menus;
  for (const QAction* Menu : W.menuBar()->actions()) Menus << Menu->text();
  EXPECT_EQ(Menus, (QStringList{"&File", "&Edit", "&View", "&Go", "&Help"}));
  ASSERT_NE(W.ModernSyntaxAction, nullptr);
  EXPECT_TRUE(W.ViewMenu->actions().contains(W.ModernSyntaxAction));
  EXPECT_EQ(W.ModernSyntaxAction->text(), "&Modern Syntax");
  EXPECT_TRUE(W.ModernSyntaxAction->isCheckable());
  EXPECT_FALSE(W.ModernSyntaxAction->isChecked());
  EXPECT_FALSE(std::filesystem::exists(Settings)) << "starting writes nothing";
}

TEST_F(SyntaxTest, StoredValueChoosesTheRulesTheFileIsShownIn) {
  struct TCase {
    const char* Value; // nullptr: no key at all
    bool Modern;
  };
  const TCase Cases[] = {{nullptr, false}, {"modern", true}, {"Modern", true},
                         {"classic", false}, {"", false}, {"delphi12", false}};
  const std::string Unit = MakeFile("U.pas", UnitText);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Value ? Case.Value : "(none)");
    MakeFile("settings.ini", Case.Value ? std::string("[Setup]\nSyntax=") + Case.Value + "\n" : "");
    TMainForm& W = Start({QString::fromStdString(Unit)});
    W.resize(500, 300);
    EXPECT_EQ(W.ModernSyntaxAction->isChecked(), Case.Modern);
    EXPECT_EQ(RunsOfLine(1).contains("&17"), Case.Modern) << RunsOfLine(1).join('|').toStdString();
    EXPECT_EQ(PixelsOf(DirectiveBk) > 50, Case.Modern);
    EXPECT_EQ(PixelsOf(CommentBk) > 50, !Case.Modern);
    Close();
  }
}

TEST_F(SyntaxTest, TogglingRehighlightsAndKeepsTheChoiceAtOnce) {
  const std::string Unit = MakeFile("U.pas", UnitText);
  TMainForm& W = Start({QString::fromStdString(Unit)});
  W.resize(500, 300);
  ASSERT_GT(PixelsOf(CommentBk), 50);

  W.ModernSyntaxAction->trigger();
  EXPECT_TRUE(W.ModernSyntaxAction->isChecked());
  EXPECT_EQ(PixelsOf(CommentBk), 0);
  EXPECT_GT(PixelsOf(DirectiveBk), 50);
  // Runs of the view: neighbouring tokens of one style share one.
  EXPECT_EQ(RunsOfLine(1), (QStringList{"(*$R-*)", " x ", ":=", " ", "&17", ";"}));
  EXPECT_NE(SettingsText().find("Syntax=modern"), std::string::npos) << SettingsText();
  EXPECT_EQ(W.View()->TopLine(), 0);

  // Another file opened now is read by the same rules.
  const std::string Other = MakeFile("V.pas", "&begin\r\n");
  W.OpenFile(Other);
  EXPECT_EQ(RunsOfLine(0), QStringList{"&begin"});

  W.ModernSyntaxAction->trigger();
  EXPECT_FALSE(W.ModernSyntaxAction->isChecked());
  EXPECT_EQ(RunsOfLine(0), (QStringList{"&", "begin"}));
  EXPECT_NE(SettingsText().find("Syntax=classic"), std::string::npos) << SettingsText();
  EXPECT_TRUE(Dialogs.Messages.empty());

  // Kept for the next start.
  W.ModernSyntaxAction->trigger();
  Close();
  TMainForm& Again = Start();
  EXPECT_TRUE(Again.ModernSyntaxAction->isChecked());
}

TEST_F(SyntaxTest, SaveInHtmlWritesWhatTheViewShows) {
  const std::string Unit = MakeFile("U.pas", UnitText);
  TMainForm& W = Start({QString::fromStdString(Unit)});
  W.ModernSyntaxAction->trigger();
  Dialogs.SaveAnswers = {QPath("U.html")};
  W.SaveAsHtmlAction->trigger();
  ASSERT_TRUE(Dialogs.Messages.empty());
  TMemorySink Modern, Classic;
  const TSourceText Source = LoadSource(Unit);
  WriteHtml(Source.WithSyntax(TSyntax::Modern), Modern, "U.pas", TokenStyles);
  WriteHtml(Source, Classic, "U.pas", TokenStyles);
  ASSERT_NE(Modern.Bytes(), Classic.Bytes());
  EXPECT_EQ(ReadBytes(Path("U.html")), Modern.Bytes());
}

// The view follows the check mark even when the choice cannot be kept.
TEST_F(SyntaxTest, UnwritableSettingsFileIsReportedAndTheViewStillChanges) {
  MakeFile("blocker", "not a folder");
  Settings = Path("blocker/settings.ini");
  ::setenv("TINTWELL_SETTINGS", Settings.c_str(), 1);
  const std::string Unit = MakeFile("U.pas", UnitText);
  TMainForm& W = Start({QString::fromStdString(Unit)});
  W.ModernSyntaxAction->trigger();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
  EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QString::fromStdString(Settings)))
      << Dialogs.Messages[0].Text.toStdString();
  EXPECT_TRUE(W.ModernSyntaxAction->isChecked());
  EXPECT_TRUE(RunsOfLine(1).contains("&17"));
}

// View > Dialect: three exclusive entries, kept as "Dialect" in "Setup";
// the modern rules read a file without {$mode} by them, an include in its
// includer's dialect.
TEST_F(SyntaxTest, DialectMenuChoosesHowCommentsNest) {
  const std::string Text = "{ a { b } c } x\r\n";
  const std::string Pas = MakeFile("U.pas", Text);
  const std::string Pp = MakeFile("U.pp", Text);
  MakeFile("settings.ini", "[Setup]\nSyntax=modern\n");
  TMainForm& W = Start({QString::fromStdString(Pas)});
  ASSERT_NE(W.DialectMenu, nullptr);
  EXPECT_TRUE(W.ViewMenu->actions().contains(W.DialectMenu->menuAction()));
  QStringList Entries;
  for (const QAction* Action : W.DialectMenu->actions()) Entries << Action->text();
  EXPECT_EQ(Entries, (QStringList{"By &Extension (.pp, .lpr: Free Pascal)", "&Delphi", "&Free Pascal"}));
  EXPECT_TRUE(W.DialectAutoAction->isChecked());
  const QStringList Delphi{"{ a { b }", " c ", "}", " x"};
  const QStringList Nested{"{ a { b } c }", " x"};
  EXPECT_EQ(RunsOfLine(0), Delphi);

  W.OpenFile(Pp);
  EXPECT_EQ(RunsOfLine(0), Nested);
  W.DialectDelphiAction->trigger();
  EXPECT_TRUE(W.DialectDelphiAction->isChecked());
  EXPECT_FALSE(W.DialectAutoAction->isChecked());
  EXPECT_EQ(RunsOfLine(0), Delphi);
  EXPECT_NE(SettingsText().find("Dialect=delphi"), std::string::npos) << SettingsText();

  W.DialectFpcAction->trigger();
  EXPECT_EQ(RunsOfLine(0), Nested);
  EXPECT_NE(SettingsText().find("Dialect=fpc"), std::string::npos) << SettingsText();
  // A document on another tab keeps the dialect it was read in until it is
  // chosen there.
  W.OpenFile(Pas);
  EXPECT_EQ(RunsOfLine(0), Delphi);
  W.DialectFpcAction->trigger();
  EXPECT_EQ(RunsOfLine(0), Nested);

  // An include opened from its includer keeps the includer's dialect,
  // whatever the menu says.
  W.DialectDelphiAction->trigger();
  const TSourceText Includer =
      TSourceText::FromText("{$mode objfpc}\n{$I U.inc}\n").WithSyntax(TSyntax::Modern);
  const std::string Inc = MakeFile("U.inc", Text);
  W.OpenFile(Inc, IncludedDialect(Includer, 1));
  EXPECT_EQ(RunsOfLine(0), Nested);
  W.DialectAutoAction->trigger();
  EXPECT_EQ(RunsOfLine(0), Nested);
  EXPECT_TRUE(Dialogs.Messages.empty());
  Close();

  TMainForm& Again = Start();
  EXPECT_TRUE(Again.DialectAutoAction->isChecked());
}

TEST_F(SyntaxTest, StoredDialectIsReadAndUnknownValuesMeanAuto) {
  struct TCase {
    const char* Value;
    const char* Checked;
  };
  const TCase Cases[] = {{"fpc", "DialectFpc1"}, {"Delphi", "DialectDelphi1"}, {"auto", "DialectAuto1"},
                         {"objfpc", "DialectAuto1"}, {"", "DialectAuto1"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Value);
    MakeFile("settings.ini", std::string("[Setup]\nDialect=") + Case.Value + "\n");
    TMainForm& W = Start();
    for (QAction* Action : {W.DialectAutoAction, W.DialectDelphiAction, W.DialectFpcAction})
      EXPECT_EQ(Action->isChecked(), Action->objectName() == Case.Checked) << Action->objectName().toStdString();
    Close();
  }
}

} // namespace
