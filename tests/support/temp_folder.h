#pragma once
// A fresh folder per test, removed with everything in it when the object goes.

#include <filesystem>
#include <string>
#include <vector>

class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The full path of Rel inside the folder; nothing is created.
  std::string File(const std::string& Rel) const { return (FPath / Rel).string(); }
  std::filesystem::path operator/(const std::string& Rel) const { return FPath / Rel; }
  // Writes Bytes to Rel, making its missing folders; returns the full path.
  std::filesystem::path Write(const std::string& Rel, const std::string& Bytes) const;
  // The names directly in the folder (or in Rel below it), sorted.
  std::vector<std::string> Names(const std::string& Rel = {}) const;

private:
  std::filesystem::path FPath;
};
