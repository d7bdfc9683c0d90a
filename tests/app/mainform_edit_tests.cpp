// Reading commands through the real window: the Edit and View menus and
// the context menu, a drag selection copied in its three forms, the find
// bar, go to line, zoom, font and line numbers kept in the settings, and
// the status bar's fields.

#include <QCheckBox>
#include <QClipboard>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "app/FindBar.h"
#include "styles/IniFile.h"
#include "tests/app/mainform_support.h"
#include "tests/support/file_bytes.h"
#include "view/SourceView.h"
#include "view/SelectionCopy.h"

namespace {

// Several tests rely on exact positions in this text. In zero-based lines and columns, "begin" in
// either case stands at (1,2), (4,10), (4,24), (5,0), (6,8) and (6,16), so an edit here shifts
// their expected numbers.
const std::string FinderUnit =
    "unit Finder;\n"
    "{ Begin of a\n"
    "  long comment }\n"
    "interface\n"
    "procedure Begin_Run; // begin\n"
    "begin\n"
    "  x := 'BEGIN'; begin_x := 1;\n"
    "end;\n";

// Folds a menu into one string, so a single comparison covers the order, the separators, the
// mnemonics marked by & and every shortcut. An action with two shortcuts reads like "&Copy
// [Ctrl+C] [Ctrl+Ins]".
QString MenuTexts(const QMenu* Menu) {
  QStringList Texts;
  for (const QAction* Action : Menu->actions()) {
    if (Action->isSeparator()) {
      Texts << QStringLiteral("-");
      continue;
    }
    QString Text = Action->text();
    for (const QKeySequence& Keys : Action->shortcuts()) Text += QStringLiteral(" [") + Keys.toString() + "]";
    Texts << Text;
  }
  return Texts.join(QStringLiteral(" | "));
}

// Helpers for driving the window as a reader would. They work on the window of the base fixture,
// so Start, or one of the two Open functions that call it, has to come first.
class EditCommandsTest : public MainWindowTest {
protected:
  TMainForm& OpenFinder() {
    TMainForm& W = Start({QString::fromStdString(MakeFile("Finder.pas", FinderUnit))});
    W.resize(700, 400);
    W.show();
    // Lets the resize and the show take effect before a test asks for cell positions or the number
    // of visible lines.
    QApplication::processEvents();
    return W;
  }
  // Lines "x := 0;" ... of a file shown in a window a few dozen lines high.
  TMainForm& OpenNumbered(int Lines) {
    std::string Text;
    for (int Line = 0; Line < Lines; ++Line) Text += "x := " + std::to_string(Line) + ";\n";
    TMainForm& W = Start({QString::fromStdString(MakeFile("Lines.pas", Text))});
    W.resize(600, 400);
    W.show();
    QApplication::processEvents();
    return W;
  }
  QWidget* Port() const { return Window->View()->viewport(); }
  // The point of a character cell in the viewport, for a line and column counted from zero. It
  // lies a quarter into the character, so that a click rounds to this column and not the next.
  // With characters 8 wide, a left margin of 40 and no sideways scroll, column 5 gives 40 + 40 + 2
  // = 82.
  QPoint Cell(int Line, int Column) const {
    const TSourceView& V = *Window->View();
    return {static_cast<int>(V.Margins().Left - V.HorzOffset() + Column * V.CharWidth() + V.CharWidth() / 4),
            V.Margins().Top + (Line - V.TopLine()) * V.LineHeight() + V.LineHeight() / 2};
  }
  // Buttons is the state after the event: the left button while pressing and moving, none on
  // release. The event is sent straight to the viewport, so it is handled before this returns.
  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
    QMouseEvent Event(Type, QPointF(At), Port()->mapToGlobal(QPointF(At)), Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(Port(), &Event);
  }
  // From is the fixed end of the selection and To the moving one. To may lie before From, which
  // selects backwards.
  void Drag(QPoint From, QPoint To) {
    Mouse(QEvent::MouseButtonPress, From, Qt::LeftButton);
    Mouse(QEvent::MouseMove, To, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, To, Qt::NoButton);
  }
  // Types Text into the find bar's box and lets the search run.
  void Type(const QString& Text) {
    QLineEdit* Box = Window->FindBar()->Box();
    Box->clear();
    QTest::keyClicks(Box, Text);
    // Runs the search at once, so the checks that follow do not depend on when the bar would
    // search by itself.
    Window->FindBar()->SearchNow();
    QApplication::processEvents();
  }
  void KeyInBox(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QTest::keyClick(Window->FindBar()->Box(), static_cast<Qt::Key>(Key), Modifiers);
  }
  // The selected text, one line.
  std::string Selected() const {
    const TSourceView& V = *Window->View();
    // Positions count bytes, not characters. Both ends must be on the same line, since the length
    // is the plain difference of their byte offsets.
    return std::string(V.LineText(V.SelStart().Line).substr(V.SelStart().Byte, V.SelEnd().Byte - V.SelStart().Byte));
  }
  // Reads the file afresh on each call, so a check sees what has reached the disk while the window
  // is still open.
  TIniSnapshot Ini() const { return TIniFile(Settings).Load(); }
};

TEST_F(EditCommandsTest, MenusStandBetweenFileAndHelpWithTheirKeys) {
  TMainForm& W = Start();
  QStringList Bar;
  for (const QAction* Menu : W.menuBar()->actions()) Bar << Menu->text();
  EXPECT_EQ(Bar, (QStringList{"&File", "&Edit", "&View", "&Go", "&Help"}));
  EXPECT_EQ(MenuTexts(W.EditMenu), "&Copy [Ctrl+C] [Ctrl+Ins] | Select &All [Ctrl+A] | - | &Find... [Ctrl+F] | "
                                "Find &Next [F3] | Find &Previous [Shift+F3] | - | &Go to Line... [Ctrl+G] | - | "
                                "Go to &Matching Block [Ctrl+M] | - | Find in F&iles ... [Ctrl+Shift+F] | "
                                "Next &Result [F4] | Previous R&esult [Shift+F4]");
  EXPECT_EQ(MenuTexts(W.ViewMenu), "Zoom &In [Ctrl++] [Ctrl+=] | Zoom &Out [Ctrl+-] | &Normal Size [Ctrl+0] | - | "
                                "&Font... | &Line Numbers | Mark &Hidden Characters | - | Color &Scheme | &Modern Syntax | &Dialect | &Encoding | - | "
                                "&Outline | Mark &Occurrences | - | Folder &Panel | Find in Files Pa&nel");
  EXPECT_EQ(MenuTexts(W.GoMenu), "&Back [Alt+Left] | &Forward [Alt+Right] | - | Go to &Declaration [F12] | "
                                 "&Switch Declaration and Body [Ctrl+Shift+Up] [Ctrl+Shift+Down] | "
                                 "Go to S&ymbol... [Ctrl+Shift+O] | - | Unit Search &Path...");
  EXPECT_EQ(MenuTexts(W.ViewPopupMenu), "&Copy [Ctrl+C] [Ctrl+Ins] | Select &All [Ctrl+A] | - | &Find... [Ctrl+F] | "
                                     "&Go to Line... [Ctrl+G]");
  EXPECT_TRUE(W.LineNumbersAction->isCheckable());
  EXPECT_TRUE(W.LineNumbersAction->isChecked());
  EXPECT_TRUE(W.HiddenMarksAction->isCheckable());
  EXPECT_TRUE(W.HiddenMarksAction->isChecked());
  EXPECT_FALSE(W.CopyAction->isEnabled()) << "nothing is selected";
}

TEST_F(EditCommandsTest, DragSelectionIsCopiedAsPlainHtmlAndRtf) {
  TMainForm& W = OpenFinder();
  // Styles that tell the kinds apart: navy bold reserved words, green
  // italic comments on light yellow, red symbols.
  TokenStyles[siRes] = {clWhite, 0x800000, true, false};
  // Colors have blue in the high byte: 0xE0FFFF is #FFFFE0 in the HTML below, and 0x800000 is
  // #000080.
  TokenStyles[siCom] = {0xE0FFFF, 0x008000, false, true};
  TokenStyles[siSym] = {clWhite, 0x0000FF, false, false};
  TokenStyles[siDefault] = {clWhite, clBlack, false, false};
  // The runs hold the colors they were highlighted with, so the new styles reach the view and the
  // copy only after this call.
  W.HighlightDocument();
  // From "unit" on line 0 across into the comment.
  Drag(Cell(0, 0), Cell(1, 7));
  ASSERT_EQ(W.View()->SelStart(), (TTextPos{0, 0}));
  ASSERT_EQ(W.View()->SelEnd(), (TTextPos{1, 7}));
  ASSERT_TRUE(W.CopyAction->isEnabled());
  W.CopyAction->trigger();
  const QMimeData* Data = QApplication::clipboard()->mimeData();
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Data->text(), "unit Finder;\n{ Begin");

