// The keys of the window's commands as the manual page lists them: every
// shortcut of every menu entry is in its KEYS section, with the entry's
// place in the menus, so that `man tintwell` cannot fall behind the window.

#include <QMenuBar>
#include <fstream>
#include <sstream>

#include "tests/app/mainform_support.h"

namespace {

QString Plain(QString Text) { return Text.remove(u'&').remove(QStringLiteral("...")).trimmed(); }

// "File > Open" for each action with keys, by its keys.
void Collect(const QMenu* Menu, const QString& Path, std::vector<std::pair<QString, QString>>& Keys) {
  for (const QAction* Action : Menu->actions()) {
    if (Action->menu()) {
      Collect(Action->menu(), Path + QStringLiteral(" > ") + Plain(Action->text()), Keys);
      continue;
    }
    for (const QKeySequence& Key : Action->shortcuts())
      Keys.emplace_back(Key.toString(QKeySequence::PortableText), Path + QStringLiteral(" > ") + Plain(Action->text()));
  }
}

std::string ManPage() {
  std::ifstream In(TW_SOURCE_DIR "/app/tintwell.1.in");
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

TEST_F(MainWindowTest, TheManualPageListsEveryKeyOfTheMenus) {
  TMainForm& W = Start();
  std::vector<std::pair<QString, QString>> Keys;
  for (const QAction* Top : W.menuBar()->actions())
    if (Top->menu()) Collect(Top->menu(), Plain(Top->text()), Keys);
  ASSERT_GT(Keys.size(), 20u);
  const std::string Page = ManPage();
  const std::size_t Section = Page.find(".SH KEYS");
  ASSERT_NE(Section, std::string::npos) << "the manual page has no KEYS section";
  const std::string Listed = Page.substr(Section, Page.find(".SH ", Section + 1) - Section);
  for (const auto& [Key, Command] : Keys) {
    // groff reads "-" as a hyphen; a key's minus sign is written "\-".
    const std::string Written = QString(Key).replace(u'-', QStringLiteral("\\-")).toStdString();
    const std::size_t At = Listed.find(".B " + Written + "\n");
    ASSERT_NE(At, std::string::npos) << Key.toStdString() << " (" << Command.toStdString() << ") is not listed";
    // The line after the key names its command.
    const std::size_t Next = Listed.find('\n', At) + 1;
    const std::string Line = Listed.substr(Next, Listed.find('\n', Next) - Next);
    EXPECT_EQ(Line, QString(Command).replace(u'-', QStringLiteral("\\-")).toStdString()) << Key.toStdString();
  }
}

} // namespace
