// The recent files entries of the File menu as a user meets them: their
// captions and separators, choosing them, a file that has gone, and what is
// kept for the next start.

#include <QKeySequence>
#include <QSettings>

#include "app/MruList.h"
#include "tests/app/mainform_support.h"

namespace {

using Names = std::vector<std::string>;

// "-" stands for a separator. The captions are compared exactly, "&" and dots included, and the
// positions below follow from the length of this list, so it has to change along with the menu.
const QStringList BaseMenu = {"&Open ...", "Open &Folder ...", "&Quick Open ...", "&Reload", "Reload When &Changed", "&Close", "-",
                              "Save in HT&ML format ...", "Save in RT&F format ...", "Export as P&DF ...", "-",
                              "P&rint ...", "Print Pre&view ...", "-", "Color &Preferences ..."};
// Where the list's separator and its first entry stand.
const int ListStart = static_cast<int>(BaseMenu.size());
// BaseMenu has 15 lines, so the list's separator stands at index 15 and its first entry at 16.
// With no files remembered, index 15 is the separator before Exit.
const int FirstEntry = ListStart + 1;

// An empty list brings no separator of its own, or two would stand together before Exit. Two
// entries give 15 + 1 + 2 + 2 = 20 lines.
QStringList WithEntries(const QStringList& Entries) {
  QStringList Menu = BaseMenu;
  if (!Entries.isEmpty()) Menu << "-" << Entries;
  return Menu << "-" << "E&xit";
}

class RecentFilesTest : public MainWindowTest {
protected:
  // Opens each of Names (made under the test folder) in turn.
  void OpenAll(const Names& Files) {
    // The file opened last becomes the first entry, so the menu shows Files in reverse. Window has
    // to exist, so Start() comes before this.
    for (const std::string& Name : Files) Window->OpenFile(Name);
  }
  Names MakeUnits(int Count) {
    Names Files;
    for (int I = 1; I <= Count; ++I) {
      const std::string Unit = std::string("Unit").append(std::to_string(I));
      Files.push_back(MakeFile(std::string("u").append(std::to_string(I)) + "/" + Unit + ".pas",
                               std::string("unit ").append(Unit) + ";\n"));
    }
    return Files;
  }
};

TEST_F(RecentFilesTest, EntriesSitBetweenTheirSeparatorsBeforeExit) {
  const Names Units = MakeUnits(2);
  Start();
  EXPECT_EQ(FileMenu(), WithEntries({})) << "with nothing remembered the menu is as designed";
  OpenAll(Units);
  EXPECT_EQ(FileMenu(), WithEntries({"&1  Unit2.pas", "&2  Unit1.pas"}));
  // The list's own items carry its tag; the window's own do not.
  const auto Actions = Window->FileMenu->actions();
  // Indexes 15 to 17 are the list's separator and its two entries. The separator before Exit, at
  // 18, belongs to the window and must not have the tag.
  for (int I = 0; I < Actions.size(); ++I)
    EXPECT_EQ(Actions[I]->data().toInt() == MruTag, I >= ListStart && I <= ListStart + 2) << I;
}

// A caption may show the bare name only; the whole path is in the tooltip
// and the status tip. An "&" in a name is shown, not taken for the key.
TEST_F(RecentFilesTest, EntriesShowTheirPathOnHoverAndAmpersandsAsTheyAre) {
  const std::string Plain = MakeFile("src/Unit1.pas", "unit Unit1;");
  const std::string Amp = MakeFile("R&D/Fish & Chips.pas", "unit X;");
  const std::string Two = MakeFile("a/&&.pas", "unit Y;");
  Start();
  OpenAll({Plain, Amp, Two});
  // The newest comes first. Each "&" of a name is doubled, so "&&.pas" becomes "&&&&.pas"; the
  // single one before the number marks the key.
  EXPECT_EQ(FileMenu().mid(FirstEntry, 3),
            (QStringList{"&1  &&&&.pas", "&2  Fish && Chips.pas", "&3  Unit1.pas"}));
  EXPECT_TRUE(Window->FileMenu->toolTipsVisible());
  const auto Actions = Window->FileMenu->actions();
  const std::string Expected[] = {Two, Amp, Plain};
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    const QAction* Entry = Actions[FirstEntry + I];
    // Tips do not treat "&" as a key mark, so the path appears in them undoubled.
    EXPECT_EQ(Entry->toolTip(), QString::fromStdString(Expected[I]));
    EXPECT_EQ(Entry->statusTip(), QString::fromStdString(Expected[I]));
  }
  // What the menu draws: the "&" of the names stays, the number is the key.
  EXPECT_EQ(QKeySequence::mnemonic(Actions[FirstEntry + 1]->text()), QKeySequence(Qt::ALT | Qt::Key_2));
  // Whole paths shown: the "&" of the folder is doubled too.
  Window->MostRecentFiles()->SetShowFullPath(true);
  // The actions are asked for again instead of using the copy taken above, as the entries may be
  // new objects after the change.
  EXPECT_EQ(Window->FileMenu->actions()[FirstEntry + 1]->text(),
            QString::fromStdString("&2  " + Path("R&&D/Fish && Chips.pas")));
  EXPECT_EQ(Window->FileMenu->actions()[FirstEntry + 1]->toolTip(), QString::fromStdString(Amp));
}

