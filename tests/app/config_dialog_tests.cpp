// The color preferences dialog driven as a user drives it: keys typed one by
// one into the boxes, rows and check boxes clicked, buttons pressed; what is
// checked is what the dialog shows (texts, enabled states, preview pixels and
// the preview's runs) and the styles it hands back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ColorPreferencesDialog.h"
#include "styles/StyleInfo.h"
#include "tests/app/config_support.h"
#include "view/SourceView.h"

namespace {

// Each style gets a foreground of its own, so a run's colors tell which
// style drew it; nothing is bold, so boldness shows only where it is set.
TStyleTable DistinctStyles() {
  // Entries follow the order of TStyleIndex. All eight texts must stay different, because StyleOf
  // recognizes a run by its colors alone. No red part exceeds 0x80, so IsPureRed finds nothing
  // until a color is edited.
  const char* Fg[StyleCount] = {"#202020", "#000080", "#800000", "#008080",
                                "#808000", "#800080", "#008000", "#404040"};
  const char* Bk[StyleCount] = {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#E9E9E0",
                                "#FFFFFF", "#FFFFFF", "#FFFFFF", "#E0FFE0"};
  // HtmlToColor answers a malformed text with 0, so a slip in the tables above would show up as
  // black, not as an error.
  TStyleTable Styles = DefaultStyles();
  for (int i = 0; i < StyleCount; ++i) {
    Styles[i].FgColor = HtmlToColor(Fg[i]);
    Styles[i].BkColor = HtmlToColor(Bk[i]);
    Styles[i].Bold = false;
    Styles[i].Italic = false;
  }
  return Styles;
}

// The limits leave room for antialiased glyph edges, yet shut out the maroon #800000 of the
// assembler style, whose red is only 128.
bool IsPureRed(QColor C) { return C.red() >= 240 && C.green() <= 60 && C.blue() <= 60; }

// One stretch of a preview line drawn in a single look. The text is an owned copy, so a run stays
// usable after the view is rebuilt by a later edit.
struct TRun {
  std::string Text;
  int Style; // position in the table, -1 when no style matches
  bool Bold;
  bool Italic;
};

// Holds at most one open dialog and shields the global TokenStyles: each test starts from
// DistinctStyles and the former table is put back afterwards. A test that wants other starting
// styles changes TokenStyles before it calls Open.
class ConfigDialog : public ::testing::Test {
protected:
  void SetUp() override {
    // This comes first because Qt allows no widget before the application object exists.
    EnsureApplication();
    Saved = TokenStyles;
    TokenStyles = DistinctStyles();
  }
  void TearDown() override {
    // The dialog goes first, so none is alive while the global table changes under it.
    Dialog.reset();
    TokenStyles = Saved;
  }

  // A second call replaces the dialog of the first, so pointers got from Get, Fg, Save and the
  // like are dangling after it and must be fetched again.
  TColorPreferencesDialog& Open() {
    Dialog = std::make_unique<TColorPreferencesDialog>(nullptr);
    Dialog->show();
    Dialog->activateWindow();
    // Runs the event loop briefly so that showing, layout and activation are done before keys and
    // clicks are sent.
    QTest::qWait(10);
    return *Dialog;
  }

  // Finds a child by object name and type together; a right name with the wrong T also yields
  // null. EXPECT is used since ASSERT cannot stand in a function that returns a value, so after a
  // failure the caller still receives the null.
  template <typename T>
  T* Get(const char* Name) {
    auto* Found = Dialog->findChild<T*>(Name);
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }
  QLineEdit* Fg() { return Get<QLineEdit>("eFgColor"); }
  QLineEdit* Bk() { return Get<QLineEdit>("eBkColor"); }
  QPushButton* Save() { return Get<QPushButton>("bSave"); }
  QLabel* Example() { return Get<QLabel>("pnlExample"); }

  // Empties Box as a user would: select everything, then backspace.
  void Empty(QLineEdit* Box) {
    QTest::mouseClick(Box, Qt::LeftButton);
    QTest::keyClick(Box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Box, Qt::Key_Backspace);
    // ASSERT leaves only this helper, not the calling test. Retype would go on typing after a
    // failure here.
    ASSERT_TRUE(Box->text().isEmpty());
  }
  // The keys arrive one at a time, so the dialog reacts to each partial text on the way: "#12"
  // passes through an empty box, "#" and "#1".
  void Retype(QLineEdit* Box, const QString& Text) {
    Empty(Box);
    QTest::keyClicks(Box, Text);
  }
  void ClickRow(int Row) {
    auto* List = Get<QListWidget>("lbTokens");
    // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
    // coordinates, so the click must go there and not to the list itself.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                      List->visualItemRect(List->item(Row)).center());
    ASSERT_EQ(List->currentRow(), Row);
  }
  void Click(const char* CheckBox) {
    auto* Box = Get<QCheckBox>(CheckBox);
    // Aims at the check mark near the left edge. The middle of the widget can lie outside the
    // clickable part when the caption is shorter than the box.
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
  }

