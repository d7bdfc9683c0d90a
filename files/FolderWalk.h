#pragma once
// Walking a folder tree on several threads: the exporter's -d and site
// inputs, and the viewer's quick open and find in files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/SameFile.h"

struct TFoundSource {
  std::string Input;    // the folder joined with the path below it; what messages show
  std::string Relative; // below the folder, with "/" between its names
  std::optional<TFileFacts> Facts; // the file it reaches, when the walk looked it up
  bool Linked = false;  // found as a symbolic link
};

struct TWalkRules {
  // Which file names are taken; null takes every file.
  bool (*Wanted)(std::string_view Name) = nullptr;
  // Names beginning with "." (files and folders) are passed by, as a
  // version control's folder holds nothing a reader searches for.
  bool SkipHidden = false;
  // Each file taken is looked up (Facts) from the open folder.
  bool LookUp = false;
};

// The files below Folder: depth first, each folder's entries sorted by
// name, links to files followed and links to folders not, so that a link
// back up the tree cannot make the walk endless. A dangling link with a
// wanted name is kept (without Facts), so that reading it reports why it
// fails; devices, pipes and sockets are not taken. A folder that cannot be
// read adds "PATH: REASON" to Errors. Threads: how many may read folders
// at once.
std::vector<TFoundSource> WalkFolder(const std::string& Folder, const TWalkRules& Rules,
                                     std::vector<std::string>& Errors, unsigned Threads = 1);

// Folder and Name joined as a path: with one "/" between them unless
// Folder is empty or already ends in one.
std::string JoinPath(std::string_view Folder, std::string_view Name);
