/*
 * Sorts the command line's words into file names, Qt's own options and requests for help, version
 * or usage, and builds the texts for those requests. The parser needs no application object, so
 * main can call it before creating one and again on the words Qt has left. Only the first call's
 * Action and the second call's Files matter there.
 */
#include "app/ViewerCommandLine.h"

#include <algorithm>
#include <array>

#include "app/Version.h"

namespace {

// The options QGuiApplication and QApplication take for themselves, with
// or without a value in the next word (or after "=").
constexpr std::array<std::string_view, 12> QtOptionsWithValue = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowicon",
    "-qwindowtitle", "-session", "-style", "-stylesheet", "-display", "-geometry"};
constexpr std::array<std::string_view, 6> QtFlags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync",
                                                     "-qmljsdebugger"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& Names, std::string_view Word) {
  return std::find(Names.begin(), Names.end(), Word) != Names.end();
}

} // namespace

// The first deciding word wins: "--help --bogus" asks for help, "--bogus --help" for usage.
TViewerCommand ParseViewerCommandLine(const std::vector<std::string_view>& Args) {
  TViewerCommand Command;
  bool OptionsEnded = false;
  for (std::size_t I = 0; I < Args.size(); ++I) {
    const std::string_view Arg = Args[I];
    // A lone "-" and an empty word fail the size test and are kept as file names.
    if (!OptionsEnded && Arg.size() > 1 && Arg[0] == '-') {
      if (Arg == "--") {
        OptionsEnded = true;
        continue;
      }
      if (Arg == "--help" || Arg == "-h") {
        Command.Action = TViewerCommand::Help;
        return Command;
      }
      if (Arg == "--version") {
        Command.Action = TViewerCommand::Version;
        return Command;
      }
      // Without a "=" find gives npos and the whole word is the name; "-style=fusion" gives
      // "-style".
      const std::string_view Name = Arg.substr(0, Arg.find('='));
      if (OneOf(QtOptionsWithValue, Name)) {
        Command.Files.emplace_back(Arg);
        // Equal sizes mean no "=value" was attached, so the next word is the value and is taken
        // unexamined: in "-platform --help" the second word does not ask for help. As the last
        // word, the option is kept alone.
        if (Name.size() == Arg.size() && I + 1 < Args.size()) Command.Files.emplace_back(Args[++I]);
        continue;
      }
      if (OneOf(QtFlags, Name)) {
        Command.Files.emplace_back(Arg);
        continue;
      }
      Command.Action = TViewerCommand::Usage;
      Command.Unknown = Arg;
      // Files gathered before the unknown option are dropped, so a Usage result carries none.
      Command.Files.clear();
      return Command;
    }
    Command.Files.emplace_back(Arg);
  }
  return Command;
}

std::string ViewerHelpText() {
  return "Usage: tintwell [FILE]...\n"
         "Shows Delphi (Object Pascal) source files highlighted, each on a tab of its\n"
         "own, and saves them as HTML pages or RTF documents from the File menu.\n"
         "Without a FILE the tabs open when tintwell was last closed come back.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  --version      show the version and exit\n"
         "  --             the words after it are file names, even when they begin with -\n"
         "\n"
         "Without a display, tintwell-export converts files from the command line.\n"
         "Settings: $TINTWELL_SETTINGS, else tintwell.ini beside the program when one\n"
         "is there, else $XDG_CONFIG_HOME/tintwell/tintwell.ini (~/.config/...).\n";
}

std::string ViewerUsageText(const std::string& Unknown) {
  return "tintwell: unknown option '" + Unknown +
         "'\n"
         "Usage: tintwell [FILE]...\n"
         "Try 'tintwell --help' for more information.\n";
}

std::string ViewerVersionText() { return "tintwell (Tintwell) " + std::string(TintwellVersion) + "\n"; }
