/*
 * Reads and edits INI text, leaving the lines it does not change as they were. ParseLine alone
 * decides what a line is, both for edits of a TDocument and for the lookup tables of a
 * TIniSnapshot, so the two agree. A single write goes through Modify, which locks the folder,
 * reads the file afresh, applies SetValue and stores the result if it changed. Between BeginUpdate
 * and EndUpdate, writes go to a document in memory and to a list, which EndUpdate replays on the
 * file as it is by then. Where a section or key is repeated, the first one counts.
 */
#include "styles/IniFile.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <unordered_map>

#include "files/FileError.h"
#include "files/FolderLock.h"
#include "files/Names.h"
#include "files/ReadFile.h"
#include "files/ReplaceFile.h"

namespace fs = std::filesystem;

// The file as lines: joining each Text and Eol in order gives back its bytes, which is what Store
// writes.
struct TIniFile::TDocument {
  struct TLine {
    std::string Text; // without its line end
    std::string Eol;  // "\n", "\r\n", or "" for an unterminated last line
  };
  std::vector<TLine> Lines;
  // For inserted lines: the first line end found in the file, or "\n" when it has none.
  std::string NewEol = "\n";
  // Set by SetValue only for a real difference; without it Modify leaves the file alone.
  bool Changed = false;
};