  // Looks the block's two colors up in the dialog's working table, not in TokenStyles, so runs are
  // still recognized after an edit. Foreground 0x808000 on 0xE0E9E9, for example, gives siCom. If
  // two styles shared both colors, the lower index would win.
  int StyleOf(const TFmtBlock& Block) const {
    const TStyleTable& Styles = Dialog->Styles();
    for (int i = 0; i < StyleCount; ++i)
      if (Styles[i].FgColor == Block.FgColor && Styles[i].BkColor == Block.BkColor) return i;
    return -1;
  }
  // Collects the runs of a zero-based line by walking the view's blocks from the line's start. An
  // empty line gives an empty vector.
  std::vector<TRun> Runs(int Line) const {
    TSourceView& View = *Dialog->Preview();
    std::vector<TRun> Result;
    // The bound on BlockCount ends the walk on a last line that has no end-of-line block.
    for (int i = View.LineStart(Line); i < View.BlockCount(); ++i) {
      const TFmtBlock Block = View.Block(i);
      if (!Block.Text.empty())
        Result.push_back({std::string(Block.Text), StyleOf(Block), Block.Bold, Block.Italic});
      // Tested after the push, and for blocks without text too: a block that ends the line may
      // carry text of its own, and an empty one must still stop the walk.
      if (Block.EndOfLine) break;
    }
    return Result;
  }
  // The run that holds the first Text of line Line; neighbouring tokens of
  // one style share a run. A run with no text when there is none.
  TRun RunHolding(int Line, const std::string& Text) const {
    // Offset in Joined at which the current run begins. With runs "var" and " x", the text "x" is
    // found at 4; the first run covers 0 to 3 and the second 3 to 5, so the second is returned.
    std::size_t At = 0;
    const std::vector<TRun> LineRuns = Runs(Line);
    std::string Joined;
    for (const TRun& R : LineRuns) Joined += R.Text;
    // Only the first occurrence counts: "i" in "  i: integer;" means the variable at offset 2, not
    // the start of the type name. A text that straddles two runs is reported as not found.
    const std::size_t Found = Joined.find(Text);
    for (const TRun& R : LineRuns) {
      if (Found != std::string::npos && Found >= At && Found + Text.size() <= At + R.Text.size()) return R;
      At += R.Text.size();
    }
    return {"", -1, false, false};
  }
  QImage PreviewPixels() { return Snapshot(Dialog->Preview()->viewport()); }

