/*
 * Holds the names in memory and works out where they go in a menu. The list functions keep the
 * most recent name first, and the INI functions map that order to numbered keys. RebuildMruMenu
 * replaces the list's own items in a menu, and MruEntryIndex undoes that layout, turning a menu
 * position back into a list index. The two must agree on the leading separator.
 */
#include "app/MruList.h"

#include "app/FileNames.h"

#include <algorithm>
#include <filesystem>

#include "files/Names.h"
#include "styles/IniFile.h"

namespace {

const char* const Separator = "-";

} // namespace

bool TMruList::SetMaxFiles(unsigned Value) {
  const unsigned Clamped = std::clamp(Value, MruMinFiles, MruMaxFiles);
  if (Clamped == FMaxFiles) return false;
  FMaxFiles = Clamped;
  return true;
}

bool TMruList::AddFile(const std::string& FileName) {
  // On an empty list begin() equals end(), so the test for "already first" also has to rule out
  // end(); otherwise the first name could never be added.
  const auto Found = std::find_if(FFiles.begin(), FFiles.end(),
                                  [&](const std::string& F) { return EqualNoCase(F, FileName); });
  if (Found == FFiles.begin() && Found != FFiles.end()) return false;
  if (Found != FFiles.end()) FFiles.erase(Found);
  FFiles.insert(FFiles.begin(), FileName);
  if (FFiles.size() > FMaxFiles) FFiles.resize(FMaxFiles);
  return true;
}

bool TMruList::Promote(std::size_t Index) {
  if (Index == 0 || Index >= FFiles.size()) return false;
  // Only the entries up to Index move: with A, B, C, D and Index 2 the result is C, A, B, D.
  std::rotate(FFiles.begin(), FFiles.begin() + static_cast<std::ptrdiff_t>(Index),
              FFiles.begin() + static_cast<std::ptrdiff_t>(Index) + 1);
  return true;
}

void TMruList::Delete(std::size_t Index) {
  if (Index < FFiles.size()) FFiles.erase(FFiles.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TMruList::Assign(const std::vector<std::string>& Names) {
  FFiles.clear();
  for (const std::string& Name : Names) {
    if (Name.empty() || FFiles.size() >= FMaxFiles) break;
    FFiles.push_back(Name);
  }
}

void TMruList::LoadFromIni(const TIniFile& Ini) {
  FFiles.clear();
  // With an error code exists() reports failure as false instead of throwing, so a path that
  // cannot be examined also leaves the list empty.
  std::error_code Ignored;
  if (!std::filesystem::exists(Ini.FileName(), Ignored)) return;
  const TIniSnapshot Values = Ini.Load();
  for (unsigned N = 1; N <= FMaxFiles; ++N) {
    std::string Name = Values.ReadString(MruSection, std::to_string(N), "");
    if (Name.empty()) break;
    FFiles.push_back(std::move(Name));
  }
}

void TMruList::SaveToIni(TIniFile& Ini) const {
  TIniUpdate Batch(Ini);
  // Blank values overwrite names from a longer list, and the first of them ends the next load.
  for (unsigned N = 1; N <= FMaxFiles; ++N)
    Ini.WriteString(MruSection, std::to_string(N), N <= FFiles.size() ? FFiles[N - 1] : "");
  Batch.Commit();
}

std::string MruCaption(std::size_t Index, const std::string& FileName, bool ShowFullPath) {
  // Index counts from 0 but the caption from 1: index 0 with "a&b.txt" gives "&1  a&&b.txt".
  std::string Caption = "&" + std::to_string(Index + 1) + "  ";
  // A menu takes "&" as the mark of the access key; doubled, it is shown.
  for (const char C : ShowFullPath ? FileName : ExtractFileName(FileName)) {
    if (C == '&') Caption += '&';
    Caption += C;
  }
  return Caption;
}

std::string MruIniFileName(const std::string& IniFile, const std::string& SettingsFile,
                           const std::string& ProgramFolder) {
  if (IniFile.find('/') != std::string::npos) return IniFile;
  if (IniFile.empty()) return SettingsFile;
  if (ProgramFolder.empty() || ProgramFolder.back() == '/') return ProgramFolder + IniFile;
  return ProgramFolder + "/" + IniFile;
}

void RebuildMruMenu(TMruMenuItems& Menu, const std::vector<std::string>& Files,
                    unsigned MenuPosition, bool ShowFullPath) {
  for (int I = Menu.Count() - 1; I >= 0; --I)
    if (Menu.IsTagged(I)) Menu.Delete(I);
  if (Files.empty()) return;

  // Comparing as long long keeps a huge unsigned position from turning negative. With items Open
  // and Exit, position 1 and two files, the result is Open, separator, two entries, separator,
  // Exit.
  int P = static_cast<int>(std::min<long long>(MenuPosition, Menu.Count()));
  if (P > 0 && !Menu.IsSeparator(P - 1)) Menu.InsertTagged(P++, Separator);
  for (std::size_t I = 0; I < Files.size(); ++I)
    Menu.InsertTagged(P++, MruCaption(I, Files[I], ShowFullPath));
  if (P < Menu.Count() && !Menu.IsSeparator(P)) Menu.InsertTagged(P, Separator);
}

int MruEntryIndex(const TMruMenuItems& Menu, int ItemIndex) {
  for (int F = 0; F < Menu.Count(); ++F) {
    if (!Menu.IsTagged(F)) continue;
    // In that menu the first tagged item is the separator at 1, so a click at position 3 gives 3 -
    // 2 = 1, the second file.
    return ItemIndex - (Menu.IsSeparator(F) ? F + 1 : F);
  }
  return -1;
}