namespace {

using TDocument = TIniFile::TDocument;

std::string Concat(std::initializer_list<std::string_view> Parts) {
  std::string Result;
  for (std::string_view Part : Parts) Result.append(Part);
  return Result;
}

// '\r' is a blank here, so a line cut at '\n' alone loses the rest of its CR LF when trimmed.
constexpr bool IsBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f';
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

// Other takes blank lines, comments, headers without "]" and lines with no key before "=". Lookups
// skip them, but they stay in the document.
enum class TLineKind { Other, Section, Key };

// Both views point into the parsed text and end with it.
struct TParsedLine {
  TLineKind Kind = TLineKind::Other;
  std::string_view Name;  // section or key name, trimmed
  std::string_view Value; // key value, trimmed
};

TParsedLine ParseLine(std::string_view Text, bool First) {
  // A UTF-8 byte order mark written by some editors must not hide the
  // first section header.
  if (First && Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
  const std::string_view Line = Trim(Text);
  TParsedLine Result;
  if (Line.empty() || Line.front() == ';') return Result;
  if (Line.front() == '[') {
    // The first "]" closes the name and what follows it is ignored: "[ A ] x" is section "A".
    const std::size_t Close = Line.find(']');
    if (Close != std::string_view::npos) {
      Result.Kind = TLineKind::Section;
      Result.Name = Trim(Line.substr(1, Close - 1));
    }
    return Result;
  }
  // The first "=" splits the line, so "k = a=b" gives key "k" and value "a=b". The line is already
  // trimmed, so a position above 0 also means that the name is not empty.
  const std::size_t Eq = Line.find('=');
  if (Eq == std::string_view::npos || Eq == 0) return Result;
  Result.Kind = TLineKind::Key;
  Result.Name = Trim(Line.substr(0, Eq));
  Result.Value = Trim(Line.substr(Eq + 1));
  return Result;
}

TParsedLine ParseAt(const TDocument& Doc, std::size_t Index) {
  return ParseLine(Doc.Lines[Index].Text, Index == 0);
}

// "a\r\nb" becomes "a" with "\r\n" and "b" with an empty Eol, and NewEol is "\r\n". A final line
// break adds no empty line after it.
TDocument ParseDocument(std::string_view Content) {
  TDocument Doc;
  bool EolSeen = false;
  while (!Content.empty()) {
    const std::size_t Lf = Content.find('\n');
    std::string_view Text = Content.substr(0, Lf);
    std::string_view Eol;
    if (Lf == std::string_view::npos) {
      Content = {};
    } else {
      Eol = "\n";
      if (!Text.empty() && Text.back() == '\r') {
        Text.remove_suffix(1);
        Eol = "\r\n";
      }
      Content.remove_prefix(Lf + 1);
      if (!EolSeen) {
        Doc.NewEol = Eol;
        EolSeen = true;
      }
    }
    Doc.Lines.push_back(TDocument::TLine{std::string(Text), std::string(Eol)});
  }
  return Doc;
}

// Lines [Begin, End) of the first section named Section; nullopt if none.
struct TSectionRange {
  std::size_t Header, Begin, End;
};

// The range runs to the next header of whatever name, or to the end of the file. A later section
// of the same name is not looked at, just as TIniSnapshot::Parse ignores it.
std::optional<TSectionRange> FindSection(const TDocument& Doc, std::string_view Section) {
  const std::size_t Count = Doc.Lines.size();
  for (std::size_t i = 0; i < Count; ++i) {
    const TParsedLine P = ParseAt(Doc, i);
    if (P.Kind != TLineKind::Section || !EqualNoCase(P.Name, Section)) continue;
    std::size_t End = i + 1;
    while (End < Count && ParseAt(Doc, End).Kind != TLineKind::Section) ++End;
    return TSectionRange{i, i + 1, End};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const TDocument& Doc, const TSectionRange& Range,
                                   std::string_view Key) {
  for (std::size_t i = Range.Begin; i < Range.End; ++i) {
    const TParsedLine P = ParseAt(Doc, i);
    if (P.Kind == TLineKind::Key && EqualNoCase(P.Name, Key)) return i;
  }
  return std::nullopt;
}

// At may equal the number of lines, which appends. The new line always gets a line end, even when
// the file had none at its end.
void InsertLine(TDocument& Doc, std::size_t At, std::string Text) {
  // The line before it may have been the file's unterminated last line.
  if (At > 0 && Doc.Lines[At - 1].Eol.empty()) Doc.Lines[At - 1].Eol = Doc.NewEol;
  Doc.Lines.insert(Doc.Lines.begin() + static_cast<std::ptrdiff_t>(At),
                   TDocument::TLine{std::move(Text), Doc.NewEol});
}

// Changes a value in place, adds a key to its section, or adds both at the end. Names and value
// must have passed CheckStorable, or the line written may not read back.
void SetValue(TDocument& Doc, std::string_view Section, std::string_view Key,
              std::string_view Value) {
  const auto Range = FindSection(Doc, Section);
  if (!Range) {
    // A blank line sets the new section apart unless the file is empty or already ends in one.
    // Adding y=2 in B to "[A]\nx=1" gives "[A]\nx=1\n\n[B]\ny=2\n".
    if (!Doc.Lines.empty() && !Trim(Doc.Lines.back().Text).empty())
      InsertLine(Doc, Doc.Lines.size(), "");
    InsertLine(Doc, Doc.Lines.size(), Concat({"[", Section, "]"}));
    InsertLine(Doc, Doc.Lines.size(), Concat({Key, "=", Value}));
    Doc.Changed = true;
    return;
  }
  if (const auto Line = FindKey(Doc, *Range, Key)) {
    // P.Name points into the line being replaced, so the new text must be built in full before it
    // is assigned.
    const TParsedLine P = ParseAt(Doc, *Line);
    // An equal value leaves Changed as it was, which spares the file a rewrite.
    if (P.Value == Value) return;
    // Keeps the key as spelled in the file. (A key is never on the first
    // line, which is its section's header, so no byte order mark is lost.)
    Doc.Lines[*Line].Text = Concat({P.Name, "=", Value});
    Doc.Changed = true;
    return;
  }
  std::size_t After = Range->Header;
  for (std::size_t i = Range->Begin; i < Range->End; ++i)
    if (ParseAt(Doc, i).Kind == TLineKind::Key) After = i;
  InsertLine(Doc, After + 1, Concat({Key, "=", Value}));
  Doc.Changed = true;
}

// Refuses what ParseLine would read differently: key "a=b" would come back as key "a", and one
// starting with ";" as a comment. Section and Key must be trimmed already. The test for an empty
// key has to come before Key.front(), which needs a character.
void CheckStorable(const std::string& FileName, std::string_view Section, std::string_view Key,
                   std::string_view Value) {
  const auto Quoted = [](std::string_view S) { return Concat({"\"", S, "\""}); };
  const auto HasBreak = [](std::string_view S) {
    return S.find_first_of("\r\n") != std::string_view::npos;
  };
  std::string Reason;
  if (HasBreak(Section) || HasBreak(Key) || HasBreak(Value))
    Reason = "A line break in section " + Quoted(Section) + ", key " + Quoted(Key) +
             " or its value cannot be stored";
  else if (Key.empty())
    Reason = "An empty key in section " + Quoted(Section) + " cannot be stored";
  else if (Key.find('=') != std::string_view::npos || Key.front() == ';' || Key.front() == '[')
    Reason = "The key " + Quoted(Key) + " cannot be stored: it would not read back";
  else if (Section.find(']') != std::string_view::npos)
    Reason = "The section name " + Quoted(Section) + " cannot be stored: it holds \"]\"";
  if (!Reason.empty()) throw EIniFileException(FileName, Reason);
}

} // namespace

// Doc alone would not do: storing it at the end would undo what others wrote to the file since
// BeginUpdate, so the writes are kept too.
struct TIniFile::TBatch {
  TDocument Doc; // what reads during the batch see
  std::vector<std::array<std::string, 3>> Writes; // section, key, value
};

EIniFileException::EIniFileException(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot write settings file \"" + FileName + "\". " + Reason, FileName, Reason) {}

TIniFile::TIniFile(std::string FileName, bool MakeFolder)
    : FFileName(std::move(FileName)), FMakeFolder(MakeFolder) {}
// Defaulted here, where TBatch is a complete type, because destroying FPending needs that.
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

namespace {

// Takes a sign, then decimal digits or hexadecimal ones after "$" or "0x". The whole text must be
// used up, so "12x" and a bare "$" give nullopt.
std::optional<std::int32_t> ParseInteger(std::string_view S) {
  bool Negative = false;
  if (!S.empty() && (S.front() == '-' || S.front() == '+')) {
    Negative = S.front() == '-';
    S.remove_prefix(1);
  }
  int Base = 10;
  if (!S.empty() && S.front() == '$') {
    Base = 16;
    S.remove_prefix(1);
  } else if (S.size() >= 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) {
    Base = 16;
    S.remove_prefix(2);
  }
  // from_chars would take a second sign; only digits may follow.
  if (S.empty() || S.front() == '-' || S.front() == '+') return std::nullopt;
  std::uint64_t Magnitude = 0;
  const auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), Magnitude, Base);
  if (Ec != std::errc() || End != S.data() + S.size()) return std::nullopt;
  std::int64_t Value;
  if (Base == 16) {
    // Hexadecimal gives the 32 bits of the value: $FFFFFFFF is -1.
    if (Magnitude > 0xFFFFFFFFu) return std::nullopt;
    Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(Magnitude));
    // The sign applies after the 32 bits are read: "-$FFFFFFFF" is 1. Value has 64 bits, so
    // negating the lowest number does not overflow, and the range test below refuses it.
    if (Negative) Value = -Value;
  } else {
    // The limit is one above INT32_MAX to let "-2147483648" through; "2147483648" without the sign
    // fails the range test below.
    if (Magnitude > 0x80000000u) return std::nullopt;
    Value = Negative ? -static_cast<std::int64_t>(Magnitude) : static_cast<std::int64_t>(Magnitude);
  }
  if (Value < INT32_MIN || Value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(Value);
}

// The file's content; nullopt when it does not exist (a dangling link
// included, since storing makes the file it names).
std::optional<std::string> ReadContent(const std::string& FileName) {
  try {
    return ReadFileText(FileName, TFileKinds::RegularOnly, SettingsSizeLimit);
  } catch (const EFileError& E) {
    // Only a missing file counts as having no content; other failures go to the caller, which
    // decides what they mean.
    if (E.ErrorNumber() == ENOENT) return std::nullopt;
    throw;
  }
}

} // namespace