  // Taken from the view, because the family in use depends on the fonts of the machine.
  const std::string Family = W.View()->font().family().toStdString();
  // The default color and background stand once on the pre element, and a span names only what
  // differs. The plain name therefore has no span, and only the comment has a background of its
  // own.
  EXPECT_EQ(Data->data("text/html").toStdString(),
            "<meta charset=\"utf-8\"><pre style=\"font-family: '" + Family +
                "', monospace; color: #000000; background: #FFFFFF\">"
                "<span style=\"color: #000080; font-weight: bold\">unit</span> Finder"
                "<span style=\"color: #FF0000\">;</span>\n"
                "<span style=\"color: #008000; background: #FFFFE0; font-style: italic\">{ Begin</span></pre>");

  // The color table in the writer's order (default, reserved, string,
  // number, comment, asm, symbol, directive), then the cut body.
  const std::string Rtf = Data->data("text/rtf").toStdString();
  EXPECT_NE(Rtf.find("{\\colortbl \\red0\\green0\\blue0;\\red0\\green0\\blue128;"), std::string::npos) << Rtf;
  EXPECT_NE(Rtf.find("\\red0\\green128\\blue0;"), std::string::npos) << Rtf;
  // Compared from here on so that the header before it is not pinned. The \cf numbers count from 0
  // in the table order above: reserved words 1, comments 4, symbols 6. The comment's background is
  // 12, which is 4 after the eight text colors.
  EXPECT_EQ(Rtf.substr(Rtf.find("\\viewkind4")),
            "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 \\cf1\\b unit \\cf0\\b0 Finder\\cf6 ;\\cf0 \r\n"
            "\\par \\cf4\\i\\chshdng0\\chcbpat12\\cb12 \\{ Begin}\r\n");
}

