// What the window keeps in its settings file: the styles saved from the
// preferences, the window's bounds and the Open dialog's folder at the end,
// the rules for taking stored bounds back, and what happens when the file
// cannot be written.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "app/ColorPreferencesDialog.h"
#include "styles/IniFile.h"
#include "tests/app/mainform_support.h"
#include "view/SourceView.h"

namespace {

// Runs Action on the preferences dialog once it is up; Action closes it.
void WhenPreferencesOpen(std::function<void(TColorPreferencesDialog&)> Action) {
  // The function is held by a shared pointer that it also captures, so it can queue itself again.
  // The timer runs its own copy, which is why *Poll can be cleared from within the call. Call this
  // helper before triggering the dialog: the dialog blocks in its own event loop, and the timer
  // fires there.
  auto Poll = std::make_shared<std::function<void()>>();
  *Poll = [Action, Poll] {
    if (auto* Form = qobject_cast<TColorPreferencesDialog*>(QApplication::activeModalWidget())) {
      Action(*Form);
      *Poll = nullptr; // breaks the cycle once done
      return;
    }
    // Another modal widget, or none, is active: look again in 5 ms.
    QTimer::singleShot(5, *Poll);
  };
  QTimer::singleShot(0, *Poll);
}

// Changes the row that is selected when the dialog opens; the first test below relies on that
// being the default style. ASSERT_TRUE needs a function returning void, so nothing is reported
// back to the caller.
void SetBackground(TColorPreferencesDialog& Form, const QString& Color) {
  Form.findChild<QLineEdit*>("eBkColor")->setText(Color);
  auto* Save = Form.findChild<QPushButton*>("bSave");
  ASSERT_TRUE(Save->isEnabled());
  Save->click();
}

// Section names of an INI text, in file order.
std::vector<std::string> Sections(const std::string& Text) {
  std::vector<std::string> Names;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);)
    if (!Line.empty() && Line.front() == '[') Names.push_back(Line);
  return Names;
}

// The text of one section, its header line included.
std::string SectionText(const std::string& Text, const std::string& Header) {
  const std::size_t Start = Text.find(Header);
  if (Start == std::string::npos) return {};
  // Looks for a bracket at the start of a line, so one inside a value does not end the section.
  // The + 1 keeps the newline before the next header: from "[A]\nk=1\n\n[B]" the result is
  // "[A]\nk=1\n\n", blank line included. The last section runs to the end of the text.
  const std::size_t Next = Text.find("\n[", Start);
  return Text.substr(Start, Next == std::string::npos ? std::string::npos : Next + 1 - Start);
}

bool SameStyles(const TStyleTable& A, const TStyleTable& B) {
  for (int I = 0; I < StyleCount; ++I)
    if (A[I].BkColor != B[I].BkColor || A[I].FgColor != B[I].FgColor || A[I].Bold != B[I].Bold ||
        A[I].Italic != B[I].Italic)
      return false;
  return true;
}

class SettingsTest : public MainWindowTest {};

// Runs Action when the watched window is hidden.
class TOnHide : public QObject {
public:
  TOnHide(std::function<void()> Action, QObject* Parent) : QObject(Parent), FAction(std::move(Action)) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    // The action is taken out of the field before it is called, so it runs on the first hide and
    // not again. Returning false below lets the window handle the event as usual.
    if (Event->type() == QEvent::Hide && FAction) std::exchange(FAction, nullptr)();
    return false;
  }

private:
  std::function<void()> FAction;
};

TEST_F(SettingsTest, FirstSaveWritesColorsAndStylesThenClosingAddsTheRest) {
  Start();
  ASSERT_FALSE(std::filesystem::exists(Settings)) << "starting creates nothing";
  // Has to be queued before the trigger, which does not return until the dialog is closed.
  WhenPreferencesOpen([](TColorPreferencesDialog& Form) { SetBackground(Form, "#102030"); });
  Window->PreferencesAction->trigger();
  ASSERT_TRUE(Dialogs.Messages.empty());

  const std::string Saved = ReadBytes(Settings);
  EXPECT_EQ(Sections(Saved), (std::vector<std::string>{"[Colors]", "[Styles]"}));
  // The newlines around each entry make it match a whole line. One color was changed, yet the
  // other styles are expected in the file too: a save writes the table, not the difference.
  for (const char* Line : {"\ndefaultBk=#102030\n", "\ndefaultFg=#000000\n", "\nComBk=#E9E9E0\n",
                           "\nresBold=1\n", "\nresItal=0\n", "\nPreBold=1\n", "\nPreItal=0\n"})
    EXPECT_NE(Saved.find(Line), std::string::npos) << Line << " in\n" << Saved;
  // The search minds case: the key must be spelled "defaultBk", although reading accepts other
  // spellings.
  EXPECT_EQ(Saved.find("DefaultBk"), std::string::npos);

  Close();
  const std::string Closed = ReadBytes(Settings);
  EXPECT_EQ(Sections(Closed),
            (std::vector<std::string>{"[Colors]", "[Styles]", "[Setup]", "[MRU List]"}));
  // Comparing the start of the file with the earlier save shows that closing only adds sections
  // after the styles.
  EXPECT_EQ(Closed.substr(0, Saved.size()), Saved) << "the styles stay as saved";
}