TEST_F(RecentFilesTest, OrderFollowsOpeningAndTheFifthDropsTheOldest) {
  const Names Units = MakeUnits(5);
  Start();
  OpenAll({Units[0], Units[1], Units[2], Units[3]});
  EXPECT_EQ(FileMenu().mid(FirstEntry, 4),
            (QStringList{"&1  Unit4.pas", "&2  Unit3.pas", "&3  Unit2.pas", "&4  Unit1.pas"}));
  Window->OpenFile(Units[4]);
  // Taken to the end of the menu, so a fifth entry left before Exit would show up here.
  EXPECT_EQ(FileMenu().mid(FirstEntry),
            (QStringList{"&1  Unit5.pas", "&2  Unit4.pas", "&3  Unit3.pas", "&4  Unit2.pas", "-",
                         "E&xit"}));
}

TEST_F(RecentFilesTest, ChoosingAnEntryOpensItAndMovesItToTheHead) {
  const Names Units = MakeUnits(3);
  Start();
  OpenAll(Units);
  // Opening the files directly has not moved the dialog's folder to u3. Choosing an entry does
  // move it, even though Unit3 is already the open document, and the two checks after the trigger
  // tell these cases apart.
  const QString Before = Window->OpenDlgDir();
  MenuEntry("&1  Unit3.pas")->trigger();
  EXPECT_EQ(FileMenu().mid(FirstEntry, 3),
            (QStringList{"&1  Unit3.pas", "&2  Unit2.pas", "&3  Unit1.pas"}))
      << "choosing the first entry changes no order";
  EXPECT_EQ(Window->OpenDlgDir(), QPath("u3/"));
  EXPECT_NE(Window->OpenDlgDir(), Before);

  // Unit1 goes from third to first and the two above it move down one; their order between
  // themselves stays.
  MenuEntry("&3  Unit1.pas")->trigger();
  EXPECT_EQ(Window->CurrentFile(), Units[0]);
  EXPECT_EQ(Window->windowTitle(), QString::fromStdString("Tintwell - " + Units[0]));
  EXPECT_EQ(FileMenu().mid(FirstEntry, 3),
            (QStringList{"&1  Unit1.pas", "&2  Unit3.pas", "&3  Unit2.pas"}));
  EXPECT_EQ(Window->OpenDlgDir(), QPath("u1/"));

  // The Open dialog then starts in that folder.
  Window->OpenAction->trigger();
  ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
  EXPECT_EQ(Dialogs.OpenRequests[0].Directory, QPath("u1/"));
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(RecentFilesTest, AGoneFilesNameIsShownWithItsControlCharacters) {
  // The escape, carriage return and line feed are in the folder's name, so the caption, which
  // shows the bare file name, can still be looked up as usual.
  const std::string Unit = MakeFile("u\x1b[2J\r\n/Unit1.pas", "unit Unit1;\n");
  Start();
  OpenAll({Unit});
  std::filesystem::remove(Unit);
  MenuEntry("&1  Unit1.pas")->trigger();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  // A control character is shown as a caret and the character 0x40 above it: 0x1b becomes "^[",
  // 0x0d "^M" and 0x0a "^J". The "[2J" after the escape is ordinary text and stays, hence the two
  // brackets.
  const std::string Shown = Unit.substr(0, Unit.rfind("u\x1b")) + "u^[[2J^M^J/Unit1.pas";
  EXPECT_EQ(Dialogs.Messages[0].Text.toStdString(), "The file ...\n\"" + Shown + "\"\nno longer exists.");
}

TEST_F(RecentFilesTest, AGoneFileIsReportedAndRemoved) {
  const Names Units = MakeUnits(3);
  Start();
  OpenAll(Units); // 3, 2, 1
  std::filesystem::remove(Units[1]);
  MenuEntry("&2  Unit2.pas")->trigger();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Information);
  EXPECT_EQ(Dialogs.Messages[0].Title, "Tintwell");
  EXPECT_EQ(Dialogs.Messages[0].Text,
            QString::fromStdString("The file ...\n\"" + Units[1] + "\"\nno longer exists."));
  // The numbers close up after the removal: Unit1 had key 3 and now has key 2.
  EXPECT_EQ(FileMenu().mid(FirstEntry), (QStringList{"&1  Unit3.pas", "&2  Unit1.pas", "-", "E&xit"}));
  EXPECT_EQ(Window->CurrentFile(), Units[2]) << "the open document stays";
  EXPECT_EQ(Window->MostRecentFiles()->Files(), (Names{Units[2], Units[0]}));
}