TEST_F(EditCommandsTest, ALargeSelectionIsCopiedAsTextAlone) {
  // Past the bound on the styled forms a paste must not have the window
  // build hundreds of megabytes of markup: the text goes alone.
  std::string Text;
  while (Text.size() <= TClipboardLimits{}.StyledSelectionBytes) Text += "x := 'a' + b; { note }\n";
  TMainForm& W = Start({QString::fromStdString(MakeFile("Large.pas", Text))});
  W.SelectAllAction->trigger();
  W.CopyAction->trigger();
  const QMimeData* Data = QApplication::clipboard()->mimeData();
  ASSERT_NE(Data, nullptr);
  EXPECT_EQ(Data->formats(), QStringList{"text/plain"});
  EXPECT_TRUE(Data->data("text/html").isEmpty());
  // The text is ASCII with plain LF breaks, so the byte count on the clipboard can be compared
  // directly with the source.
  EXPECT_EQ(Data->data("text/plain").size(), static_cast<qsizetype>(Text.size())) << "the whole, its last break too";
}

TEST_F(EditCommandsTest, SelectAllAndTheContextMenuShareTheActions) {
  TMainForm& W = OpenFinder();
  W.SelectAllAction->trigger();
  EXPECT_EQ(W.View()->SelStart(), (TTextPos{0, 0}));
  EXPECT_EQ(W.View()->SelEnd(), (TTextPos{7, 4}));
  EXPECT_EQ(W.View()->contextMenuPolicy(), Qt::CustomContextMenu);
  // The popup holds the same action object as the Edit menu, so its enabled state cannot differ
  // between the two.
  EXPECT_TRUE(W.ViewPopupMenu->actions().contains(W.CopyAction));
}

