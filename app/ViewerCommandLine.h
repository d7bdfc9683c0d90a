#pragma once
// What the viewer's command line asks for, read before any window or
// display is needed: the help and version texts are printed without one.

#include <string>
#include <string_view>
#include <vector>

struct TViewerCommand {
  enum TAction { Run, Help, Version } Action = Run;
  // The arguments for the window (the first one names the file to open),
  // with a leading "--" that ends the options taken off.
  std::vector<std::string> Files;
};

// Args excludes the program's name. "--help" / "-h" and "--version" act
// wherever they stand before a "--"; every other word is a file name, as
// one beginning with "-" may well be.
TViewerCommand ParseViewerCommandLine(const std::vector<std::string_view>& Args);

std::string ViewerHelpText();
// "tintwell (Tintwell) 2.0.0\n": the same version the exporter reports.
std::string ViewerVersionText();
