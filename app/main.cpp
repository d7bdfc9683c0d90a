// The program: the command line, the application object, the main window,
// the message loop.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/NoDisplayGuard.h"
#include "app/UserDialogs.h"
#include "app/ViewerCommandLine.h"
#include "view/PlatformColors.h"

namespace {

int Print(const std::string& Text) {
  const bool Written = std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size();
  return std::fflush(stdout) == 0 && Written ? 0 : 1;
}

} // namespace

int main(int Argc, char** Argv) {
  const TViewerCommand Command =
      ParseViewerCommandLine(std::vector<std::string_view>(Argv + 1, Argv + Argc));
  if (Command.Action == TViewerCommand::Help) return Print(ViewerHelpText());
  if (Command.Action == TViewerCommand::Version) return Print(ViewerVersionText());
  if (Command.Action == TViewerCommand::Usage) {
    const std::string Text = ViewerUsageText(Command.Unknown);
    std::fwrite(Text.data(), 1, Text.size(), stderr);
    return 2;
  }

  TQtDialogs Dialogs;
  std::optional<TApplication> App;
  {
    TNoDisplayGuard Guard;
    App.emplace(Argc, Argv, Dialogs);
  }
  InstallSysColorResolver();
  // Qt has taken its own options (-platform, -style, ...) off the words
  // by now, so they are read again.
  std::vector<std::string> Words;
  for (const QString& Word : App->arguments().mid(1)) Words.push_back(Word.toLocal8Bit().toStdString());
  QStringList Files;
  for (const std::string& File :
       ParseViewerCommandLine(std::vector<std::string_view>(Words.begin(), Words.end())).Files)
    Files << QString::fromLocal8Bit(File);
  TMainForm MainForm(Dialogs, Files);
  MainForm.show();
  return App->exec();
}
