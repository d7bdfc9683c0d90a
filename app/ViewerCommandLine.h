#pragma once
// What the viewer's command line asks for, read before any window or
// display is needed: the help and version texts are printed without one,
// and so is the usage after an option the viewer does not know.

#include <string>
#include <string_view>
#include <vector>

struct TViewerCommand {
  enum TAction { Run, Help, Version, Usage } Action = Run;
  // The arguments for the window (each names a file to open), with a
  // leading "--" that ends the options taken off, and Qt's own options
  // (-platform offscreen, -style=fusion, ...) passed by unexamined.
  std::vector<std::string> Files;
  // With Usage: the option that was not understood.
  std::string Unknown;
};

// Args excludes the program's name. "--help" / "-h" and "--version" act
// wherever they stand before a "--"; after a "--" every word is a file
// name. Before it, a word that begins with "-" (other than "-" itself) is
// an option: Qt's own are kept for the application object, any other one
// stops the reading with Usage.
TViewerCommand ParseViewerCommandLine(const std::vector<std::string_view>& Args);

std::string ViewerHelpText();
// "tintwell: unknown option '--bogus'", then how to ask for the help; for
// standard error, after which the program exits with status 2.
std::string ViewerUsageText(const std::string& Unknown);
// "tintwell (Tintwell) 2.0.0\n": the same version the exporter reports.
std::string ViewerVersionText();