  TStyleTable Saved{};
  std::unique_ptr<TColorPreferencesDialog> Dialog;
};

TEST_F(ConfigDialog, LaysOutItsControlsWithTheirCaptions) {
  Open();
  EXPECT_EQ(Dialog->windowTitle(), "Tintwell - Color Preferences ...");
  // The frame geometry includes the window's border and title bar, whereas the bounds in the table
  // below are relative to each control's parent.
  EXPECT_EQ(Dialog->frameGeometry().size(), QSize(780, 370));
  EXPECT_EQ(Dialog->font().family(), "Arial");
  EXPECT_EQ(Dialog->font().pixelSize(), 12);

  struct Row {
    const char* Name;
    const char* Parent;
    QRect Bounds;
    QString Caption; // null: no caption to compare
  };
  const Row Rows[] = {
      {"Label3", "ConfigForm", {29, 15, 46, 15}, "&Token ..."},
      {"lbTokens", "ConfigForm", {23, 38, 217, 130}, {}},
      {"gbConfigure", "ConfigForm", {22, 174, 219, 137}, {}},
      {"Label1", "gbConfigure", {10, 47, 97, 15}, "F&oreground Color"},
      {"Label2", "gbConfigure", {10, 77, 99, 15}, "B&ackground Color"},
      {"pnlExample", "gbConfigure", {10, 14, 199, 16}, "Identifier"},
      {"eFgColor", "gbConfigure", {120, 42, 82, 23}, {}},
      {"eBkColor", "gbConfigure", {120, 72, 82, 23}, {}},
      {"cbBold", "gbConfigure", {10, 105, 63, 17}, "&Bold"},
      {"cbItalics", "gbConfigure", {120, 104, 63, 17}, "&Italics"},
      {"pnlDisplay", "ConfigForm", {255, 37, 489, 240}, {}},
      {"bSave", "ConfigForm", {583, 290, 75, 25}, "&Save"},
      {"bCancel", "ConfigForm", {671, 289, 75, 25}, "&Cancel"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto* W = Get<QWidget>(R.Name);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->parentWidget()->objectName(), R.Parent);
    EXPECT_EQ(W->geometry(), R.Bounds);
    // A default-constructed QString is null, which differs from an empty one: a row with "" would
    // still be compared.
    if (R.Caption.isNull()) continue;
    // Labels and buttons share no base class with a text, so each kind is tried in turn. A row
    // that gives a caption for another kind of widget fails instead of being passed over.
    if (auto* L = qobject_cast<QLabel*>(W)) EXPECT_EQ(L->text(), R.Caption);
    else if (auto* B = qobject_cast<QAbstractButton*>(W)) EXPECT_EQ(B->text(), R.Caption);
    else ADD_FAILURE() << "no caption to read";
  }
  // The buddy is what makes a label's mnemonic work: Alt+T has to reach the list, Alt+O the
  // foreground box and Alt+A the background box.
  EXPECT_EQ(Get<QLabel>("Label3")->buddy(), Get<QWidget>("lbTokens"));
  EXPECT_EQ(Get<QLabel>("Label1")->buddy(), Fg());
  EXPECT_EQ(Get<QLabel>("Label2")->buddy(), Bk());
  // Seven characters are the number sign and six hexadecimal digits.
  EXPECT_EQ(Fg()->maxLength(), 7);
  EXPECT_EQ(Bk()->maxLength(), 7);
  EXPECT_TRUE(Get<QGroupBox>("gbConfigure")->title().isEmpty());

  auto* List = Get<QListWidget>("lbTokens");
  // Stops here on a wrong count, because item(i) returns null past the end and the loop
  // dereferences it.
  ASSERT_EQ(List->count(), StyleCount);
  const char* Names[] = {"Identifier", "Reserved", "Assembler", "Comment",
                         "String", "Number", "Symbol", "Preprocessor"};
  for (int i = 0; i < StyleCount; ++i) {
    EXPECT_EQ(List->item(i)->text(), Names[i]);
    // Eight rows of 15 pixels take 120, which fits the list's height of 130 without scrolling.
    EXPECT_EQ(List->visualItemRect(List->item(i)).height(), 15);
  }

  // The preview covers the display panel inside its one-pixel bevel, with
  // no line numbers, in Courier New at the dialog's size.
  TSourceView* Preview = Dialog->Preview();
  ASSERT_NE(Preview, nullptr);
  EXPECT_EQ(Preview->parentWidget(), Get<QWidget>("pnlDisplay"));
  // The panel is 489 by 240; one pixel off each side leaves 487 by 238.
  EXPECT_EQ(Preview->geometry(), QRect(1, 1, 487, 238));
  EXPECT_FALSE(Preview->ShowLineNums());
  EXPECT_EQ(Preview->font().family(), "Courier New");
  EXPECT_EQ(Preview->font().pixelSize(), 12);
  EXPECT_FALSE(Get<QWidget>("Memo1")->isVisible());
}

TEST_F(ConfigDialog, OpensOnIdentifierInTheCurrentStylesWithSaveDisabled) {
  // A bold default style: loading it into the check box must not count as
  // an edit.
  TokenStyles[siDefault].Bold = true;
  TokenStyles[siDefault].BkColor = HtmlToColor("#FFFFE0");
  Open();
  EXPECT_EQ(Get<QListWidget>("lbTokens")->currentRow(), 0);
  EXPECT_TRUE(Get<QListWidget>("lbTokens")->item(0)->isSelected());
  EXPECT_EQ(Fg()->text(), "#202020");
  EXPECT_EQ(Bk()->text(), "#FFFFE0");
  EXPECT_TRUE(Get<QCheckBox>("cbBold")->isChecked());
  EXPECT_FALSE(Get<QCheckBox>("cbItalics")->isChecked());
  EXPECT_FALSE(Save()->isEnabled());
  // With no default button, Enter in another control has nothing to press.
  // OnlySaveCancelAndTheCloseBoxEndTheDialog checks the effect.
  EXPECT_FALSE(Get<QPushButton>("bSave")->isDefault());
  EXPECT_FALSE(Get<QPushButton>("bCancel")->isDefault());

  EXPECT_EQ(Example()->text(), "Identifier");
  EXPECT_EQ(Example()->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xE0));
  EXPECT_EQ(Example()->palette().color(QPalette::WindowText), QColor(0x20, 0x20, 0x20));
  EXPECT_TRUE(Example()->font().bold());
  EXPECT_FALSE(Example()->font().italic());

  // The preview is already drawn from the styles: 23 lines on the default
  // background, identifiers in bold.
  TSourceView* Preview = Dialog->Preview();
  EXPECT_EQ(Preview->GetLineCount(), 23);
  EXPECT_EQ(Preview->Color(), HtmlToColor("#FFFFE0"));
  const std::vector<TRun> First = Runs(0);
  ASSERT_FALSE(First.empty());
  EXPECT_EQ(First[0].Text, "procedure");
  EXPECT_EQ(First[0].Style, siRes);
  const TRun Identifier = RunHolding(0, "TMainForm");
  EXPECT_EQ(Identifier.Style, siDefault);
  EXPECT_TRUE(Identifier.Bold);
  const QImage Pixels = PreviewPixels();
  // A point three pixels in from the bottom right corner, clear of the text, shows that the empty
  // area is painted in the default background as well.
  EXPECT_EQ(Pixels.pixelColor(Pixels.width() - 3, Pixels.height() - 3), QColor(0xFF, 0xFF, 0xE0));
}

