#include "styles/IniFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tokenizer/AsciiCase.h"

namespace fs = std::filesystem;

struct TIniFile::TDocument {
  struct TLine {
    std::string Text; // without its line end
    std::string Eol;  // "\n", "\r\n", or "" for an unterminated last line
  };
  std::vector<TLine> Lines;
  std::string NewEol = "\n";
  bool Changed = false;
};

namespace {

using TDocument = TIniFile::TDocument;

std::string ErrnoText(int Error) { return std::generic_category().message(Error); }

std::string Concat(std::initializer_list<std::string_view> Parts) {
  std::string Result;
  for (std::string_view Part : Parts) Result.append(Part);
  return Result;
}

constexpr bool IsBlank(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f';
}

std::string_view Trim(std::string_view S) {
  while (!S.empty() && IsBlank(S.front())) S.remove_prefix(1);
  while (!S.empty() && IsBlank(S.back())) S.remove_suffix(1);
  return S;
}

bool SameName(std::string_view A, std::string_view B) { return EqualNoCase(A, B); }

enum class TLineKind { Other, Section, Key };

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
    const std::size_t Close = Line.find(']');
    if (Close != std::string_view::npos) {
      Result.Kind = TLineKind::Section;
      Result.Name = Trim(Line.substr(1, Close - 1));
    }
    return Result;
  }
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

