/*
 * Keeps a short list of recently used file names, stores it in an INI file and lays it out in a
 * menu. Adding or choosing a name goes through MadeHead, which updates FOwn and FDropped, the
 * record of what changed since the list was loaded. SaveToIni depends on that record: MergedWith
 * uses it to join this list with the names the INI file holds at that moment. RebuildMruMenu and
 * MruEntryIndex belong together, since the second turns a menu position back into an index of the
 * list the first laid out.
 */
#include "app/MruList.h"

#include "app/FileNames.h"

#include <algorithm>
#include <filesystem>

#include "files/Names.h"
#include "styles/IniFile.h"

namespace {

const char* const Separator = "-";

bool SameName(const std::string& A, const std::string& B) { return EqualNoCase(A, B); }

bool Holds(const std::vector<std::string>& Names, std::size_t Count, const std::string& Name) {
  return std::any_of(Names.begin(), Names.begin() + static_cast<std::ptrdiff_t>(Count),
                     [&](const std::string& N) { return SameName(N, Name); });
}

// Keys "1".."Count" up to the first missing or empty one.
std::vector<std::string> StoredNames(const TIniSnapshot& Values, unsigned Count) {
  std::vector<std::string> Names;
  for (unsigned N = 1; N <= Count; ++N) {
    std::string Name = Values.ReadString(MruSection, std::to_string(N), "");
    if (Name.empty()) break;
    Names.push_back(std::move(Name));
  }
  return Names;
}

} // namespace

bool TMruList::SetMaxFiles(unsigned Value) {
  const unsigned Clamped = std::clamp(Value, MruMinFiles, MruMaxFiles);
  if (Clamped == FMaxFiles) return false;
  FMaxFiles = Clamped;
  return true;
}

// The entry that was at OldIndex (FFiles.size() for a new one) is now the
// first.
void TMruList::MadeHead(std::size_t OldIndex) {
  // An entry from behind the own prefix lengthens it, one from within only changes places. After
  // loading a, b, c with FOwn 0, choosing c gives c, a, b and FOwn 1; choosing b then gives b, c,
  // a and FOwn 2; choosing c again leaves it at 2.
  if (OldIndex >= FOwn) ++FOwn;
  // AddFile may have cut the list to FMaxFiles, and FOwn must not exceed the size, as MergedWith
  // copies that many entries.
  FOwn = std::min(FOwn, FFiles.size());
  std::erase_if(FDropped, [&](const std::string& N) { return SameName(N, FFiles.front()); });
}

bool TMruList::AddFile(const std::string& FileName) {
  const auto Found = std::find_if(FFiles.begin(), FFiles.end(),
                                  [&](const std::string& F) { return SameName(F, FileName); });
  if (Found == FFiles.begin() && Found != FFiles.end()) {
    // Opened again, so this run's as much as a new one.
    MadeHead(0);
    return false;
  }
  // The index is taken before the erase and insert below, which invalidate Found. A new name
  // yields the old size, which is never less than FOwn.
  const std::size_t OldIndex = static_cast<std::size_t>(Found - FFiles.begin());
  if (Found != FFiles.end()) FFiles.erase(Found);
  FFiles.insert(FFiles.begin(), FileName);
  if (FFiles.size() > FMaxFiles) FFiles.resize(FMaxFiles);
  MadeHead(OldIndex);
  return true;
}

bool TMruList::Promote(std::size_t Index) {
  if (Index >= FFiles.size()) return false;
  if (Index == 0) {
    MadeHead(0);
    return false;
  }
  std::rotate(FFiles.begin(), FFiles.begin() + static_cast<std::ptrdiff_t>(Index),
              FFiles.begin() + static_cast<std::ptrdiff_t>(Index) + 1);
  MadeHead(Index);
  return true;
}