TEST_F(ConfigDialog, PreviewShowsTheSampleInTheStylesOfItsKinds) {
  Open();
  const std::vector<std::string> Expected = {
      "procedure TMainForm.FormCreate(Sender: TObject);",
      "var",
      "  i: integer;",
      "begin",
      "  randomize;",
      "  i := random(100);",
      "  caption := 'A random number is ' + inttostr(i);",
      "end;",
      "",
      "{$IFDEF DEBUGGING}",
      "//StrLen() is copied from SysUtils ...",
      "function StrLen(const Str: PChar): Cardinal; assembler;",
      "asm",
      "        MOV     EDX,EDI",
      "        MOV     EDI,EAX",
      "        MOV     ECX,0FFFFFFFFH",
      "        XOR     AL,AL",
      "        REPNE   SCASB",
      "        MOV     EAX,0FFFFFFFEH",
      "        SUB     EAX,ECX",
      "        MOV     EDI,EDX",
      "end;",
      "{$ENDIF}",
  };
  // Must hold before the loop, which indexes the 23 expected lines.
  ASSERT_EQ(Dialog->Preview()->GetLineCount(), 23);
  for (int Line = 0; Line < 23; ++Line) {
    std::string Joined;
    for (const TRun& R : Runs(Line)) Joined += R.Text;
    EXPECT_EQ(Joined, Expected[Line]) << "line " << Line + 1;
  }

  // Lines 14 to 21 (indices 13..20): assembler text, blanks in the default.
  for (int Line = 13; Line <= 20; ++Line) {
    int AsmRuns = 0;
    // A run here is either assembler or nothing but blanks in the default style; find_first_not_of
    // returns npos exactly when no other character occurs.
    for (const TRun& R : Runs(Line)) {
      if (R.Style == siAsm) ++AsmRuns;
      else EXPECT_TRUE(R.Style == siDefault && R.Text.find_first_not_of(' ') == std::string::npos)
               << "line " << Line + 1 << ": '" << R.Text << "'";
    }
    // Without this count a line made only of blanks would pass the loop above.
    EXPECT_GT(AsmRuns, 0) << "line " << Line + 1;
  }

  struct Spot {
    int Line; // 1-based, as the sample is numbered
    std::string Text;
    int Style;
  };
  // The words asm and end that enclose the assembler block are reserved words themselves; only the
  // lines between them are drawn in the assembler style.
  const Spot Spots[] = {
      {22, "end", siRes},
      {10, "{$IFDEF DEBUGGING}", siPre},
      {23, "{$ENDIF}", siPre},
      {11, "//StrLen() is copied from SysUtils ...", siCom},
      {7, "'A random number is '", siStr},
      {6, "100", siNum},
      {6, ":", siSym},
      {13, "asm", siRes},
      {3, "i", siDefault},
  };
  for (const Spot& S : Spots) {
    const TRun Run = RunHolding(S.Line - 1, S.Text);
    // RunHolding returns an empty text when nothing matches, which tells a missing text from one
    // drawn in the wrong style.
    ASSERT_FALSE(Run.Text.empty()) << S.Text;
    EXPECT_EQ(Run.Style, S.Style) << S.Text;
  }
}

TEST_F(ConfigDialog, SevenKeystrokesMakeTheIdentifiersRed) {
  Open();
  Empty(Fg());
  EXPECT_FALSE(Save()->isEnabled());
  // Taken with the box already empty, as the baseline for the partial texts. It must hold no red,
  // so that the red counted at the end can only come from the edit.
  const QImage Before = PreviewPixels();
  EXPECT_EQ(CountPixels(Before, IsPureRed), 0);

  const QString Text = "#FF0000";
  // Types six of the seven characters; each prefix from "#" to "#FF000" has to leave the styles
  // and the picture alone.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i + 1);
    QTest::keyClick(Fg(), Text[i].toLatin1());
    EXPECT_EQ(Fg()->text(), Text.left(i + 1));
    EXPECT_FALSE(Save()->isEnabled());
    EXPECT_EQ(PreviewPixels(), Before) << "the preview changed on a partial color";
  }
  QTest::keyClick(Fg(), '0');
  EXPECT_TRUE(Save()->isEnabled());
  // The text has red first, the value has it in the low byte: the pair FF is shifted by 0 and the
  // two 00 pairs add nothing, which gives 0x0000FF.
  EXPECT_EQ(Dialog->Styles()[siDefault].FgColor, 0x0000FF) << "red is $0000FF";
  EXPECT_EQ(Dialog->Styles()[siDefault].BkColor, HtmlToColor("#FFFFFF"));
  EXPECT_EQ(Example()->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_GT(CountPixels(PreviewPixels(), IsPureRed), 100);
  EXPECT_GT(CountPixels(Snapshot(Example()), IsPureRed), 20);

  // An eighth character does not fit.
  QTest::keyClick(Fg(), '1');
  EXPECT_EQ(Fg()->text(), "#FF0000");
}

