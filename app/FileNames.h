#pragma once
// The file-name parts the window and the recent-files list work with. Names
// are taken as given (not made absolute); '/' is the only separator.

#include <string>

// The folder part of Name with its trailing '/', or "" when it has none.
inline std::string ExtractFilePath(const std::string& Name) {
  const std::size_t Slash = Name.find_last_of('/');
  return Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1);
}

// Name without its folder part.
inline std::string ExtractFileName(const std::string& Name) {
  const std::size_t Slash = Name.find_last_of('/');
  return Slash == std::string::npos ? Name : Name.substr(Slash + 1);
}

// Name with its extension (from the last '.' of the file name part) replaced
// by Ext, or Ext appended when it has none.
inline std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
  const std::size_t Slash = Name.find_last_of('/');
  const std::size_t Dot = Name.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
    return Name + Ext;
  return Name.substr(0, Dot) + Ext;
}