TIniFile::TDocument TIniFile::ReadDocument(bool ForWrite) const {
  if (FFileName.empty()) return TDocument{};
  try {
    const std::optional<std::string> Content = ReadContent(FFileName);
    return Content ? ParseDocument(*Content) : TDocument{};
  } catch (const EFileError& E) {
    // Taking an unreadable file for an empty one would let the following store replace it with
    // little more than the new key.
    if (ForWrite) throw EIniFileException(FFileName, E.Reason());
    return TDocument{};
  }
}

// Edit must set Changed for its work to be stored. With no file name nothing happens, and failures
// to resolve, read or store the file come out as EIniFileException.
void TIniFile::Modify(const TEdit& Edit) const {
  if (FFileName.empty()) return;
  std::string Target;
  try {
    Target = ReplaceTarget(FFileName);
  } catch (const EFileError& E) {
    throw EIniFileException(FFileName, E.Reason());
  }
  // The folder of the resolved target, which need not be the one named in FFileName. It is empty
  // for a bare file name, and then there is nothing to create.
  const fs::path Folder = fs::path(Target).parent_path();
  if (FMakeFolder && !Folder.empty()) {
    std::error_code Ec;
    fs::create_directories(Folder, Ec);
    if (Ec) throw EIniFileException(FFileName, Ec.message());
  }
  // Held from before the read until after the store. Otherwise two writers could both read the old
  // file, and the later store would lose the earlier one's key.
  const TFolderLock Lock(Folder.string());
  TDocument Doc = ReadDocument(true);
  Edit(Doc);
  if (Doc.Changed) Store(Doc);
}