TEST_F(ConfigDialog, OnlyACompleteColorTextCounts) {
  struct Case {
    const char* Typed;
    const char* Shown;
    bool Valid;
  };
  const Case Cases[] = {
      {"#ff8800", "#FF8800", true},   // letters turn into capitals
      {"#abcdef", "#ABCDEF", true},
      {"#1234567", "#123456", true},  // the eighth key does not fit
      {"#FF000G", "#FF000G", false},  // G is no hexadecimal digit
      {"#ff000g", "#FF000G", false},
      {"#FF 000", "#FF 000", false},
      {"FF00000", "FF00000", false},  // no number sign
      {"##00000", "##00000", false},
      {"#12345", "#12345", false},
      {"", "", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Typed);
    // A new dialog for each case, so that neither a color nor an enabled Save is carried over from
    // the case before.
    Open();
    const TColor Original = Dialog->Styles()[siDefault].FgColor;
    Retype(Fg(), C.Typed);
    EXPECT_EQ(Fg()->text(), C.Shown);
    EXPECT_EQ(Save()->isEnabled(), C.Valid);
    // A rejected text has to leave the stored color as it was, not turn it into the 0 that
    // HtmlToColor returns for malformed input.
    EXPECT_EQ(Dialog->Styles()[siDefault].FgColor, C.Valid ? HtmlToColor(C.Shown) : Original);
  }
}

TEST_F(ConfigDialog, AHalfTypedBoxKeepsItsColorWhileTheOtherIsCompleted) {
  Open();
  // A copy, so the edits below cannot alter the values they are compared with.
  const TTokenStyle Before = Dialog->Styles()[siDefault];
  Retype(Bk(), "#12");
  EXPECT_FALSE(Save()->isEnabled());
  EXPECT_EQ(Dialog->Styles()[siDefault].BkColor, Before.BkColor) << "half a color is not black";

  // A complete foreground while the background is still half typed: the
  // foreground is taken and shown, the background keeps its last good
  // value, and Save waits for both.
  Retype(Fg(), "#00FF00");
  EXPECT_EQ(Dialog->Styles()[siDefault].FgColor, HtmlToColor("#00FF00"));
  EXPECT_EQ(Dialog->Styles()[siDefault].BkColor, Before.BkColor);
  EXPECT_FALSE(Save()->isEnabled());
  // The view's own background follows the default style's stored color, so it too must ignore the
  // half-typed text.
  EXPECT_EQ(Dialog->Preview()->Color(), Before.BkColor);
  EXPECT_EQ(Example()->palette().color(QPalette::Window), ToQColor(Before.BkColor));
  EXPECT_EQ(Example()->palette().color(QPalette::WindowText), QColor(0, 255, 0));

  // The keys are sent straight to the box and continue at its cursor, completing "#12" to
  // "#123456", stored as 0x563412.
  QTest::keyClicks(Bk(), "3456");
  EXPECT_TRUE(Save()->isEnabled());
  EXPECT_EQ(Dialog->Styles()[siDefault].BkColor, HtmlToColor("#123456"));
  EXPECT_EQ(Dialog->Preview()->Color(), HtmlToColor("#123456"));

  // Breaking the foreground again disables Save but keeps its green.
  QTest::keyClick(Fg(), Qt::Key_Backspace);
  EXPECT_FALSE(Save()->isEnabled());
  EXPECT_EQ(Dialog->Styles()[siDefault].FgColor, HtmlToColor("#00FF00"));
}

TEST_F(ConfigDialog, ChangingRowsShowsTheirColorsAndKeepsSaveAsItWas) {
  Open();
  Retype(Fg(), "#12");
  ASSERT_FALSE(Save()->isEnabled());
  ClickRow(siCom);
  EXPECT_FALSE(Save()->isEnabled()) << "a row change is no edit";
  EXPECT_EQ(Fg()->text(), "#008080");
  EXPECT_EQ(Bk()->text(), "#E9E9E0");
  EXPECT_EQ(Example()->text(), "Comment");
  EXPECT_EQ(Example()->palette().color(QPalette::Window), QColor(0xE9, 0xE9, 0xE0));
  // TokenStyles can serve as the reference because the dialog edits a table of its own.
  EXPECT_EQ(Dialog->Styles()[siDefault].FgColor, TokenStyles[siDefault].FgColor);

  // Going back shows the stored color, not the half-typed text.
  ClickRow(siDefault);
  EXPECT_EQ(Fg()->text(), "#202020");
  EXPECT_FALSE(Save()->isEnabled());

  // With Save enabled, a row change by keyboard leaves it enabled.
  Click("cbItalics");
  ASSERT_TRUE(Save()->isEnabled());
  // Down moves from row 0 to row 1, which is siRes.
  QTest::keyClick(Get<QListWidget>("lbTokens"), Qt::Key_Down);
  EXPECT_EQ(Get<QListWidget>("lbTokens")->currentRow(), siRes);
  EXPECT_EQ(Example()->text(), "Reserved");
  EXPECT_EQ(Fg()->text(), "#000080");
  // Loading the new row clears the check box. That must not be taken for a click, or it would wipe
  // the italics just set on the row before or enter a change on this one; the last two checks
  // cover both.
  EXPECT_FALSE(Get<QCheckBox>("cbItalics")->isChecked());
  EXPECT_TRUE(Save()->isEnabled());
  EXPECT_TRUE(Dialog->Styles()[siDefault].Italic);
  EXPECT_FALSE(Dialog->Styles()[siRes].Italic);
}