TEST_F(RecentFilesTest, EntryThatIsNowAFolderCountsAsGone) {
  const Names Units = MakeUnits(2);
  Start();
  OpenAll(Units);
  // Still there, but a folder: it cannot be opened as a document.
  std::filesystem::remove(Units[0]);
  // The file has to be removed first, since a folder cannot be made under a name that a file still
  // holds.
  std::filesystem::create_directory(Units[0]);
  MenuEntry("&2  Unit1.pas")->trigger();
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Information) << "a folder is not a file";
  EXPECT_EQ(Window->CurrentFile(), Units[1]);
}

TEST_F(RecentFilesTest, ClosingSavesEveryPositionAndTheNextStartReadsThem) {
  const Names Units = MakeUnits(2);
  Start();
  OpenAll(Units);
  Close();
  const std::string Text = ReadBytes(Settings);
  // Unused positions are written as empty values, so names from an earlier, longer list cannot
  // remain in the file and come back at the next start.
  const std::string Section = "[MRU List]\n1=" + Units[1] + "\n2=" + Units[0] + "\n3=\n4=\n";
  EXPECT_NE(Text.find(Section), std::string::npos) << Text;

  Start();
  EXPECT_EQ(Window->MostRecentFiles()->Files(), (Names{Units[1], Units[0]}));
  EXPECT_EQ(FileMenu().mid(ListStart), (QStringList{"-", "&1  Unit2.pas", "&2  Unit1.pas", "-", "E&xit"}));
}

TEST_F(RecentFilesTest, MaxFilesIsClamped) {
  const Names Units = MakeUnits(3);
  Start();
  OpenAll(Units);
  TRecentFilesMenu& Mru = *Window->MostRecentFiles();
  // The limit is held between 1 and 8: 20 becomes 8, and 0 becomes 1.
  Mru.SetMaxFiles(20);
  EXPECT_EQ(Mru.MaxFiles(), 8u);
  Mru.SetMaxFiles(0);
  EXPECT_EQ(Mru.MaxFiles(), 1u);
  EXPECT_EQ(FileMenu().mid(FirstEntry, 3), (QStringList{"&1  Unit3.pas", "&2  Unit2.pas", "&3  Unit1.pas"}))
      << "lowering the limit keeps the entries until the next file is added";
  // Opening Unit1 turns 3, 2, 1 into 1, 3, 2, and only then is the list cut to its limit of one.
  Window->OpenFile(Units[0]);
  EXPECT_EQ(FileMenu().mid(ListStart), (QStringList{"-", "&1  Unit1.pas", "-", "E&xit"}));
}