TEST_F(SettingsTest, NormalCloseWritesBoundsThenFolder) {
  Start();
  Window->setGeometry(30, 40, 500, 300);
  // No folder was chosen: none is stored, and the next start looks for one
  // afresh.
  Close();
  // Compared as exact text, so the order of the keys counts. The blank line at the end is there
  // because another section follows.
  EXPECT_EQ(SectionText(ReadBytes(Settings), "[Setup]"),
            "[Setup]\nBounds.Left=30\nBounds.Top=40\nBounds.Width=500\nBounds.Height=300\n"
            "OpenDlgDir=\nMaximized=0\n\n");
}

TEST_F(SettingsTest, StoredFolderIsWhereTheOpenDialogStarts) {
  MakeFile("settings.ini", "[Setup]\nOpenDlgDir=/srv/code/\n");
  Start();
  EXPECT_EQ(Window->OpenDlgDir(), "/srv/code/");
  Window->OpenAction->trigger();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Dialogs.OpenRequests[0].Directory, "/srv/code/");
  Close();
  // A key already in the file keeps its place, so the bounds come after OpenDlgDir here, while in
  // a new file they come before it.
  EXPECT_NE(ReadBytes(Settings).find("[Setup]\nOpenDlgDir=/srv/code/\nBounds.Left="), std::string::npos);
}

TEST_F(SettingsTest, ClosingMinimisedLeavesTheFileAsItWas) {
  const std::string Original =
      "[Setup]\nBounds.Left=10\nBounds.Top=20\nBounds.Width=600\nBounds.Height=400\n"
      "OpenDlgDir=/srv/code/\n\n[MRU List]\n1=\n2=\n3=\n4=\n";
  MakeFile("settings.ini", Original);
  Start();
  // Differs from the stored bounds, so a write while minimised would show in the byte comparison.
  // Original also has no Maximized key, which such a write would add.
  Window->setGeometry(0, 0, 300, 200);
  Window->setWindowState(Qt::WindowMinimized);
  Close();
  EXPECT_EQ(ReadBytes(Settings), Original);
}

// A maximised window keeps the bounds it goes back to and says that it was
// maximised; the next start opens maximised, at the stored normal size once
// restored.
TEST_F(SettingsTest, MaximisedStateIsKeptAndRestored) {
  const std::string Bounds = "Bounds.Left=10\nBounds.Top=20\nBounds.Width=600\nBounds.Height=400\n";
  MakeFile("settings.ini", "[Setup]\n" + Bounds + "OpenDlgDir=/srv/code/\n");
  Start();
  EXPECT_FALSE(Window->windowState() & Qt::WindowMaximized);
  // Again not the stored 600 by 400: if closing maximised wrote the current geometry, the expected
  // section would not match.
  Window->setGeometry(0, 0, 300, 200);
  Window->setWindowState(Qt::WindowMaximized);
  Close();
  EXPECT_EQ(SectionText(ReadBytes(Settings), "[Setup]"),
            "[Setup]\n" + Bounds + "OpenDlgDir=/srv/code/\nMaximized=1\n\n");

  Start();
  EXPECT_TRUE(Window->windowState() & Qt::WindowMaximized);
  Window->show();
  QApplication::processEvents();
  EXPECT_TRUE(Window->isMaximized());
  Window->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(Window->size(), QSize(600, 400)) << "the stored size is the one it goes back to";
  Close();
  EXPECT_NE(ReadBytes(Settings).find("\nMaximized=0\n"), std::string::npos) << ReadBytes(Settings);

  struct {
    const char* Value;
    bool Maximized;
  } const Reads[] = {{"1", true}, {"2", true}, {"0", false}, {"yes", false}, {"", false}};
  // The file is made afresh in each round because Close writes to it. A number other than zero
  // means maximised; a word or an empty value counts as not maximised.
  for (const auto& Read : Reads) {
    MakeFile("settings.ini", std::string("[Setup]\nMaximized=") + Read.Value + "\n");
    Start();
    EXPECT_EQ(bool(Window->windowState() & Qt::WindowMaximized), Read.Maximized) << Read.Value;
    Close();
  }
}