TDocument Parse(std::string_view Content) {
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

std::optional<TSectionRange> FindSection(const TDocument& Doc, std::string_view Section) {
  const std::size_t Count = Doc.Lines.size();
  for (std::size_t i = 0; i < Count; ++i) {
    const TParsedLine P = ParseAt(Doc, i);
    if (P.Kind != TLineKind::Section || !SameName(P.Name, Section)) continue;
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
    if (P.Kind == TLineKind::Key && SameName(P.Name, Key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> Lookup(const TDocument& Doc, std::string_view Section,
                                  std::string_view Key) {
  const auto Range = FindSection(Doc, Trim(Section));
  if (!Range) return std::nullopt;
  const auto Line = FindKey(Doc, *Range, Trim(Key));
  if (!Line) return std::nullopt;
  return std::string(ParseAt(Doc, *Line).Value);
}

void InsertLine(TDocument& Doc, std::size_t At, std::string Text) {
  // The line before it may have been the file's unterminated last line.
  if (At > 0 && Doc.Lines[At - 1].Eol.empty()) Doc.Lines[At - 1].Eol = Doc.NewEol;
  Doc.Lines.insert(Doc.Lines.begin() + static_cast<std::ptrdiff_t>(At),
                   TDocument::TLine{std::move(Text), Doc.NewEol});
}

void SetValue(TDocument& Doc, std::string_view Section, std::string_view Key,
              std::string_view Value) {
  const auto Range = FindSection(Doc, Section);
  if (!Range) {
    if (!Doc.Lines.empty() && !Trim(Doc.Lines.back().Text).empty())
      InsertLine(Doc, Doc.Lines.size(), "");
    InsertLine(Doc, Doc.Lines.size(), Concat({"[", Section, "]"}));
    InsertLine(Doc, Doc.Lines.size(), Concat({Key, "=", Value}));
    Doc.Changed = true;
    return;
  }
  if (const auto Line = FindKey(Doc, *Range, Key)) {
    const TParsedLine P = ParseAt(Doc, *Line);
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

// 0 on success, else the errno of the failure; a missing file is ENOENT.
int ReadWholeFile(const std::string& FileName, std::string& Content) {
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return errno;
  int Error = 0;
  struct stat St {};
  if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode)) Content.reserve(static_cast<std::size_t>(St.st_size));
  char Buffer[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
    if (N > 0) {
      Content.append(Buffer, static_cast<std::size_t>(N));
    } else if (N == 0) {
      break;
    } else if (errno != EINTR) {
      Error = errno;
      break;
    }
  }
  ::close(Fd);
  return Error;
}

bool WriteAll(int Fd, std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t N = ::write(Fd, Data.data(), Data.size());
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Data.remove_prefix(static_cast<std::size_t>(N));
  }
  return true;
}

// Where the bytes go: through a symbolic link to the file it names, so that
// the rename replaces the file and leaves the link in place.
std::string StorePath(const std::string& FileName) {
  std::error_code Ec;
  if (!fs::is_symlink(fs::symlink_status(FileName, Ec))) return FileName;
  fs::path Target = FileName;
  for (int Hops = 0; Hops < 40 && fs::is_symlink(fs::symlink_status(Target, Ec)); ++Hops) {
    const fs::path Link = fs::read_symlink(Target, Ec);
    if (Ec) break;
    Target = Link.is_absolute() ? Link : Target.parent_path() / Link;
  }
  return Target.string();
}

std::atomic<unsigned> TempCounter{0};

// Held while a writer reads, changes and replaces a file of the folder. Best
// effort: a folder that cannot be opened or locked is written unlocked.
class TFolderLock {
public:
  explicit TFolderLock(const fs::path& Folder)
      : FFd(::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    while (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TFolderLock() {
    if (FFd >= 0) ::close(FFd); // releases the lock
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

private:
  int FFd;
};

} // namespace

struct TIniFile::TBatch {
  TDocument Doc; // what reads during the batch see
  std::vector<std::array<std::string, 3>> Writes; // section, key, value
};

EIniFileException::EIniFileException(const std::string& FileName, const std::string& Reason)
    : std::runtime_error("Cannot write settings file \"" + FileName + "\". " + Reason),
      FFileName(FileName) {}

TIniFile::TIniFile(std::string FileName, bool MakeFolder)
    : FFileName(std::move(FileName)), FMakeFolder(MakeFolder) {}
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

TIniFile::TDocument TIniFile::Load(bool ForWrite) const {
  std::string Content;
  const int Error = ReadWholeFile(FFileName, Content);
  if (Error == ENOENT) return TDocument{};
  if (Error != 0) {
    if (ForWrite) throw EIniFileException(FFileName, ErrnoText(Error));
    return TDocument{};
  }
  return Parse(Content);
}

void TIniFile::Modify(const TEdit& Edit) const {
  const std::string Target = StorePath(FFileName);
  const fs::path Folder = fs::path(Target).parent_path();
  if (FMakeFolder && !Folder.empty()) {
    std::error_code Ec;
    fs::create_directories(Folder, Ec);
    if (Ec) throw EIniFileException(FFileName, Ec.message());
  }
  const TFolderLock Lock(Folder);
  TDocument Doc = Load(true);
  Edit(Doc);
  if (Doc.Changed) Store(Doc, Target);
}

void TIniFile::Store(const TDocument& Doc, const std::string& Target) const {
  const fs::path Folder = fs::path(Target).parent_path();
  struct stat Old {};
  const bool Existed = ::stat(Target.c_str(), &Old) == 0;

  // A hidden name beside the target: same file system, so rename is atomic.
  const std::string Base = fs::path(Target).filename().string();
  const std::string Prefix = (Folder.empty() ? std::string() : Folder.string() + "/") + "." + Base +
                             ".tmp" + std::to_string(::getpid()) + "-";
  std::string TempName;
  int Fd = -1;
  for (int Attempt = 0; Fd < 0; ++Attempt) {
    TempName = Prefix + std::to_string(TempCounter.fetch_add(1));
    Fd = ::open(TempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd < 0 && (errno != EEXIST || Attempt > 100)) throw EIniFileException(FFileName, ErrnoText(errno));
  }
  const auto Fail = [&](int Error) {
    if (Fd >= 0) ::close(Fd);
    ::unlink(TempName.c_str());
    throw EIniFileException(FFileName, ErrnoText(Error));
  };
  if (Existed) (void)::fchmod(Fd, Old.st_mode & 07777);

  std::string Content;
  for (const auto& Line : Doc.Lines) {
    Content += Line.Text;
    Content += Line.Eol;
  }
  if (!WriteAll(Fd, Content)) Fail(errno);
  if (::fsync(Fd) != 0 && errno != EINVAL) Fail(errno);
  const int Closed = ::close(Fd);
  Fd = -1;
  if (Closed != 0) Fail(errno);
  if (::rename(TempName.c_str(), Target.c_str()) != 0) Fail(errno);

  // Makes the rename itself durable; a failure here loses nothing.
  const int Dir = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    (void)::fsync(Dir);
    ::close(Dir);
  }
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 std::string_view Default) const {
  const auto Found = FPending ? Lookup(FPending->Doc, Section, Key) : Lookup(Load(false), Section, Key);
  return Found ? *Found : std::string(Default);
}

namespace {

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
    if (Negative) Value = -Value;
  } else {
    if (Magnitude > 0x80000000u) return std::nullopt;
    Value = Negative ? -static_cast<std::int64_t>(Magnitude) : static_cast<std::int64_t>(Magnitude);
  }
  if (Value < INT32_MIN || Value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(Value);
}

} // namespace

std::int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Key,
                                   std::int32_t Default) const {
  return ParseInteger(ReadString(Section, Key, "")).value_or(Default);
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view Section) const {
  return FPending ? FindSection(FPending->Doc, Trim(Section)).has_value()
                  : FindSection(Load(false), Trim(Section)).has_value();
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Key) const {
  return FPending ? Lookup(FPending->Doc, Section, Key).has_value()
                  : Lookup(Load(false), Section, Key).has_value();
}

std::vector<std::pair<std::string, std::string>>
TIniFile::ReadSectionValues(std::string_view Section) const {
  const auto Collect = [&](const TDocument& Doc) {
    std::vector<std::pair<std::string, std::string>> Result;
    const auto Range = FindSection(Doc, Trim(Section));
    if (!Range) return Result;
    for (std::size_t i = Range->Begin; i < Range->End; ++i) {
      const TParsedLine P = ParseAt(Doc, i);
      if (P.Kind != TLineKind::Key) continue;
      bool Seen = false;
      for (const auto& [Name, Value] : Result) Seen = Seen || SameName(Name, P.Name);
      if (!Seen) Result.emplace_back(P.Name, P.Value);
    }
    return Result;
  };
  return FPending ? Collect(FPending->Doc) : Collect(Load(false));
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key,
                           std::string_view Value) {
  Section = Trim(Section);
  Key = Trim(Key);
  CheckStorable(FFileName, Section, Key, Value);
  if (FPending) {
    SetValue(FPending->Doc, Section, Key, Value);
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

void TIniFile::BeginUpdate() {
  if (FDepth == 0) FPending = std::make_unique<TBatch>(TBatch{Load(true), {}});
  ++FDepth;
}

void TIniFile::EndUpdate() {
  if (FDepth == 0 || --FDepth > 0) return;
  const std::unique_ptr<TBatch> Batch = std::move(FPending);
  if (Batch->Writes.empty()) return;
  Modify([&](TDocument& Doc) {
    for (const auto& [Section, Key, Value] : Batch->Writes) SetValue(Doc, Section, Key, Value);
  });
}

void TIniFile::CancelUpdate() noexcept {
  FDepth = 0;
  FPending.reset();
}
