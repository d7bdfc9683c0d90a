// The preferences and About commands of the main window, end to end: the
// menu action opens the modal dialog, the test answers it as a user would,
// and then looks at the global styles, the settings file and the window's
// view.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/About.h"
#include "app/ColorPreferencesDialog.h"
#include "app/MainForm.h"
#include "app/UserDialogs.h"
#include "styles/StyleInfo.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tests/app/config_support.h"
#include "view/SourceView.h"

namespace {

// Answers nothing but records every message box.
class TRecordingDialogs : public TUserDialogs {
public:
  std::optional<QString> GetOpenFileName(QWidget*, const TFileRequest&) override { return {}; }
  std::optional<QString> GetSaveFileName(QWidget*, const TFileRequest&) override { return {}; }
  // Only the text is kept; the icon and the title are dropped, so tests can check what was said
  // but not how it was shown.
  void ShowMessage(QWidget*, TMsgIcon, const QString&, const QString& Text) override {
    Messages.push_back(Text);
  }
  std::optional<int> GetLineNumber(QWidget*, int, int) override { return {}; }
  std::optional<QFont> GetFont(QWidget*, const QFont&) override { return {}; }
  std::optional<QString> GetFolder(QWidget*, const QString&, const QString&) override { return {}; }
  // The file name goes into the same list as the messages, so an unexpected question also breaks a
  // check that the list is empty.
  bool ConfirmReplace(QWidget*, const QString&, const QString& FileName) override {
    Messages.push_back(FileName);
    return false;
  }
  bool ConfirmBinary(QWidget*, const QString&, const QString& FileName) override {
    Messages.push_back(FileName);
    return false;
  }
  std::vector<QString> Messages;
};

using TIni = std::map<std::string, std::map<std::string, std::string>>;

// Sections and keys as written; a missing file reads as no sections.
TIni ReadIni(const std::string& Path) {
  TIni Result;
  std::istringstream In(ReadBytes(Path));
  std::string Line, Section;
  while (std::getline(In, Line)) {
    // getline splits at LF, so a CR LF file leaves a CR on each line. Left there, it would hide
    // the closing bracket of a header and stick to every value.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    // The size test also keeps front() and back() from being called on an empty line.
    if (Line.size() > 1 && Line.front() == '[' && Line.back() == ']') {
      Section = Line.substr(1, Line.size() - 2);
      // Indexing creates the entry, so a section without keys still counts in size() and count().
      Result[Section];
    } else if (const auto Eq = Line.find('='); Eq != std::string::npos) {
      // The split is at the first '=', so a value may hold more of them. A repeated key keeps its
      // last value, and keys before any header go to the section with the empty name.
      Result[Section][Line.substr(0, Eq)] = Line.substr(Eq + 1);
    }
  }
  return Result;
}

// One run of the view with its own copy of the text, so a list taken before a dialog can still be
// compared after the view has rebuilt its blocks.
struct TRunCopy {
  std::string Text;
  TColor Fg, Bk;
  bool Bold, Italic, EndOfLine;
  friend bool operator==(const TRunCopy&, const TRunCopy&) = default;
};

// Flattens the whole view in block order. Two equal lists mean the same text, cut into the same
// runs, with the same colors and type.
std::vector<TRunCopy> AllRuns(const TSourceView& View) {
  std::vector<TRunCopy> Runs;
  for (int i = 0; i < View.BlockCount(); ++i) {
    const TFmtBlock B = View.Block(i);
    Runs.push_back({std::string(B.Text), B.FgColor, B.BkColor, B.Bold, B.Italic, B.EndOfLine});
  }
  return Runs;
}

// Goes through key events because QLineEdit does not emit textEdited for setText. The dialog
// therefore sees the partial values too: "#", "#F" and so on up to "#FF0000".
void Retype(QLineEdit* Box, const QString& Text) {
  Box->selectAll();
  QTest::keyClick(Box, Qt::Key_Backspace);
  QTest::keyClicks(Box, Text);
}

// Gives each test its own settings file and puts back the global style table afterwards. A test
// calls Start first and then Answer, which works on the window in Main.
class MainWindowPreferences : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    Settings = Temp.File("tintwell.ini");
    // The variable is set here because windows are made later, in the test bodies. A test that
    // wants another path must set it again before Start.
    qputenv("TINTWELL_SETTINGS", QByteArray::fromStdString(Settings));
    SavedStyles = TokenStyles;
  }
  void TearDown() override {
    // The window goes first, while the settings path and the styles are still the ones it ran
    // with.
    Main.reset();
    qunsetenv("TINTWELL_SETTINGS");
    TokenStyles = SavedStyles;
  }

  // The new form is built before the assignment destroys the old one, so the two overlap unless
  // Main was reset beforehand. The short wait lets the show and paint events run.
  void Start(const QStringList& Arguments) {
    Main = std::make_unique<TMainForm>(Dialogs, Arguments);
    Main->show();
    QTest::qWait(10);
  }

  // Triggers Action and runs Answer on the modal window it opens; a window
  // still up five seconds later is closed so the test cannot hang.
  template <typename TDialog>
  bool Answer(QAction* Action, const std::function<void(TDialog&)>& Act) {
    bool Reached = false;
    // trigger() does not return while the modal dialog is up, so the answer is queued beforehand.
    // The zero timer fires in the dialog's own event loop, when activeModalWidget() can find it.
    QTimer::singleShot(0, Main.get(), [&] {
      if (auto* D = qobject_cast<TDialog*>(QApplication::activeModalWidget())) {
        Reached = true;
        Act(*D);
      }
    });
    QTimer::singleShot(5000, Main.get(), [] {
      // Casts to QDialog, not TDialog, so a dialog of an unexpected kind is ended as well. Reached
      // then stays false and the caller's assertion fails.
      if (auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget())) D->done(-1);
    });
    Action->trigger();
    return Reached;
  }

  // The row has to be chosen before typing, since the color box edits the selected style. The
  // style constant serves as the row number, so the list must keep the order of the style table.
  static void EditCommentColor(TColorPreferencesDialog& D, const QString& Color) {
    D.findChild<QListWidget*>("lbTokens")->setCurrentRow(siCom);
    Retype(D.findChild<QLineEdit*>("eFgColor"), Color);
  }
  static void Press(TColorPreferencesDialog& D, const char* Button) {
    QTest::mouseClick(D.findChild<QPushButton*>(Button), Qt::LeftButton);
  }

  TTempFolder Temp;
  std::string Settings;
  TRecordingDialogs Dialogs;
  // Declared after Dialogs so that it is destroyed before the object it was given.
  std::unique_ptr<TMainForm> Main;
  TStyleTable SavedStyles{};
  const QString Sample = QStringLiteral(TW_EXAMPLES "/Sample.pas");
};

