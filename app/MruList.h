#pragma once
// The recent files list without any user interface: the remembered names,
// their order, the INI form of the store and the layout of the numbered
// entries in a menu. The Qt component (app/RecentFilesMenu.h) maps this onto a
// QMenu; everything that can go wrong with positions and separators is
// decided here, over the small TMruMenuItems interface.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

// Every menu item that the list makes carries this tag, the entries and the
// one or two separators around them alike.
inline constexpr int MruTag = 0x0BAD1DEA;

inline constexpr const char* MruSection = "MRU List";

// Clamped limits of TMruList::MaxFiles.
inline constexpr unsigned MruMinFiles = 1;
inline constexpr unsigned MruMaxFiles = 8;

class TMruList {
public:
  // The remembered names, the most recent first.
  const std::vector<std::string>& Files() const { return FFiles; }

  unsigned MaxFiles() const { return FMaxFiles; }
  // Stores Value clamped to 1..8. The list itself is not shortened: the next
  // AddFile trims it. Returns false when the clamped value was already set.
  bool SetMaxFiles(unsigned Value);

  // Puts FileName at the head, dropping an entry of the same name (letter
  // case ignored) and the entries beyond MaxFiles. Returns false, changing
  // nothing, when FileName already is the first entry in any letter case.
  bool AddFile(const std::string& FileName);
  // Moves entry Index to the head; false, changing no order, when Index is
  // 0 or out of range.
  bool Promote(std::size_t Index);
  void Delete(std::size_t Index);
  void Clear();
  // Replaces the list: Names up to the first empty one, at most MaxFiles.
  // They count as this run's own, as if each had just been added.
  void Assign(const std::vector<std::string>& Names);

  // Reads keys "1".."MaxFiles" of section "MRU List", stopping at the first
  // missing or empty one. A missing file gives an empty list.
  void LoadFromIni(const TIniFile& Ini);
  // Writes keys "1".."MaxFiles" in one store: MergedWith what the file holds
  // as it is written, then empty values. Throws the INI writer's error
  // (naming the file) when it cannot be stored.
  void SaveToIni(TIniFile& Ini) const;

  // Another program may have stored a list of its own since this one was
  // read. The merge keeps both: the names this list put at its head since it
  // was read (opened, chosen, assigned) come first, in its order, then the
  // stored names in their order, less those and less the names this list
  // dropped (a gone file) since; at most MaxFiles.
  std::vector<std::string> MergedWith(const std::vector<std::string>& Stored) const;
  // How many of the first entries this list put there itself since it was
  // read.
  std::size_t OwnEntries() const { return FOwn; }

private:
  void MadeHead(std::size_t OldIndex);

  unsigned FMaxFiles = 4;
  std::vector<std::string> FFiles;
  // FFiles[0, FOwn) were put at the head since the list was read; adding or
  // choosing a name always puts it there, so they are a prefix.
  std::size_t FOwn = 0;
  std::vector<std::string> FDropped;
};

// "&1  Unit1.pas": the number, two blanks and the name, the whole path when
// ShowFullPath is set, else only the part after the last '/'. Every "&" of
// the name is doubled, so that the menu shows it instead of taking the next
// character for the entry's access key.
std::string MruCaption(std::size_t Index, const std::string& FileName, bool ShowFullPath);

// The INI file of the list: IniFile itself when it has a folder part; the
// settings file when it is empty; else IniFile in the program's folder.
std::string MruIniFileName(const std::string& IniFile, const std::string& SettingsFile,
                           const std::string& ProgramFolder);

// The owner menu as the list sees it: an indexed sequence of items, some of
// them tagged as the list's own.
class TMruMenuItems {
public:
  virtual ~TMruMenuItems() = default;
  virtual int Count() const = 0;
  virtual bool IsSeparator(int Index) const = 0;
  virtual bool IsTagged(int Index) const = 0;
  // Detaches item Index from the menu.
  virtual void Delete(int Index) = 0;
  // Inserts a tagged item before position Index (Count() appends); the
  // caption "-" makes a separator, anything else a clickable entry.
  virtual void InsertTagged(int Index, const std::string& Caption) = 0;
};

// Replaces the tagged items of Menu with one entry per file at MenuPosition
// (or at the end when that is past the last item), adding a separator before
// them unless they start the menu or follow one, and after them unless they
// end the menu or a separator follows. An empty list leaves no tagged item.
void RebuildMruMenu(TMruMenuItems& Menu, const std::vector<std::string>& Files,
                    unsigned MenuPosition, bool ShowFullPath);

// The list index of the entry at menu position ItemIndex: counted from the
// first tagged item, skipping it when it is a separator. -1 when the menu has
// no tagged item; the result may lie outside the list, which callers check.
int MruEntryIndex(const TMruMenuItems& Menu, int ItemIndex);