// Select All and Copy give the document whole, its final line break
// included; a selection short of the whole takes none it did not cover.
TEST_F(EditCommandsTest, SelectAllCopiesTheWholeDocumentWithItsLastBreak) {
  struct TCase {
    const char* Name;
    std::string Text;
    bool All;
    std::string Plain;
  };
  const TCase Cases[] = {
      {"LF at the end", "a := 1;\nb;\n", true, "a := 1;\nb;\n"},
      {"CR LF at the end", "a := 1;\r\nb;\r\n", true, "a := 1;\nb;\n"},
      {"no break at the end", "a := 1;\nb;", true, "a := 1;\nb;"},
      {"from the second character", "a := 1;\nb;\n", false, " := 1;\nb;"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TMainForm& W = Start({QString::fromStdString(MakeFile("All.pas", Case.Text))});
    W.SelectAllAction->trigger();
    // Moves only the start, by one character. The end is still that of Select All, yet the
    // selection is no longer the whole document, so the last break must be left out.
    if (!Case.All) W.View()->SetSelection({0, 1}, W.View()->SelEnd());
    W.CopyAction->trigger();
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(Data->text().toStdString(), Case.Plain);
    const std::string Html = Data->data("text/html").toStdString();
    // Ties the two forms together: the HTML ends with a break exactly when the plain text does.
    // back() needs every expected text to be non-empty.
    EXPECT_EQ(Html.ends_with("\n</pre>"), Case.Plain.back() == '\n') << Html;
    Close();
  }
}

// One search in FinderUnit with its expected number of matches. An underscore counts as part of a
// word, so whole words drop Begin_Run and begin_x and leave 4 of the 6. Matching case keeps the
// three written all in lower case.
struct TFindCase {
  const char* Name;
  QString Query;
  bool MatchCase;
  bool WholeWords;
  int Count;
};

// EditCommandsTest is already a test fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class FindCountTest : public EditCommandsTest, public ::testing::WithParamInterface<TFindCase> {};

TEST_P(FindCountTest, CountsEveryMatch) {
  TMainForm& W = OpenFinder();
  W.FindAction->trigger();
  TFindBar& Bar = *W.FindBar();
  ASSERT_TRUE(Bar.isVisible());
  // The boxes are set before typing, so the search that Type runs already uses them.
  Bar.MatchCase()->setChecked(GetParam().MatchCase);
  Bar.WholeWords()->setChecked(GetParam().WholeWords);
  Type(GetParam().Query);
  EXPECT_EQ(Bar.Matches().size(), static_cast<std::size_t>(GetParam().Count));
  EXPECT_EQ(Bar.CountText(), GetParam().Count == 0 ? QStringLiteral("No matches")
                                                   : QStringLiteral("1 of %1").arg(GetParam().Count));
  EXPECT_EQ(W.View()->Matches().size(), static_cast<std::size_t>(GetParam().Count)) << "all painted";
}

// "begin" stands in a comment, a name, a line comment, a reserved word, a
// string and another name.
INSTANTIATE_TEST_SUITE_P(Cases, FindCountTest,
                         ::testing::Values(TFindCase{"AnyCase", "begin", false, false, 6},
                                           TFindCase{"MatchCase", "begin", true, false, 3},
                                           TFindCase{"WholeWords", "begin", false, true, 4},
                                           TFindCase{"Both", "Begin", true, true, 1},
                                           TFindCase{"Missing", "nothing", false, false, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(EditCommandsTest, FindNextPreviousWrapAndEscape) {
  TMainForm& W = OpenFinder();
  W.FindAction->trigger();
  Type("begin");
  TFindBar& Bar = *W.FindBar();
  const TSourceView& V = *W.View();
  EXPECT_EQ(V.SelStart(), (TTextPos{1, 2}));
  EXPECT_EQ(Selected(), "Begin");
  KeyInBox(Qt::Key_Return);
  EXPECT_EQ(V.SelStart(), (TTextPos{4, 10}));
  EXPECT_EQ(Bar.CountText(), "2 of 6");
  W.FindNextAction->trigger(); // F3
  EXPECT_EQ(V.SelStart(), (TTextPos{4, 24}));
  KeyInBox(Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(V.SelStart(), (TTextPos{4, 10}));
  // Back past the first match: the last one, and a notice.
  W.FindPreviousAction->trigger();
  W.FindPreviousAction->trigger();
  // Two steps back from match 2 reach match 1 and then wrap to match 6, in the name begin_x.
  EXPECT_EQ(V.SelStart(), (TTextPos{6, 16}));
  EXPECT_EQ(Bar.CountText(), "6 of 6");
  EXPECT_TRUE(W.StatusText()->text().contains("start")) << W.StatusText()->text().toStdString();
  W.FindNextAction->trigger();
  EXPECT_EQ(V.SelStart(), (TTextPos{1, 2}));
  EXPECT_TRUE(W.StatusText()->text().contains("end")) << W.StatusText()->text().toStdString();

  // Sent to the box, where the reader is typing. Closing the bar takes away the painted matches
  // but leaves the selection, so the found text can be copied at once.
  KeyInBox(Qt::Key_Escape);
  EXPECT_FALSE(Bar.isVisible());
  EXPECT_EQ(Selected(), "Begin") << "the match stays selected";
  EXPECT_TRUE(V.Matches().empty()) << "no more painted";
}

TEST_F(EditCommandsTest, FindTakesAOneLineSelectionAndScrollsMatchesIntoView) {
  std::string Text;
  for (int Line = 0; Line < 400; ++Line)
    Text += Line == 350 ? std::string(300, ' ') + "needle;\n" : "x := " + std::to_string(Line) + ";\n";
  TMainForm& W = Start({QString::fromStdString(MakeFile("Long.pas", Text))});
  W.resize(600, 400);
  W.show();
  QApplication::processEvents();
  TSourceView& V = *W.View();
  V.SetSelection({350, 300}, {350, 306});
  // Scrolls back to the top with the selection kept, so Find has to bring the match into view
  // again.
  V.VScroll(SB_THUMBTRACK, 0);
  W.FindAction->trigger();
  EXPECT_EQ(W.FindBar()->Box()->text(), "needle");
  EXPECT_EQ(W.FindBar()->CountText(), "1 of 1");
  // Shown with lines of context above and below, and sideways.
  EXPECT_GT(350, V.TopLine() + 2);
  EXPECT_LT(350, V.TopLine() + V.VisibleLines() - 3);
  // 300 characters in, the match lies far to the right of a window 600 pixels wide, so it is
  // visible only if the view scrolled sideways too.
  const int X = 300 * V.CharWidth();
  EXPECT_GT(X, V.HorzOffset());
  EXPECT_LT(X + 6 * V.CharWidth(), V.HorzOffset() + V.viewport()->width() - V.Margins().Left);
}

TEST_F(EditCommandsTest, WhileTheRestIsHighlightedEveryCommandSeesTheWholeDocument) {
  // About 2 MB: the window shows the first screen and goes on later.
  constexpr int Lines = 150000;
  TMainForm& W = OpenNumbered(Lines);
  TSourceView& V = *W.View();
  // The rest of the test means something only while highlighting is unfinished, so this is
  // asserted first and again after the last command.
  ASSERT_TRUE(V.Filling());
  EXPECT_EQ(V.GetLineCount(), Lines);
  EXPECT_LT(V.HighlightedLines(), Lines / 2);

  Dialogs.LineAnswers = {Lines};
  W.GoToLineAction->trigger();
  EXPECT_EQ(Dialogs.LineRequests.back(), (std::pair<int, int>{1, Lines}));
  // A line gone to normally sits a third of the way down. For the last line that would scroll past
  // the end, so the top line stops where the last page begins.
  EXPECT_EQ(V.TopLine(), Lines - V.VisibleLines());
  EXPECT_EQ(Selected(), "x := 149999;");
  W.CopyAction->trigger();
  EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), "x := 149999;");

  W.FindAction->trigger();
  Type("x := 149998;");
  EXPECT_EQ(W.FindBar()->CountText(), "1 of 1");
  // Line numbers count from zero, so the line that reads 149998 is at Lines - 2.
  EXPECT_EQ(V.SelStart(), (TTextPos{Lines - 2, 0}));
  ASSERT_TRUE(V.Filling()) << "every command above ran before the last slice";

  // Each pass lets the window highlight further. The limit on rounds turns a stalled fill into a
  // failed assertion instead of an endless loop.
  for (int Round = 0; V.Filling() && Round < 100000; ++Round) QApplication::processEvents();
  ASSERT_FALSE(V.Filling());
  ASSERT_EQ(V.HighlightedLines(), Lines);
  // The last line in the styles of its tokens: "x ", ":=", " ", the number, ";".
  const TFmtBlock Number = V.Block(V.LineStart(Lines - 1) + 3);
  EXPECT_EQ(Number.Text, "149999");
  EXPECT_EQ(Number.FgColor, TokenStyles[siNum].FgColor);
}

TEST_F(EditCommandsTest, GoToLineAsksFromTheTopLineAndSelectsTheLineAThirdDown) {
  TMainForm& W = OpenNumbered(300);
  TSourceView& V = *W.View();
  V.VScroll(SB_THUMBTRACK, 20);
  Dialogs.LineAnswers = {150};
  W.GoToLineAction->trigger();
  ASSERT_EQ(Dialogs.LineRequests.size(), 1u);
  EXPECT_EQ(Dialogs.LineRequests[0], (std::pair<int, int>{21, 300}));
  EXPECT_EQ(V.TopLine(), 149 - V.VisibleLines() / 3);
  EXPECT_EQ(V.SelStart(), (TTextPos{149, 0}));
  EXPECT_EQ(V.SelEnd(), (TTextPos{150, 0}));
  EXPECT_EQ(W.PositionField()->text(), "Ln 150, Col 1") << "the line gone to, not the one after it";
  // The last line has no break to take.
  Dialogs.LineAnswers = {500};
  W.GoToLineAction->trigger();
  EXPECT_EQ(V.SelStart(), (TTextPos{299, 0}));
  // The answer 500 is cut to the last line, index 299. Its text "x := 299;" is nine bytes long,
  // and the selection ends there.
  EXPECT_EQ(V.SelEnd(), (TTextPos{299, 9}));
  EXPECT_EQ(W.PositionField()->text(), "Ln 300, Col 1");

  // The real dialog: a spin box from 1 to the line count at the top line.
  const auto Dialog = TQtDialogs::MakeLineDialog(&W, 21, 300);
  // The dialog is built but not run, so its limits can be read without a timer to answer it.
  auto* Spin = Dialog->findChild<QSpinBox*>();
  ASSERT_NE(Spin, nullptr);
  EXPECT_EQ(Spin->minimum(), 1);
  EXPECT_EQ(Spin->maximum(), 300);
  EXPECT_EQ(Spin->value(), 21);
}

TEST_F(EditCommandsTest, ZoomKeepsTheTopLineStaysInRangeAndIsStored) {
  TMainForm& W = OpenNumbered(300);
  TSourceView& V = *W.View();
  V.VScroll(SB_THUMBTRACK, 100);
  const int Gutter = V.Margins().Left;
  EXPECT_EQ(V.font().pointSize(), TMainForm::NormalFontSize);
  W.ZoomInAction->trigger();
  W.ZoomInAction->trigger();
  EXPECT_EQ(V.font().pointSize(), TMainForm::NormalFontSize + 2);
  EXPECT_EQ(V.TopLine(), 100);
  EXPECT_GT(V.Margins().Left, Gutter);
  // Read while the window is still open, so the size must be stored at each zoom step and not only
  // on closing.
  EXPECT_EQ(Ini().ReadInteger("Setup", "FontSize", 0), TMainForm::NormalFontSize + 2);

  // Ctrl and the wheel, one notch toward the user.
  QWheelEvent Wheel(QPointF(50, 50), V.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  // An angle delta of 120 is one notch in Qt, and a negative one turns toward the user. This takes
  // back one of the two steps made above.
  QApplication::sendEvent(V.viewport(), &Wheel);
  EXPECT_EQ(V.font().pointSize(), TMainForm::NormalFontSize + 1);
  EXPECT_EQ(V.TopLine(), 100);

  // Eighty steps are meant to overshoot in either direction, so the size has to stop exactly at
  // its limits.
  for (int I = 0; I < 80; ++I) W.ZoomOutAction->trigger();
  EXPECT_EQ(V.font().pointSize(), TMainForm::MinFontSize);
  for (int I = 0; I < 80; ++I) W.ZoomInAction->trigger();
  EXPECT_EQ(V.font().pointSize(), TMainForm::MaxFontSize);
  W.NormalSizeAction->trigger();
  EXPECT_EQ(V.font().pointSize(), TMainForm::NormalFontSize);
}

TEST_F(EditCommandsTest, FontSizeAndLineNumbersAreReadBackAtStart) {
  TMainForm& W = Start();
  Dialogs.FontAnswers = {QFont(QStringLiteral("DejaVu Sans Mono"), 15)};
  W.FontAction->trigger();
  ASSERT_EQ(Dialogs.FontRequests.size(), 1u);
  // The font dialog is opened with the font in use, which at a first start has the normal size.
  EXPECT_EQ(Dialogs.FontRequests[0].pointSize(), TMainForm::NormalFontSize);
  W.LineNumbersAction->trigger();
  EXPECT_FALSE(W.View()->ShowLineNums());
  EXPECT_EQ(W.View()->Margins().Left, 15);
  Close();
  EXPECT_EQ(Ini().ReadString("Setup", "FontName", ""), "DejaVu Sans Mono");
  EXPECT_EQ(Ini().ReadInteger("Setup", "FontSize", 0), 15);
  EXPECT_EQ(Ini().ReadBool("Setup", "LineNumbers", true), false);

  // A second window on the same settings file has to come up with the font and the unchecked
  // action that the first one left.
  TMainForm& Again = Start();
  EXPECT_EQ(Again.View()->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(Again.View()->font().pointSize(), 15);
  EXPECT_FALSE(Again.View()->ShowLineNums());
  EXPECT_FALSE(Again.LineNumbersAction->isChecked());
}

TEST_F(EditCommandsTest, HiddenCharactersAreToldOfMarkedAndTheSwitchIsKept) {
  // The escaped bytes are the UTF-8 form of U+202E, the right-to-left override, which changes the
  // order in which the text after it is displayed.
  const std::string Trojan = MakeFile("Trojan.pas", "if a \xE2\x80\xAE<> b then\n");
  TMainForm& W = Start({QString::fromStdString(Trojan)});
  EXPECT_EQ(W.StatusText()->text(), "This file contains bidirectional or invisible characters");
  EXPECT_TRUE(W.View()->HasHiddenChars());
  EXPECT_TRUE(W.View()->Layout().Marks);
  // What is saved shows them as the view does.
  Dialogs.SaveAnswers = {QPath("marked.html")};
  W.SaveAsHtmlAction->trigger();
  // The mark reads <U+202E> in the view, so its angle brackets appear escaped in the HTML.
  EXPECT_NE(ReadBytes(Path("marked.html")).find("&lt;U+202E&gt;"), std::string::npos);

  W.HiddenMarksAction->trigger();
  EXPECT_FALSE(W.View()->Layout().Marks);
  EXPECT_EQ(Ini().ReadBool("Setup", "HiddenMarks", true), false);
  Dialogs.SaveAnswers = {QPath("raw.html")};
  W.SaveAsHtmlAction->trigger();
  const std::string Raw = ReadBytes(Path("raw.html"));
  EXPECT_EQ(Raw.find("U+202E"), std::string::npos);
  // With the marks off, the character itself is written to the file unchanged, and only its
  // visible label is gone.
  EXPECT_NE(Raw.find("\xE2\x80\xAE"), std::string::npos);
  Close();

  TMainForm& Again = Start({QString::fromStdString(Trojan)});
  EXPECT_FALSE(Again.HiddenMarksAction->isChecked());
  EXPECT_FALSE(Again.View()->ShowHiddenMarks());
  EXPECT_EQ(Again.StatusText()->text(), "This file contains bidirectional or invisible characters")
      << "told of, marks shown or not";
  // The next file, without them, takes the word back.
  Again.OpenFile(MakeFile("Plain.pas", "if a <> b then\n"));
  EXPECT_FALSE(Again.View()->HasHiddenChars());
  EXPECT_EQ(Again.StatusText()->text(), "") << "and the hint is only for a window without a document";
}

TEST_F(EditCommandsTest, PreferencesPreviewUsesTheViewsFont) {
  TMainForm& W = Start();
  Dialogs.FontAnswers = {QFont(QStringLiteral("DejaVu Sans Mono"), 17)};
  W.FontAction->trigger();
  QFont Seen;
  // Queued before the trigger below, which blocks until the dialog closes. The font is copied out
  // because the preview belongs to the dialog.
  QTimer::singleShot(0, [&] {
    if (QWidget* Dialog = QApplication::activeModalWidget()) {
      if (const auto* Preview = Dialog->findChild<TSourceView*>("FPreview")) Seen = Preview->font();
      Dialog->close();
    }
  });
  W.PreferencesAction->trigger();
  EXPECT_EQ(Seen.family(), "DejaVu Sans Mono");
  EXPECT_EQ(Seen.pointSize(), 17);
}

TEST_F(EditCommandsTest, StatusFieldsShowPositionLinesEncodingAndSize) {
  TMainForm& W = OpenFinder();
  EXPECT_EQ(W.PositionField()->text(), "Ln 1, Col 1");
  EXPECT_EQ(W.LinesField()->text(), "8 lines");
  EXPECT_EQ(W.EncodingField()->text(), "UTF-8");
  EXPECT_EQ(W.SizeField()->text(), QStringLiteral("%1 bytes").arg(FinderUnit.size()));
  EXPECT_EQ(W.StatusText()->text(), "") << "the hint is for a window without a document";
  // The moving end of a selection, in columns (a tab counts to its stop).
  Drag(Cell(6, 9), Cell(4, 3));
  EXPECT_EQ(W.PositionField()->text(), "Ln 5, Col 4");
  W.View()->ClearSelection();
  EXPECT_EQ(W.PositionField()->text(), "Ln 5, Col 4") << "the caret stays where the selection ended";
  // A click moves the caret, and the position with it.
  Mouse(QEvent::MouseButtonPress, Cell(2, 5), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, Cell(2, 5), Qt::NoButton);
  EXPECT_FALSE(W.View()->HasSelection());
  EXPECT_EQ(W.PositionField()->text(), "Ln 3, Col 6");
  // Ctrl+End: the caret on the last line, not on the top line shown.
  QTest::keyClick(W.View(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(W.PositionField()->text(), "Ln 8, Col 5");
  QTest::keyClick(W.View(), Qt::Key_Home);
  EXPECT_EQ(W.PositionField()->text(), "Ln 8, Col 1");

  // The byte E9 followed by a plain letter is not valid UTF-8, so the file is taken as
  // Windows-1252. The text is 12 + 2001 = 2013 bytes long, which is shown as 2.0 kB.
  W.OpenFile(MakeFile("Latin.pas", std::string("x := '\xE9t\xE9';\n") + std::string(2000, ' ') + "\n"));
  EXPECT_EQ(W.EncodingField()->text(), "Windows-1252");
  EXPECT_EQ(W.LinesField()->text(), "2 lines");
  EXPECT_EQ(W.SizeField()->text(), "2.0 kB");
}

} // namespace