void TIniFile::Store(const TDocument& Doc) const {
  std::string Content;
  for (const auto& Line : Doc.Lines) {
    Content += Line.Text;
    Content += Line.Eol;
  }
  try {
    // Settings are a few bytes written seldom: worth surviving a power cut.
    TReplaceFile Out(FFileName, TReplaceOptions{.Durable = true});
    Out.Write(Content);
    Out.Commit();
  } catch (const EFileError& E) {
    throw EIniFileException(FFileName, E.Reason());
  }
}

// A file that is missing or cannot be read gives an empty snapshot, so that readers fall back to
// their defaults. During a batch the pending document is parsed instead, which shows writes not
// yet in the file.
TIniSnapshot TIniFile::Load() const {
  if (!FPending) {
    try {
      const std::optional<std::string> Content = ReadContent(FFileName);
      return Content ? TIniSnapshot::Parse(*Content) : TIniSnapshot();
    } catch (const EFileError&) {
      return TIniSnapshot();
    }
  }
  std::string Content;
  for (const auto& Line : FPending->Doc.Lines) Content.append(Line.Text).append("\n");
  return TIniSnapshot::Parse(Content);
}

// The maps hold positions rather than pointers, since the vectors move their elements as they
// grow.
struct TIniSnapshot::TIndex {
  struct TSection {
    std::vector<std::pair<std::string, std::string>> Values; // file order, first of each key
    std::unordered_map<std::string, std::size_t> ByKey;       // lower-case key -> index in Values
  };
  std::vector<TSection> Sections;
  std::unordered_map<std::string, std::size_t> BySection; // lower-case name -> first section of it
};

TIniSnapshot::TIniSnapshot() = default;
TIniSnapshot::~TIniSnapshot() = default;
TIniSnapshot::TIniSnapshot(TIniSnapshot&&) noexcept = default;
TIniSnapshot& TIniSnapshot::operator=(TIniSnapshot&&) noexcept = default;

TIniSnapshot TIniSnapshot::Parse(std::string_view Text) {
  TIniSnapshot Result;
  Result.FIndex = std::make_unique<TIndex>();
  TIndex& Index = *Result.FIndex;
  // Keys before the first section, and those of a repeated section, are
  // read by nobody: they go to no section.
  TIndex::TSection* Current = nullptr;
  for (bool First = true; !Text.empty(); First = false) {
    const std::size_t Lf = Text.find('\n');
    const std::string_view Line = Text.substr(0, Lf);
    // npos + 1 would wrap to 0, remove nothing and keep the loop on the last line forever.
    Text.remove_prefix(Lf == std::string_view::npos ? Text.size() : Lf + 1);
    const TParsedLine P = ParseLine(Line, First);
    if (P.Kind == TLineKind::Section) {
      // The size before the insertion is the position the new section will get. For "[A]", "x=1",
      // "[a]", "x=2" the second header finds "a" taken, Current becomes null and x stays "1".
      const bool New = Index.BySection.try_emplace(LowerAscii(P.Name), Index.Sections.size()).second;
      // Growing Sections may move earlier sections, so Current always points to the one just
      // added.
      Current = New ? &Index.Sections.emplace_back() : nullptr;
    } else if (P.Kind == TLineKind::Key && Current) {
      if (Current->ByKey.try_emplace(LowerAscii(P.Name), Current->Values.size()).second)
        Current->Values.emplace_back(P.Name, P.Value);
    }
  }
  return Result;
}

