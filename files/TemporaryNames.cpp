#include "files/TemporaryNames.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Prefix = ".tw-";

// A small file of /proc or /sys, whole; empty when it cannot be read.
std::string ReadSmallFile(const char* Path) {
  std::string Text;
  const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return Text;
  char Buffer[1024];
  for (ssize_t Got; (Got = ::read(Fd, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, static_cast<std::size_t>(Got));
  ::close(Fd);
  return Text;
}

// The fields of /proc/PID/stat after the command's name, which may itself
// hold blanks and parentheses: the state first, the start time the 20th.
struct TProcessStat {
  bool Found = false;
  char State = '?';
  unsigned long long Start = 0;
};

TProcessStat StatOf(const std::string& Path) {
  TProcessStat Stat;
  const std::string Text = ReadSmallFile(Path.c_str());
  const std::size_t NameEnd = Text.rfind(')');
  if (NameEnd == std::string::npos || NameEnd + 2 >= Text.size()) return Stat;
  const char* P = Text.data() + NameEnd + 2;
  const char* const End = Text.data() + Text.size();
  Stat.State = *P;
  // Fields 3 to 22 of the line; the start time is field 22.
  for (int Field = 3; Field < 22 && P < End; ++Field) {
    P = static_cast<const char*>(std::memchr(P, ' ', static_cast<std::size_t>(End - P)));
    if (P == nullptr) return Stat;
    ++P;
  }
  Stat.Found = std::from_chars(P, End, Stat.Start).ec == std::errc();
  return Stat;
}

unsigned HashOf(std::string_view Text) {
  unsigned Hash = 2166136261u; // FNV-1a
  for (const char C : Text) Hash = (Hash ^ static_cast<unsigned char>(C)) * 16777619u;
  return Hash;
}

// This boot of this machine and the numbering its process ids belong to.
unsigned HostKey() {
  static const unsigned Key = [] {
    char Namespace[64] = {};
    (void)::readlink("/proc/self/ns/pid", Namespace, sizeof Namespace - 1);
    return HashOf(ReadSmallFile("/proc/sys/kernel/random/boot_id") + Namespace);
  }();
  return Key;
}

unsigned long long OwnStart() {
  static const unsigned long long Start = StatOf("/proc/self/stat").Start;
  return Start;
}

// When this boot began, in seconds since the epoch; 0 when not known.
long long BootSeconds() {
  static const long long Boot = [] {
    const std::string Text = ReadSmallFile("/proc/stat");
    const std::size_t At = Text.find("\nbtime ");
    long long Seconds = 0;
    if (At != std::string::npos)
      std::from_chars(Text.data() + At + 7, Text.data() + Text.size(), Seconds);
    return Seconds;
  }();
  return Boot;
}

std::atomic<unsigned> NameCounter{0};

// The hexadecimal number that starts Text, and the rest after one "-"
// (or at the end); false when there is none.
bool TakeHex(std::string_view& Text, unsigned long long& Value, bool Last) {
  const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, 16);
  if (Ec != std::errc() || End == Text.data()) return false;
  Text.remove_prefix(static_cast<std::size_t>(End - Text.data()));
  if (Last) return Text.empty();
  if (Text.empty() || Text.front() != '-') return false;
  Text.remove_prefix(1);
  return true;
}

} // namespace

std::string TemporaryName() {
  char Name[64];
  std::snprintf(Name, sizeof Name, ".tw-%x-%lx-%llx-%x", HostKey(), static_cast<unsigned long>(::getpid()), OwnStart(),
                NameCounter.fetch_add(1));
  return Name;
}

TTemporaryOwner OwnerOfTemporary(std::string_view Name, long long ModifiedSeconds) {
  if (!Name.starts_with(Prefix)) return TTemporaryOwner::NotOurs;
  std::string_view Rest = Name.substr(Prefix.size());
  unsigned long long Host = 0, Pid = 0, Start = 0, Count = 0;
  if (!TakeHex(Rest, Host, false) || !TakeHex(Rest, Pid, false) || !TakeHex(Rest, Start, false) ||
      !TakeHex(Rest, Count, true))
    return TTemporaryOwner::NotOurs;
  if (Host != HostKey()) {
    const long long Boot = BootSeconds();
    return Boot != 0 && ModifiedSeconds < Boot ? TTemporaryOwner::Gone : TTemporaryOwner::Alive;
  }
  // Without /proc nothing can be told.
  if (OwnStart() == 0) return TTemporaryOwner::Alive;
  const TProcessStat Stat = StatOf("/proc/" + std::to_string(Pid) + "/stat");
  // Gone, its number given to another program since, or ended but not yet
  // waited for by its parent (a zombie, which writes nothing any more).
  if (!Stat.Found || Stat.Start != Start || Stat.State == 'Z' || Stat.State == 'X') return TTemporaryOwner::Gone;
  return TTemporaryOwner::Alive;
}

void RemoveStaleTemporaries(int FolderFd) {
  struct stat Folder {};
  if (::fstat(FolderFd, &Folder) != 0) return;
  {
    static std::mutex Lock;
    static std::set<std::pair<dev_t, ino_t>> Seen;
    const std::lock_guard Guard(Lock);
    if (!Seen.emplace(Folder.st_dev, Folder.st_ino).second) return;
  }
  const int Fd = ::openat(FolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  DIR* const Dir = ::fdopendir(Fd);
  if (Dir == nullptr) {
    ::close(Fd);
    return;
  }
  while (const dirent* Entry = ::readdir(Dir)) {
    const std::string_view Name = Entry->d_name;
    if (!Name.starts_with(Prefix)) continue;
    struct stat St {};
    if (::fstatat(Fd, Entry->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(St.st_mode)) continue;
    if (OwnerOfTemporary(Name, St.st_mtim.tv_sec) == TTemporaryOwner::Gone) (void)::unlinkat(Fd, Entry->d_name, 0);
  }
  ::closedir(Dir);
}
