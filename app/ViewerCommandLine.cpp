/*
 * Sorts the viewer's arguments into an action and file names, and builds the texts for help and
 * version. The parser has no side effects, which lets main run it twice: on the raw arguments,
 * then on those Qt leaves.
 */
#include "app/ViewerCommandLine.h"

#include "app/Version.h"

TViewerCommand ParseViewerCommandLine(const std::vector<std::string_view>& Args) {
  TViewerCommand Command;
  bool OptionsEnded = false;
  for (const std::string_view Arg : Args) {
    if (!OptionsEnded) {
      if (Arg == "--") {
        OptionsEnded = true;
        // Only the first "--" is dropped: "a.pas -- --help" yields the files "a.pas" and "--help".
        continue;
      }
      if (Arg == "--help" || Arg == "-h") {
        Command.Action = TViewerCommand::Help;
        // Whichever of help and version comes first wins; later words are not read.
        return Command;
      }
      if (Arg == "--version") {
        Command.Action = TViewerCommand::Version;
        return Command;
      }
    }
    // Copied, so the result does not depend on the viewed buffers.
    Command.Files.emplace_back(Arg);
  }
  return Command;
}

std::string ViewerHelpText() {
  return "Usage: tintwell [FILE]\n"
         "Shows a Delphi (Object Pascal) source file highlighted, and saves it as an\n"
         "HTML page or an RTF document from the File menu. Only the first FILE is\n"
         "opened; further names are ignored.\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "  --version      show the version and exit\n"
         "  --             the next word is a file name, even when it begins with -\n"
         "\n"
         "Without a display, tintwell-export converts files from the command line.\n"
         "Settings: $TINTWELL_SETTINGS, else tintwell.ini beside the program when one\n"
         "is there, else $XDG_CONFIG_HOME/tintwell/tintwell.ini (~/.config/...).\n";
}

std::string ViewerVersionText() { return "tintwell (Tintwell) " + std::string(TintwellVersion) + "\n"; }