TEST_F(MainWindowPreferences, SaveReachesTheStylesTheSettingsFileAndTheView) {
  Start({Sample});
  ASSERT_GT(Main->View()->GetLineCount(), 10);
  const TStyleTable Before = TokenStyles;
  // The limits leave room for antialiased edges, which blend the text color with the background.
  const auto IsRed = [](QColor C) { return C.red() >= 240 && C.green() <= 60 && C.blue() <= 60; };
  // With no red on screen beforehand, the red pixels counted at the end can only come from the new
  // comment color.
  ASSERT_EQ(CountPixels(Snapshot(Main->View()->viewport()), IsRed), 0);

  ASSERT_TRUE(Answer<TColorPreferencesDialog>(Main->PreferencesAction, [](TColorPreferencesDialog& D) {
    EditCommentColor(D, "#FF0000");
    Press(D, "bSave");
  }));

  for (int i = 0; i < StyleCount; ++i) {
    SCOPED_TRACE(i);
    // A TColor holds blue in the high byte and red in the low one, so "#FF0000" is 0x0000FF here.
    EXPECT_EQ(TokenStyles[i].FgColor, i == siCom ? 0x0000FF : Before[i].FgColor);
    EXPECT_EQ(TokenStyles[i].BkColor, Before[i].BkColor);
    EXPECT_EQ(TokenStyles[i].Bold, Before[i].Bold);
  }

  const TIni Ini = ReadIni(Settings);
  ASSERT_TRUE(Ini.count("Colors")) << Settings;
  ASSERT_TRUE(Ini.count("Styles"));
  EXPECT_FALSE(Ini.count("Setup")) << "saving the colors writes nothing else";
  // ReadIni compares names exactly, so these lookups also pin the spelling of each key. The
  // sixteen colors are a foreground and a background for each of the eight styles.
  EXPECT_EQ(Ini.at("Colors").at("ComFg"), "#FF0000");
  EXPECT_EQ(Ini.at("Colors").at("ComBk"), "#E9E9E0");
  EXPECT_EQ(Ini.at("Colors").at("defaultBk"), "#FFFFFF");
  EXPECT_EQ(Ini.at("Colors").size(), 16u);
  EXPECT_EQ(Ini.at("Styles").at("comBold"), "1");
  EXPECT_EQ(Ini.at("Styles").at("PreItal"), "0");
  EXPECT_EQ(Ini.at("Styles").size(), 14u);

  // The open document is shown again, its comments now red.
  bool SawComment = false;
  for (const TRunCopy& R : AllRuns(*Main->View()))
    if (R.Text.rfind("{ Tintwell demo unit", 0) == 0) {
      // Without this flag the loop would pass silently if no run began with that comment.
      SawComment = true;
      EXPECT_EQ(R.Fg, 0x0000FF);
    }
  EXPECT_TRUE(SawComment);
  EXPECT_GT(CountPixels(Snapshot(Main->View()->viewport()), IsRed), 100);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(MainWindowPreferences, CancelAndTheCloseBoxChangeNothing) {
  struct Case {
    const char* What;
    std::function<void(TColorPreferencesDialog&)> Close;
  };
  const Case Cases[] = {
      {"Cancel", [](TColorPreferencesDialog& D) { Press(D, "bCancel"); }},
      {"close box", [](TColorPreferencesDialog& D) { D.close(); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Start({Sample});
    const TStyleTable Before = TokenStyles;
    const std::vector<TRunCopy> Runs = AllRuns(*Main->View());
    const QImage Pixels = Snapshot(Main->View()->viewport());
    ASSERT_TRUE(Answer<TColorPreferencesDialog>(Main->PreferencesAction, [&](TColorPreferencesDialog& D) {
      EditCommentColor(D, "#FF0000");
      D.findChild<QCheckBox*>("cbItalics")->click();
      // An enabled Save button shows that the edits were registered, so closing really discards
      // something. If this fails, the assertion leaves only the lambda, and the five second timer
      // ends the dialog.
      ASSERT_TRUE(D.findChild<QPushButton*>("bSave")->isEnabled());
      C.Close(D);
    }));
    EXPECT_TRUE(SameStyles(TokenStyles, Before));
    EXPECT_FALSE(std::ifstream(Settings).good()) << "no settings file was written";
    EXPECT_EQ(AllRuns(*Main->View()), Runs);
    EXPECT_EQ(Snapshot(Main->View()->viewport()), Pixels);
    // Each round needs a fresh window and no settings file, or the second case could be judged by
    // what the first one left behind.
    Main.reset();
    std::remove(Settings.c_str());
  }
}

TEST_F(MainWindowPreferences, SaveWithNoDocumentLeavesOneEmptyLineInTheNewBackground) {
  Start({});
  ASSERT_TRUE(Main->Document().Empty());
  ASSERT_TRUE(Answer<TColorPreferencesDialog>(Main->PreferencesAction, [](TColorPreferencesDialog& D) {
    // No row is chosen, so the color goes to the style selected when the dialog opens; the
    // defaultBk key checked below shows which one that is.
    Retype(D.findChild<QLineEdit*>("eBkColor"), "#FFE0C0");
    Press(D, "bSave");
  }));
  TSourceView& View = *Main->View();
  EXPECT_EQ(View.GetLineCount(), 1);
  for (const TRunCopy& R : AllRuns(View)) EXPECT_TRUE(R.Text.empty());
  EXPECT_EQ(View.Color(), HtmlToColor("#FFE0C0"));
  const QImage Pixels = Snapshot(View.viewport());
  EXPECT_EQ(Pixels.pixelColor(Pixels.width() / 2, Pixels.height() / 2), QColor(0xFF, 0xE0, 0xC0));
  const TIni Ini = ReadIni(Settings);
  EXPECT_EQ(Ini.size(), 2u) << "only Colors and Styles";
  EXPECT_EQ(Ini.at("Colors").at("defaultBk"), "#FFE0C0");
}

TEST_F(MainWindowPreferences, AnUnwritableSettingsFileIsReportedAndTheStylesStillChange) {
  // A folder cannot be made below a plain file, not even by root.
  const std::string Blocker = Temp.Write("plain-file", "x");
  Settings = Blocker + "/tintwell.ini";
  // SetUp has already pointed the variable at a writable path, so it is replaced before the window
  // starts.
  qputenv("TINTWELL_SETTINGS", QByteArray::fromStdString(Settings));
  Start({Sample});
  const std::vector<TRunCopy> Runs = AllRuns(*Main->View());
  ASSERT_TRUE(Answer<TColorPreferencesDialog>(Main->PreferencesAction, [](TColorPreferencesDialog& D) {
    EditCommentColor(D, "#FF0000");
    Press(D, "bSave");
  }));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_TRUE(Dialogs.Messages[0].contains("tintwell.ini")) << Dialogs.Messages[0].toStdString();
  EXPECT_EQ(TokenStyles[siCom].FgColor, 0x0000FF) << "in effect for exports already";
  // The runs keep the colors they were highlighted with, so they can still equal the old list
  // although TokenStyles has changed.
  EXPECT_EQ(AllRuns(*Main->View()), Runs) << "the view is not rebuilt after the failure";
}

TEST_F(MainWindowPreferences, AboutOpensCentredOverTheWindowAndClosesByEscape) {
  struct Case {
    const char* What;
    std::function<void(TMainForm&)> Place;
  };
  const Case Cases[] = {
      {"moved", [](TMainForm& M) { M.move(40, 30); }},
      {"maximised", [](TMainForm& M) { M.showMaximized(); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Start({});
    C.Place(*Main);
    QTest::qWait(20);
    const QRect Frame = Main->frameGeometry();
    QRect Box;
    ASSERT_TRUE(Answer<TAboutForm>(Main->AboutAction, [&](TAboutForm& A) {
      // Taken while the box is still open; the outer variable carries the geometry past the end of
      // the modal loop.
      Box = A.frameGeometry();
      QTest::keyClick(&A, Qt::Key_Escape);
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Escape closed the box";
    // Halves truncate, so the centres differ by at most one pixel.
    EXPECT_LE(std::abs(Box.center().x() - Frame.center().x()), 1);
    EXPECT_LE(std::abs(Box.center().y() - Frame.center().y()), 1);
    // Pins the rounding as well: a frame 700 wide and a box 301 wide give a left margin of 399 / 2
    // = 199.
    EXPECT_EQ(Box.left() - Frame.left(), (Frame.width() - Box.width()) / 2);
  }
}

} // namespace