void TMruList::Delete(std::size_t Index) {
  if (Index >= FFiles.size()) return;
  if (Index < FOwn) --FOwn;
  // Without this record the next save would bring the name back from the INI file. MadeHead
  // removes it again when the file is reopened.
  FDropped.push_back(FFiles[Index]);
  FFiles.erase(FFiles.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TMruList::Clear() {
  FFiles.clear();
  FOwn = 0;
  FDropped.clear();
}

void TMruList::Assign(const std::vector<std::string>& Names) {
  Clear();
  for (const std::string& Name : Names) {
    if (Name.empty() || FFiles.size() >= FMaxFiles) break;
    FFiles.push_back(Name);
  }
  FOwn = FFiles.size();
}

void TMruList::LoadFromIni(const TIniFile& Ini) {
  Clear();
  std::error_code Ignored;
  if (!std::filesystem::exists(Ini.FileName(), Ignored)) return;
  // FOwn stays 0 after Clear, so loaded names count as the store's and may be replaced by what a
  // later save finds there.
  FFiles = StoredNames(Ini.Load(), FMaxFiles);
}

std::vector<std::string> TMruList::MergedWith(const std::vector<std::string>& Stored) const {
  // With x, a, b, FOwn 1 and y, a, b stored, the result is x, y, a, b, cut to FMaxFiles.
  std::vector<std::string> Merged(FFiles.begin(), FFiles.begin() + static_cast<std::ptrdiff_t>(FOwn));
  for (const std::string& Name : Stored)
    if (!Holds(Merged, Merged.size(), Name) && !Holds(FDropped, FDropped.size(), Name))
      Merged.push_back(Name);
  if (Merged.size() > FMaxFiles) Merged.resize(FMaxFiles);
  return Merged;
}

void TMruList::SaveToIni(TIniFile& Ini) const {
  TIniUpdate Batch(Ini);
  // The batch reads the file once, as it is now: what another viewer
  // stored since this list was read is merged, not overwritten.
  const std::vector<std::string> Files = MergedWith(StoredNames(Ini.Load(), MruMaxFiles));
  // Unused keys are emptied: three names with FMaxFiles 4 leave key 4 empty, where StoredNames
  // stops reading.
  for (unsigned N = 1; N <= FMaxFiles; ++N)
    Ini.WriteString(MruSection, std::to_string(N), N <= Files.size() ? Files[N - 1] : "");
  Batch.Commit();
}

std::string MruCaption(std::size_t Index, const std::string& FileName, bool ShowFullPath) {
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
  // An empty folder must not gain a slash, which would turn the name into a path at the root.
  if (ProgramFolder.empty() || ProgramFolder.back() == '/') return ProgramFolder + IniFile;
  return ProgramFolder + "/" + IniFile;
}

void RebuildMruMenu(TMruMenuItems& Menu, const std::vector<std::string>& Files,
                    unsigned MenuPosition, bool ShowFullPath) {
  // Going backwards keeps the positions still to be visited valid after a deletion.
  for (int I = Menu.Count() - 1; I >= 0; --I)
    if (Menu.IsTagged(I)) Menu.Delete(I);
  if (Files.empty()) return;

  int P = static_cast<int>(std::min<long long>(MenuPosition, Menu.Count()));
  // With Open, a separator, Exit and position 1, a separator goes in at 1 and the entries start at
  // 2. The separator already there then follows them, so none is added after.
  if (P > 0 && !Menu.IsSeparator(P - 1)) Menu.InsertTagged(P++, Separator);
  for (std::size_t I = 0; I < Files.size(); ++I)
    Menu.InsertTagged(P++, MruCaption(I, Files[I], ShowFullPath));
  if (P < Menu.Count() && !Menu.IsSeparator(P)) Menu.InsertTagged(P, Separator);
}

int MruEntryIndex(const TMruMenuItems& Menu, int ItemIndex) {
  for (int F = 0; F < Menu.Count(); ++F) {
    if (!Menu.IsTagged(F)) continue;
    // If the first tagged item is a separator at 3, the entries start at 4 and item 5 has index 1.
    return ItemIndex - (Menu.IsSeparator(F) ? F + 1 : F);
  }
  return -1;
}