TEST_F(ConfigDialog, BoldOnSymbolMakesTheSymbolsBoldAndNothingElse) {
  Open();
  ClickRow(siSym);
  ASSERT_FALSE(Save()->isEnabled());
  // The symbol style is #008000, so its ink has green near 128 and little else. The limits on red
  // and blue keep out the white background, the olive strings and the teal comments.
  const auto IsSymbolInk = [](QColor C) {
    return C.green() >= 100 && C.green() <= 160 && C.red() <= 40 && C.blue() <= 40;
  };
  const int InkBefore = CountPixels(PreviewPixels(), IsSymbolInk);
  ASSERT_GT(InkBefore, 0);
  // Copied before the click, since the comparison needs the old table next to the new one.
  const TStyleTable Before = Dialog->Styles();

  Click("cbBold");
  EXPECT_TRUE(Save()->isEnabled());
  EXPECT_TRUE(Example()->font().bold());
  const TStyleTable& After = Dialog->Styles();
  for (int i = 0; i < StyleCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(After[i].FgColor, Before[i].FgColor);
    EXPECT_EQ(After[i].BkColor, Before[i].BkColor);
    EXPECT_EQ(After[i].Bold, i == siSym);
    EXPECT_FALSE(After[i].Italic);
  }
  int Symbols = 0;
  for (int Line = 0; Line < Dialog->Preview()->GetLineCount(); ++Line)
    for (const TRun& R : Runs(Line)) {
      // Holds in both directions: each symbol run is bold and no other run is.
      EXPECT_EQ(R.Bold, R.Style == siSym) << R.Text;
      Symbols += R.Style == siSym;
    }
  EXPECT_GT(Symbols, 10);
  // Bold strokes put more ink on the screen.
  EXPECT_GT(CountPixels(PreviewPixels(), IsSymbolInk), InkBefore * 11 / 10);
}

TEST_F(ConfigDialog, ItalicsOnAnotherRowReachTheExampleAndThePreview) {
  Open();
  ClickRow(siStr);
  Click("cbItalics");
  EXPECT_TRUE(Save()->isEnabled());
  EXPECT_TRUE(Example()->font().italic());
  EXPECT_FALSE(Example()->font().bold());
  EXPECT_TRUE(Dialog->Styles()[siStr].Italic);
  const std::vector<TRun> Line7 = Runs(6);
  const auto Str = std::find_if(Line7.begin(), Line7.end(),
                                [](const TRun& R) { return R.Style == siStr; });
  // Guards the dereference below; Line7 is a local copy, so the iterator stays valid.
  ASSERT_NE(Str, Line7.end());
  EXPECT_TRUE(Str->Italic);
  // Unclicking puts it back; Save stays enabled, as any click is an edit.
  Click("cbItalics");
  EXPECT_FALSE(Dialog->Styles()[siStr].Italic);
  EXPECT_TRUE(Save()->isEnabled());
}

TEST_F(ConfigDialog, TabVisitsTheControlsInOrder) {
  Open();
  Click("cbBold"); // Save must be enabled to take the focus
  // Starting in the list makes it the last stop, which proves that the tab order closes into a
  // ring.
  Get<QListWidget>("lbTokens")->setFocus();
  std::vector<std::string> Expected = {"eFgColor", "eBkColor", "cbBold", "cbItalics"};
  // The preview is a stop only if its focus policy accepts Tab, so the expected order is built
  // from the policy it has.
  if (Dialog->Preview()->focusPolicy() & Qt::TabFocus) Expected.push_back("FPreview");
  Expected.insert(Expected.end(), {"bSave", "bCancel", "lbTokens"});
  std::vector<std::string> Visited;
  for (std::size_t i = 0; i < Expected.size(); ++i) {
    // Each key goes to whatever holds the focus at that moment. There is a focus widget only while
    // the window is active, which Open sees to.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Visited.push_back(QApplication::focusWidget()->objectName().toStdString());
  }
  EXPECT_EQ(Visited, Expected);
}

