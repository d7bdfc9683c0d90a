// What the window does with files that are not plain files, and how often
// it reads its settings.

#include <sys/stat.h>
#include <unistd.h>

#include "tests/app/mainform_support.h"
#include "tests/support/open_counter.h"

namespace {

// Ends the test program when the window does not come up in time: a read
// that waits for a FIFO's writer would otherwise hang the run.
class TWatchdog {
public:
  TWatchdog() { ::alarm(30); }
  ~TWatchdog() { ::alarm(0); }
};

class FilesTest : public MainWindowTest {};

TEST_F(FilesTest, ADocumentThatIsNoPlainFileIsRefusedBeforeTheWindowShows) {
  const std::string Fifo = Path("pipe.pas");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  for (const std::string& Name : {Fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(Name);
    Dialogs.Messages.clear();
    const TWatchdog Dog;
    TMainForm& W = Start({QString::fromStdString(Name)});
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Icon, TMsgIcon::Critical);
    EXPECT_EQ(Dialogs.Messages[0].Text,
              QString::fromStdString("Cannot open file \"" + Name + "\". Not a regular file"));
    EXPECT_EQ(W.windowTitle(), "Tintwell");
    EXPECT_TRUE(W.MostRecentFiles()->Files().empty());
    Close();
  }
}

TEST_F(FilesTest, SettingsThatAreNoPlainFileGiveTheDefaults) {
  const std::string Fifo = Path("settings.fifo");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  for (const std::string& Name : {Fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(Name);
    ::setenv("TINTWELL_SETTINGS", Name.c_str(), 1);
    TokenStyles[1].FgColor = 0x123456;
    const TWatchdog Dog;
    Start();
    const TStyleTable Defaults = DefaultStyles();
    for (std::size_t I = 0; I < Defaults.size(); ++I) {
      EXPECT_EQ(TokenStyles[I].BkColor, Defaults[I].BkColor) << I;
      EXPECT_EQ(TokenStyles[I].FgColor, Defaults[I].FgColor) << I;
      EXPECT_EQ(TokenStyles[I].Bold, Defaults[I].Bold) << I;
    }
    EXPECT_TRUE(Dialogs.Messages.empty());
    Close();
    Dialogs.Messages.clear(); // the bounds could not be stored there; not this test's matter
  }
}

// The window's settings are one reading of the file, the recent files list
// another; neither reads the file once per key.
TEST_F(FilesTest, StartReadsTheSettingsFileOncePerPart) {
  std::string Text = "[Setup]\nBounds.Width=500\nBounds.Height=400\n[Colors]\nComFg=#123456\n[Styles]\n";
  Text += "comBold=0\n[MRU List]\n1=" + Path("a.pas") + "\n";
  MakeFile("settings.ini", Text);
  TOpenCounter Counter(Settings);
  Start();
  EXPECT_EQ(Window->MostRecentFiles()->Files().size(), 1u);
  EXPECT_EQ(Counter.Opens(), 2);
}

} // namespace