// The pointer leads into this snapshot's own index and must not outlive it. A default-constructed
// snapshot has no index and finds nothing.
const std::string* TIniSnapshot::Find(std::string_view Section, std::string_view Key) const {
  if (!FIndex) return nullptr;
  const auto S = FIndex->BySection.find(LowerAscii(Trim(Section)));
  if (S == FIndex->BySection.end()) return nullptr;
  const TIndex::TSection& Found = FIndex->Sections[S->second];
  const auto K = Found.ByKey.find(LowerAscii(Trim(Key)));
  return K == Found.ByKey.end() ? nullptr : &Found.Values[K->second].second;
}

// A key that is there with an empty value gives "", not Default.
std::string TIniSnapshot::ReadString(std::string_view Section, std::string_view Key,
                                     std::string_view Default) const {
  const std::string* Value = Find(Section, Key);
  return Value ? *Value : std::string(Default);
}

// Text that is no number, or one out of range, gives Default just as a missing key does.
std::int32_t TIniSnapshot::ReadInteger(std::string_view Section, std::string_view Key,
                                       std::int32_t Default) const {
  const std::string* Value = Find(Section, Key);
  return Value ? ParseInteger(*Value).value_or(Default) : Default;
}

// Any number but 0 is true. Words such as "true" are not numbers and give Default.
bool TIniSnapshot::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniSnapshot::SectionExists(std::string_view Section) const {
  return FIndex && FIndex->BySection.contains(LowerAscii(Trim(Section)));
}

bool TIniSnapshot::ValueExists(std::string_view Section, std::string_view Key) const {
  return Find(Section, Key) != nullptr;
}

// Returns a copy in file order, with keys spelled as in the file and only the first of each.
std::vector<std::pair<std::string, std::string>>
TIniSnapshot::ReadSectionValues(std::string_view Section) const {
  if (!FIndex) return {};
  const auto S = FIndex->BySection.find(LowerAscii(Trim(Section)));
  if (S == FIndex->BySection.end()) return {};
  return FIndex->Sections[S->second].Values;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key,
                           std::string_view Value) {
  // Trimmed before the check, so that a key of blanks is refused as empty. Value goes in as given,
  // but blanks at its ends are gone when it is read back.
  Section = Trim(Section);
  Key = Trim(Key);
  CheckStorable(FFileName, Section, Key, Value);
  if (FPending) {
    SetValue(FPending->Doc, Section, Key, Value);
    // Recorded even if the pending document already had this value, since the file may hold
    // another by EndUpdate. The strings are copies because the caller's views may end with this
    // call.
    FPending->Writes.push_back({std::string(Section), std::string(Key), std::string(Value)});
    return;
  }
  Modify([&](TDocument& Doc) { SetValue(Doc, Section, Key, Value); });
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value) {
  WriteString(Section, Key, Value ? "1" : "0");
}

// Only the outermost call reads the file; nested ones just count. If that read throws, FDepth is
// still 0 and no batch is open.
void TIniFile::BeginUpdate() {
  if (FDepth == 0) FPending = std::make_unique<TBatch>(TBatch{ReadDocument(true), {}});
  ++FDepth;
}

// Only the call matching the outermost BeginUpdate writes; one without a batch does nothing.
void TIniFile::EndUpdate() {
  if (FDepth == 0 || --FDepth > 0) return;
  // Taken out of FPending before the file is touched, so that a failing Modify leaves no batch
  // open and later writes go straight to the file.
  const std::unique_ptr<TBatch> Batch = std::move(FPending);
  if (Batch->Writes.empty()) return;
  // Replayed in order on a fresh read under the lock, in one store: the last write to a key wins,
  // and keys changed by others meanwhile are kept.
  Modify([&](TDocument& Doc) {
    for (const auto& [Section, Key, Value] : Batch->Writes) SetValue(Doc, Section, Key, Value);
  });
}

// Drops all nesting levels at once; the EndUpdate calls still to come find depth 0 and do nothing.
void TIniFile::CancelUpdate() noexcept {
  FDepth = 0;
  FPending.reset();
}