// Runs the dialog modally and lets Act work on it once it is up; returns
// the modal result, or -1 if the dialog was still open afterwards (it is
// then closed with Cancel).
int RunModal(TColorPreferencesDialog& Dialog, const std::function<void(TColorPreferencesDialog&)>& Act) {
  int StillOpen = 0;
  // exec blocks until the dialog ends, so the work is queued beforehand and runs from the dialog's
  // own event loop. Naming the dialog as context drops the timer if the dialog is destroyed first.
  QTimer::singleShot(0, &Dialog, [&] {
    Act(Dialog);
    // Gives the dialog 20 ms to close in response to Act before it is judged to have stayed open.
    QTimer::singleShot(20, &Dialog, [&] {
      if (!Dialog.isVisible()) return;
      // Recorded before Cancel is clicked, because that click yields Rejected and would otherwise
      // look like a dialog that Act had closed.
      StillOpen = 1;
      Dialog.findChild<QPushButton*>("bCancel")->click();
    });
  });
  // Last resort against a hanging run: after five seconds the dialog ends with -2, a value that no
  // case expects.
  QTimer::singleShot(5000, &Dialog, [&] { Dialog.done(-2); });
  const int Result = Dialog.exec();
  return StillOpen ? -1 : Result;
}

// The fault this guards against: an invalid entry, a change of row and back
// left Save disabled for good, with both boxes showing valid colors.
TEST_F(ConfigDialog, SaveFollowsTheEditsAfterAnInvalidEntryAndARowChange) {
  struct TCase {
    const char* Name;
    std::function<void()> Edit; // on row "Identifier"
    bool SaveAfterwards;        // once another row and back are chosen
  };
  // The lambdas look the boxes up when they run, so the table can be built before a dialog is open
  // and each Edit acts on the one opened in its turn.
  const TCase Cases[] = {
      {"valid color, then half-typed", [&] { Retype(Fg(), "#FF0000"); Retype(Fg(), "#FF00"); }, true},
      {"check box, then half-typed", [&] { Click("cbBold"); Retype(Bk(), "#1"); }, true},
      {"only half-typed: nothing to save", [&] { Retype(Fg(), "#12"); }, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Open();
    Case.Edit();
    EXPECT_FALSE(Save()->isEnabled()) << "a box holds an invalid text";
    // The row change replaces the half-typed text with a stored color. Save then depends only on
    // whether an earlier edit was valid: "#FF0000" counts, "#12" on its own does not.
    ClickRow(siStr);
    EXPECT_EQ(Save()->isEnabled(), Case.SaveAfterwards);
    ClickRow(siDefault);
    const QRegularExpression Color(QStringLiteral("^#[0-9A-F]{6}$"));
    EXPECT_TRUE(Color.match(Fg()->text()).hasMatch() && Color.match(Bk()->text()).hasMatch());
    EXPECT_EQ(Save()->isEnabled(), Case.SaveAfterwards);
  }
  // A check box clicked while a box is half-typed waits for a valid text.
  Open();
  Retype(Fg(), "#12");
  Click("cbItalics");
  EXPECT_FALSE(Save()->isEnabled());
  // The click on the check box was remembered, and completing the color leaves nothing invalid, so
  // Save comes on.
  Retype(Fg(), "#123456");
  EXPECT_TRUE(Save()->isEnabled());
}

// Nothing can be hidden: the size is fixed and every control, with its
// whole caption, lies inside the dialog.
TEST_F(ConfigDialog, HasAFixedSizeThatShowsEveryControlWhole) {
  Open();
  EXPECT_EQ(Dialog->minimumSize(), Dialog->maximumSize());
  // The request is smaller than the minimum, so Qt has to hold the dialog at its fixed size.
  Dialog->resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(Dialog->size(), Dialog->maximumSize()) << "cannot be made smaller";
  const QRect Client = Dialog->rect();
  for (const char* Name : {"lbTokens", "gbConfigure", "pnlDisplay", "bSave", "bCancel", "Label3"}) {
    auto* Control = Get<QWidget>(Name);
    ASSERT_NE(Control, nullptr);
    // A child's geometry is in its parent's coordinates, so direct children compare with the
    // dialog's rect; controls inside the group box are checked against their own parent further
    // down.
    EXPECT_TRUE(Client.contains(Control->geometry())) << Name;
  }
  for (const char* Name : {"Label1", "Label2", "cbBold", "cbItalics", "Label3"}) {
    auto* Control = Get<QWidget>(Name);
    ASSERT_NE(Control, nullptr);
    // The size hint is the room the whole caption needs in the current font.
    EXPECT_LE(Control->sizeHint().width(), Control->width()) << Name << " cut off";
    EXPECT_TRUE(Control->parentWidget()->rect().contains(Control->geometry())) << Name;
  }
}

TEST_F(ConfigDialog, OnlySaveCancelAndTheCloseBoxEndTheDialog) {
  // Key, Press and Edited build actions that run later, inside RunModal, so the returned lambdas
  // capture by value; the parameters are gone by then.
  const auto Key = [](const char* Name, int K) {
    return [Name, K](TColorPreferencesDialog& D) {
      QTest::keyClick(D.findChild<QWidget*>(Name), static_cast<Qt::Key>(K));
    };
  };
  const auto Press = [](const char* Name) {
    return [Name](TColorPreferencesDialog& D) {
      QTest::mouseClick(D.findChild<QPushButton*>(Name), Qt::LeftButton);
    };
  };
  // Toggles Bold before the real action, which enables Save. The Enter cases need this: a key
  // press that wrongly reached Save would then return Accepted instead of -1.
  const auto Edited = [](std::function<void(TColorPreferencesDialog&)> Then) {
    return [Then](TColorPreferencesDialog& D) {
      D.findChild<QCheckBox*>("cbBold")->click();
      Then(D);
    };
  };
  // A Result of -1 means the dialog was still open after Act, as RunModal reports it.
  struct Case {
    const char* What;
    std::function<void(TColorPreferencesDialog&)> Act;
    int Result;
  };
  const Case Cases[] = {
      {"Escape in the list", Key("lbTokens", Qt::Key_Escape), QDialog::Rejected},
      {"Escape in a color box", Key("eFgColor", Qt::Key_Escape), QDialog::Rejected},
      {"Escape after an edit", Edited(Key("cbItalics", Qt::Key_Escape)), QDialog::Rejected},
      {"Enter in a color box", Edited(Key("eFgColor", Qt::Key_Return)), -1},
      {"Enter in the list", Edited(Key("lbTokens", Qt::Key_Enter)), -1},
      {"Enter on a check box", Edited(Key("cbBold", Qt::Key_Return)), -1},
      {"Save while disabled", Press("bSave"), -1},
      {"Save after an edit", Edited(Press("bSave")), QDialog::Accepted},
      {"Cancel", Press("bCancel"), QDialog::Rejected},
      {"Cancel after an edit", Edited(Press("bCancel")), QDialog::Rejected},
      {"close box after an edit", Edited([](TColorPreferencesDialog& D) { D.close(); }), QDialog::Rejected},
      {"Enter on the focused Cancel", [](TColorPreferencesDialog& D) {
         auto* B = D.findChild<QPushButton*>("bCancel");
         B->setFocus();
         QTest::keyClick(B, Qt::Key_Return);
       },
       QDialog::Rejected},
      {"Space on the focused Save", Edited([](TColorPreferencesDialog& D) {
         auto* B = D.findChild<QPushButton*>("bSave");
         B->setFocus();
         QTest::keyClick(B, Qt::Key_Space);
       }),
       QDialog::Accepted},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // A local dialog, not the fixture's, so helpers such as Get and Save, which use the member
    // Dialog, do not apply here.
    TColorPreferencesDialog D(nullptr);
    EXPECT_EQ(RunModal(D, C.Act), C.Result);
    // Checked after Accepted as well: taking over the new styles is left to the caller, who reads
    // them from Styles().
    EXPECT_TRUE(SameStyles(TokenStyles, DistinctStyles())) << "the dialog never writes the global styles";
  }
}

TEST_F(ConfigDialog, HandsBackEveryRowWithItsTypedColor) {
  TokenStyles = DefaultStyles();
  TColorPreferencesDialog D(nullptr);
  const int Result = RunModal(D, [](TColorPreferencesDialog& F) {
    auto* List = F.findChild<QListWidget*>("lbTokens");
    auto* FgBox = F.findChild<QLineEdit*>("eFgColor");
    // Every row gets a new foreground, typed key by key.
    for (int Row = 0; Row < StyleCount; ++Row) {
      List->setCurrentRow(Row);
      // The whole text is selected and deleted first, since the box is full at seven characters
      // and would refuse further keys.
      FgBox->selectAll();
      QTest::keyClick(FgBox, Qt::Key_Backspace);
      // arg replaces every %1 at once, so row 3 types "#033333". One digit per row is enough for
      // the eight rows.
      QTest::keyClicks(FgBox, QStringLiteral("#0%1%1%1%1%1").arg(Row));
    }
    QTest::mouseClick(F.findChild<QPushButton*>("bSave"), Qt::LeftButton);
  });
  ASSERT_EQ(Result, QDialog::Accepted);
  const TStyleTable Defaults = DefaultStyles();
  for (int Row = 0; Row < StyleCount; ++Row) {
    SCOPED_TRACE(Row);
    // Builds the same text without Qt: row 3 gives "#0" and five times "3", which HtmlToColor
    // turns into 0x333303.
    const std::string Hex = "#0" + std::string(5, static_cast<char>('0' + Row));
    EXPECT_EQ(D.Styles()[Row].FgColor, HtmlToColor(Hex));
    // The backgrounds were never typed, so they must come back as the defaults, untouched by the
    // row changes.
    EXPECT_EQ(D.Styles()[Row].BkColor, Defaults[Row].BkColor);
  }
}

} // namespace