// Closing writes everything at once, while the window is still there.
TEST_F(SettingsTest, ClosingWritesTheSettingsBeforeTheWindowGoes) {
  const std::string Unit = MakeFile("Unit1.pas", "unit Unit1;");
  Start({QString::fromStdString(Unit)});
  Window->show();
  Window->setGeometry(30, 40, 500, 300);
  QApplication::processEvents();
  std::string AtClose;
  // Reads the file at the moment the window is hidden, when the settings must already be complete.
  // The window is the filter's parent and deletes it.
  Window->installEventFilter(new TOnHide([&] { AtClose = ReadBytes(Settings); }, Window.get()));
  ASSERT_TRUE(Window->close());
  EXPECT_NE(AtClose.find("[Setup]\nBounds.Left="), std::string::npos) << AtClose;
  EXPECT_NE(AtClose.find("[MRU List]\n1=" + Unit + "\n"), std::string::npos) << AtClose;
  // The window is closed but still exists; Close() then ends it, and the file must stay byte for
  // byte the same.
  const std::string Closed = ReadBytes(Settings);
  Close();
  EXPECT_EQ(ReadBytes(Settings), Closed) << "the end writes nothing new";
}

struct TBoundsCase {
  const char* Name;
  // A function and not a text, because the cases at the edges depend on the size of the real
  // screen, which is known only once the application runs.
  std::function<std::string(QSize Screen)> Setup; // the "[Setup]" keys
  QSize Expected;
};
// GoogleTest finds this by argument lookup and shows the case's name instead of the raw bytes of
// the struct.
void PrintTo(const TBoundsCase& Case, std::ostream* Out) { *Out << Case.Name; }

class StoredBounds : public SettingsTest, public ::testing::WithParamInterface<TBoundsCase> {};

// Sizes are passed as text so that cases can store hexadecimal numbers, negatives and words.
std::string Bounds(int Left, int Top, const std::string& Width, const std::string& Height) {
  return "Bounds.Left=" + std::to_string(Left) + "\nBounds.Top=" + std::to_string(Top) +
         "\nBounds.Width=" + Width + "\nBounds.Height=" + Height + "\n";
}

TEST_P(StoredBounds, AreTakenOnlyWhenPartOfTheWindowIsOnTheScreen) {
  // The screen can be asked for only after the application object exists, and here that is needed
  // before Start.
  EnsureApplication();
  const QSize Screen = QGuiApplication::primaryScreen()->geometry().size();
  MakeFile("settings.ini", "[Setup]\n" + GetParam().Setup(Screen));
  Start();
  EXPECT_EQ(Window->size(), GetParam().Expected) << "screen " << Screen.width() << "x"
                                                 << Screen.height();
}

// The size expected whenever the stored bounds are absent or refused.
const QSize Designed(780, 488);

// A window is refused when its right or bottom edge does not pass 0, or its left or top lies at or
// beyond the screen's size. Left -500 with width 400 ends at -100 and is refused; with width 600
// it ends at 100 and is taken. Top -300 with height 300 ends exactly at 0, which is still outside.
// "$280" and "0x190" are hexadecimal for 640 and 400. One bad size discards both.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredBounds,
    ::testing::Values(
        TBoundsCase{"NoKeys", [](QSize) { return ""; }, Designed},
        TBoundsCase{"Plain", [](QSize) { return Bounds(10, 20, "640", "400"); }, QSize(640, 400)},
        TBoundsCase{"WidthZero", [](QSize) { return Bounds(10, 20, "0", "400"); }, Designed},
        TBoundsCase{"HeightNegative", [](QSize) { return Bounds(10, 20, "640", "-4"); }, Designed},
        TBoundsCase{"LeftAtScreenWidth",
                    [](QSize S) { return Bounds(S.width(), 0, "640", "400"); }, Designed},
        TBoundsCase{"LeftJustInside",
                    [](QSize S) { return Bounds(S.width() - 1, 0, "640", "400"); },
                    QSize(640, 400)},
        TBoundsCase{"TopAtScreenHeight",
                    [](QSize S) { return Bounds(0, S.height(), "640", "400"); }, Designed},
        TBoundsCase{"LeftFarOutNarrow", [](QSize) { return Bounds(-500, 0, "400", "300"); },
                    Designed},
        TBoundsCase{"LeftFarOutWide", [](QSize) { return Bounds(-500, 0, "600", "300"); },
                    QSize(600, 300)},
        TBoundsCase{"TopFarOut", [](QSize) { return Bounds(0, -300, "600", "300"); }, Designed},
        TBoundsCase{"HexadecimalSizes", [](QSize) { return Bounds(0, 0, "$280", "0x190"); },
                    QSize(640, 400)},
        TBoundsCase{"WordForWidth", [](QSize) { return Bounds(0, 0, "wide", "400"); }, Designed}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SettingsTest, ShownWindowIsCentredKeepingItsSize) {
  // The stored corner is deliberately far from the centre: showing the window keeps the size but
  // not this position.
  MakeFile("settings.ini", "[Setup]\n" + Bounds(5, 5, "640", "400"));
  Start();
  Window->show();
  const QRect Screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(Window->frameGeometry().size(), QSize(640, 400));
  // One pixel of tolerance, since the centre of a rectangle is rounded to whole pixels.
  EXPECT_LE(std::abs(Window->frameGeometry().center().x() - Screen.center().x()), 1);
  EXPECT_LE(std::abs(Window->frameGeometry().center().y() - Screen.center().y()), 1);
}