TEST_F(RecentFilesTest, ShowFullPathShowsWholeNames) {
  const Names Units = MakeUnits(1);
  Start();
  OpenAll(Units);
  Window->MostRecentFiles()->SetShowFullPath(true);
  EXPECT_EQ(FileMenu()[FirstEntry], QString::fromStdString("&1  " + Units[0]));
}

TEST_F(RecentFilesTest, NamingAnotherIniFileReplacesTheList) {
  const Names Units = MakeUnits(1);
  // Neither file exists on disk, yet both are listed: reading the list does not look for the
  // files. Whether one is gone is found out when its entry is chosen.
  const std::string Other =
      MakeFile("other.ini", "[MRU List]\n1=/x/Kept.pas\n2=/y/Also.pas\n3=\n");
  Start();
  OpenAll(Units);
  // The list is replaced, not merged, so Unit1 is no longer in it afterwards.
  Window->MostRecentFiles()->SetIniFile(Other);
  EXPECT_EQ(Window->MostRecentFiles()->Files(), (Names{"/x/Kept.pas", "/y/Also.pas"}));
  EXPECT_EQ(FileMenu().mid(ListStart), (QStringList{"-", "&1  Kept.pas", "&2  Also.pas", "-", "E&xit"}));
}

TEST_F(RecentFilesTest, ARemovedOwnerMenuIsForgotten) {
  const Names Units = MakeUnits(2);
  // This list stands alone with a menu of its own; no window is started.
  TRecentFilesMenu Mru(nullptr, Dialogs);
  {
    QMenu Menu;
    Mru.SetOwnerMenuItem(&Menu);
    Mru.AddFile(Units[0]);
    // Just the entry: in a menu that was empty no separator is added.
    EXPECT_EQ(Menu.actions().size(), 1);
  }
  // The menu was destroyed at the end of the block. The list must have dropped its pointer by now,
  // or the two calls below would use a dead object.
  EXPECT_EQ(Mru.OwnerMenuItem(), nullptr);
  Mru.AddFile(Units[1]);
  Mru.RebuildMenu();
  EXPECT_EQ(Mru.Files(), (Names{Units[0]})) << "without a menu the list is not changed";
}

TEST_F(RecentFilesTest, NativeStoreUnderAKeyPath) {
  // Sends native settings to the test folder instead of the user's own. It has to come before the
  // first list that uses a key path.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(Dir));
  const Names Units = MakeUnits(2);
  QMenu Menu;
  Menu.addAction(QStringLiteral("Exit"));
  {
    TRecentFilesMenu Mru(nullptr, Dialogs);
    Mru.SetOwnerMenuItem(&Menu);
    Mru.SetRegPath("Software\\Tintwell Tests\\Recent");
    EXPECT_TRUE(Mru.Files().empty()) << "a key that does not exist reads as an empty list";
    Mru.AddFile(Units[0]);
    Mru.AddFile(Units[1]);
  }
  EXPECT_FALSE(std::filesystem::exists(Settings)) << "the INI file is not used";
  // The parts of the key path turn into folders and a file name, Software/Tintwell
  // Tests/Recent.conf. The file is opened by name as INI text, so the check does not go through
  // the class under test.
  const QSettings Stored(QString::fromStdString(Path("Software/Tintwell Tests/Recent.conf")),
                         QSettings::IniFormat);
  EXPECT_EQ(Stored.value("MRU1").toString().toStdString(), Units[1]);
  EXPECT_EQ(Stored.value("MRU2").toString().toStdString(), Units[0]);
  // Only two files were added, but the fourth position is there too, stored empty as in the INI
  // file.
  EXPECT_TRUE(Stored.contains("MRU4"));
  EXPECT_EQ(Stored.value("MRU4").toString(), QString());

  TRecentFilesMenu Again(nullptr, Dialogs);
  Again.SetOwnerMenuItem(&Menu);
  Again.SetRegPath("Software\\Tintwell Tests\\Recent");
  EXPECT_EQ(Again.Files(), (Names{Units[1], Units[0]}));
  // An empty key path switches back to the INI file and reads the list anew, so the two stored
  // names disappear.
  Again.SetRegPath("");
  EXPECT_TRUE(Again.Files().empty()) << "back to the INI file, which holds nothing";
}

} // namespace
