#pragma once
// INI settings file, read as a whole once per load (TIniSnapshot) and
// written key by key.
//
// Format: sections "[Name]" and lines "Key=Value". Section and key names
// match without regard to ASCII letter case; the first section of a name
// is the one used, and in it the first line of a key. Names and values are
// trimmed of blanks and tabs on reading; values are otherwise raw bytes. A
// line starting with ';' is a comment. Lines end in LF or CR LF.
//
// Every operation opens the file afresh and nothing is kept between
// operations, so two running programs share the file key by key (the last
// writer wins). A write keeps every other line byte for byte: comments,
// blank lines, other sections, order and line ends. It replaces a key's
// value in place (keeping the key's own spelling), adds a new key after the
// last key of its section, adds a new section at the end (after a blank
// line), and creates the file when it is missing. New lines end like the
// file's first terminated line (CR LF or LF), or in LF in a new file. A
// lone CR does not end a line. Blanks around a value are not kept.
//
// The file is stored through files/ReplaceFile.h, so a crash or a full disk
// leaves either the old or the new file, never half of one; the old file's
// permissions are kept and a symbolic link stays a link (followed under the
// rule given there for shared sticky folders).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/FileError.h"

// A write that could not be stored. The text names the file and the reason:
// Cannot write settings file "/path/x.ini". Permission denied
class EIniFileException : public EFileError {
public:
  EIniFileException(const std::string& FileName, const std::string& Reason);
};

// What one reading of a settings file found: every key of a load comes from
// this one parse, so a loader that reads thirty keys reads the file once.
// Reads follow the format's rules above; a missing section or key gives
// Default, a key present with an empty value reads as "".
class TIniSnapshot {
public:
  // No file: every read gives its default.
  TIniSnapshot();
  ~TIniSnapshot();
  TIniSnapshot(TIniSnapshot&&) noexcept;
  TIniSnapshot& operator=(TIniSnapshot&&) noexcept;
  // The sections and keys of Text, a settings file's whole content.
  static TIniSnapshot Parse(std::string_view Text);

  std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
  // Decimal with an optional sign, or hexadecimal after "$" or "0x" (up to
  // eight digits, $FFFFFFFF being -1); anything else, empty included, or a
  // number out of range gives Default.
  std::int32_t ReadInteger(std::string_view Section, std::string_view Key, std::int32_t Default) const;
  // An integer as ReadInteger reads it; any value but 0 is true.
  bool ReadBool(std::string_view Section, std::string_view Key, bool Default) const;

  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Key) const;
  // Keys and values of Section in file order, keys as spelled in the file;
  // a key repeated in the section appears once, with its first value.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view Section) const;

private:
  struct TIndex;
  const std::string* Find(std::string_view Section, std::string_view Key) const;
  std::unique_ptr<TIndex> FIndex;
};

class TIniFile {
public:
  // MakeFolder: when storing, create the file's missing folders first (for
  // a per-user settings folder that may not exist yet). An empty FileName,
  // a settings file with nowhere to live, reads as empty and drops writes.
  explicit TIniFile(std::string FileName, bool MakeFolder = false);
  ~TIniFile();
  TIniFile(TIniFile&&) noexcept;
  TIniFile& operator=(TIniFile&&) noexcept;

  const std::string& FileName() const { return FFileName; }

  // Reads the file once. Reading never fails: a missing or unreadable file,
  // or one that is not a regular file (a FIFO, a device) or is larger than
  // SettingsSizeLimit, reads as empty, so every key gives its default. During
  // a batch, the batch's copy with its writes.
  TIniSnapshot Load() const;

  // Throw EIniFileException when the file cannot be read back for merging
  // (other than not existing) or cannot be stored, and when a name or value
  // cannot be represented in the format (a line break in any of them, "="
  // in a key, "]" in a section name, an empty key). Writing the value a key
  // already holds leaves the file untouched.
  void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
  void WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value);
  void WriteBool(std::string_view Section, std::string_view Key, bool Value); // "1" / "0"

  // Batches: between BeginUpdate and the matching EndUpdate the file is read
  // once and Load gives that copy with the batch's writes; EndUpdate applies
  // the writes to the file as it is then (keeping what another program
  // wrote meanwhile) and stores it in one go when something changed: all of
  // the batch or, on failure, none of it. Pairs nest; only the outermost
  // EndUpdate stores. CancelUpdate drops the whole batch; EndUpdate calls
  // left over after it do nothing.
  //
  // Writers of files in one folder take turns (an advisory lock on the
  // folder), so two programs writing at the same moment lose no key.
  void BeginUpdate();
  void EndUpdate();
  void CancelUpdate() noexcept;
  bool Updating() const { return FDepth > 0; }

  struct TDocument; // the parsed lines; defined in IniFile.cpp

private:
  struct TBatch;
  using TEdit = std::function<void(TDocument&)>;

  // ForWrite: a file that exists but cannot be read throws instead of
  // reading as empty, so that storing never drops what it could not see.
  TDocument ReadDocument(bool ForWrite) const;
  // Reads the file, applies Edit and stores the result when it changed, with
  // the folder locked against other writers throughout.
  void Modify(const TEdit& Edit) const;
  void Store(const TDocument& Doc) const;

  std::string FFileName;
  bool FMakeFolder;
  int FDepth = 0;
  std::unique_ptr<TBatch> FPending;
};

// Holds a batch open for its lifetime: Commit() stores it; leaving the scope
// without Commit (an exception on the way) drops it.
class TIniUpdate {
public:
  explicit TIniUpdate(TIniFile& Ini) : FIni(Ini) { FIni.BeginUpdate(); }
  ~TIniUpdate() {
    if (!FDone) FIni.CancelUpdate();
  }
  TIniUpdate(const TIniUpdate&) = delete;
  TIniUpdate& operator=(const TIniUpdate&) = delete;

  void Commit() {
    FDone = true;
    FIni.EndUpdate();
  }

private:
  TIniFile& FIni;
  bool FDone = false;
};