struct TMalformedCase {
  const char* Name;
  const char* Content;
  // Called after Start, when the global styles have been read from Content.
  std::function<bool()> Holds;
};
void PrintTo(const TMalformedCase& Case, std::ostream* Out) { *Out << Case.Name; }

class MalformedSettings : public SettingsTest,
                          public ::testing::WithParamInterface<TMalformedCase> {};

TEST_P(MalformedSettings, FallBackByKind) {
  MakeFile("settings.ini", GetParam().Content);
  Start();
  EXPECT_TRUE(GetParam().Holds()) << GetParam().Content;
}

// A flag that is no number keeps its default: bold stays on for "no", italics stay off for "yes".
// A color that cannot be read becomes black instead of its default. Numbers may be hexadecimal, as
// "$1". Colors are held with red in the lowest byte, so "#102030" is 0x302010.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedSettings,
    ::testing::Values(
        TMalformedCase{"NoFileGivesDefaults", "", [] { return SameStyles(TokenStyles, DefaultStyles()); }},
        TMalformedCase{"BoldTwoIsTrue", "[Styles]\nresBold=2\n", [] { return ResStyle.Bold; }},
        TMalformedCase{"BoldWordIsDefault", "[Styles]\nresBold=no\n",
                       [] { return ResStyle.Bold; }},
        TMalformedCase{"ItalWordIsDefault", "[Styles]\ncomItal=yes\n",
                       [] { return !ComStyle.Italic; }},
        TMalformedCase{"ItalHexOne", "[Styles]\ncomItal=$1\n", [] { return ComStyle.Italic; }},
        TMalformedCase{"ColorNameIsBlack", "[Colors]\nStrFg=blue\n",
                       [] { return StrStyle.FgColor == 0; }},
        TMalformedCase{"EmptyColorIsBlack", "[Colors]\nComBk=\n",
                       [] { return ComStyle.BkColor == 0; }},
        TMalformedCase{"KeysMatchInAnyCase", "[colors]\ndefaultbk=#102030\n",
                       [] { return DefaultStyle.BkColor == 0x302010; }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SettingsTest, StoredBackgroundColorsTheEmptyView) {
  MakeFile("settings.ini", "[Colors]\nDefaultBk=#102030\n");
  Start();
  EXPECT_EQ(Window->View()->Color(), 0x302010);
}

TEST_F(SettingsTest, UnwritableFileAtTheEndIsReportedAndTheWindowStillCloses) {
  // A regular file where a folder is needed makes the settings path impossible to create, whatever
  // rights the user running the test has.
  MakeFile("blocker", "not a folder");
  Settings = Path("blocker/settings.ini");
  ::setenv("TINTWELL_SETTINGS", Settings.c_str(), 1);
  const std::string Unit = MakeFile("Unit1.pas", "unit Unit1;\n");
  Start({QString::fromStdString(Unit)});
  // Starting with an unreachable settings file must pass without a message; the failure is
  // reported when the window closes.
  ASSERT_TRUE(Dialogs.Messages.empty());
  Close();
  EXPECT_EQ(Window, nullptr);
  // Both the bounds and the recent files fail to be written, but one message is expected. It must
  // name the settings path.
  ASSERT_EQ(Dialogs.Messages.size(), 1u) << "the recent files list fails without a word";
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
  EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
  EXPECT_TRUE(Dialogs.Messages[0].Text.contains(QString::fromStdString(Settings)))
      << Dialogs.Messages[0].Text.toStdString();
}

} // namespace
