#include "files/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileError.h"
#include "files/SignalCleanup.h"
#include "files/TemporaryNames.h"
#include "files/WriteAll.h"

namespace {

std::string FolderOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

std::string BaseOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// An unnamed file is named through its /proc entry; without /proc it could
// never be named, so it is not made.
bool CanNameUnnamedFiles() {
  static const bool Usable = ::access("/proc/self/fd", X_OK) == 0;
  return Usable;
}

// A link that the kernel would refuse to follow when opening it: in a sticky
// folder that everyone may write to, owned neither by us nor by the folder's owner.
bool ProtectedLink(const struct stat& Link, const std::string& Folder) {
  struct stat Dir {};
  if (::stat(Folder.c_str(), &Dir) != 0) return false;
  const bool Shared = (Dir.st_mode & S_ISVTX) != 0 && (Dir.st_mode & S_IWOTH) != 0;
  return Shared && Link.st_uid != ::geteuid() && Link.st_uid != Dir.st_uid;
}

} // namespace

std::string ReplaceTarget(const std::string& Path) {
  std::string Current = Path;
  for (int Hops = 0;; ++Hops) {
    struct stat Link {};
    if (::lstat(Current.c_str(), &Link) != 0 || !S_ISLNK(Link.st_mode)) return Current;
    if (Hops == 40) throw EFCreateError(Path, ELOOP);
    const std::string Folder = FolderOf(Current);
    if (ProtectedLink(Link, Folder)) throw EFCreateError(Path, EACCES);
    char Buffer[PATH_MAX];
    const ssize_t Length = ::readlink(Current.c_str(), Buffer, sizeof Buffer);
    if (Length < 0) throw EFCreateError(Path, errno);
    if (static_cast<std::size_t>(Length) == sizeof Buffer) throw EFCreateError(Path, ENAMETOOLONG);
    const std::string Target(Buffer, static_cast<std::size_t>(Length));
    Current = Target.front() == '/' ? Target : Folder + "/" + Target;
  }
}

TReplaceFile::TReplaceFile(const std::string& Path, TReplaceOptions Options)
    : FPath(Path), FTarget(ReplaceTarget(Path)), FBase(BaseOf(FTarget)), FOptions(Options) {
  struct stat St {};
  FExisted = ::stat(FTarget.c_str(), &St) == 0;
  if (FExisted && S_ISDIR(St.st_mode)) throw EFCreateError(FPath, EISDIR);
  if (FExisted && !S_ISREG(St.st_mode)) {
    FFd = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (FFd < 0) throw EFCreateError(FPath, errno);
    FInPlace = true;
    return;
  }

  FFolderFd = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFolderFd < 0) throw EFCreateError(FPath, errno);
  RemoveStaleTemporaries(FFolderFd);
  const mode_t Mode = FExisted ? (St.st_mode & 07777) : 0666;
  // Readable too: a shared mapping of the file needs it (files/PlacedWrite.h).
  if (FOptions.Unnamed && CanNameUnnamedFiles())
    FFd = ::openat(FFolderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, Mode);
  // Not every file system has unnamed files (EOPNOTSUPP, EISDIR on older kernels).
  if (FFd < 0) {
    for (int Attempt = 0; FFd < 0; ++Attempt) {
      FTemporary = TemporaryName();
      FTicket = RememberTemporary(FFolderFd, FTemporary.c_str());
      FFd = ::openat(FFolderFd, FTemporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
      const int Error = errno;
      MadeTemporary(FTicket);
      if (FFd >= 0) break;
      ForgetTemporary(FTicket);
      FTicket = -1;
      if (Error != EEXIST || Attempt == 100) {
        Discard();
        throw EFCreateError(FPath, Error);
      }
    }
    FHasName = true;
  }
  // The umask applies to creation; a replaced file keeps every bit it had.
  if (FExisted) (void)::fchmod(FFd, Mode);
}

TReplaceFile::~TReplaceFile() { Discard(); }

void TReplaceFile::Discard() noexcept {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (FHasName) ::unlinkat(FFolderFd, FTemporary.c_str(), 0);
  FHasName = false;
  ForgetTemporary(FTicket);
  FTicket = -1;
  if (FFolderFd >= 0) ::close(FFolderFd);
  FFolderFd = -1;
}

void TReplaceFile::Write(std::string_view Bytes) {
  if (const int Error = WriteAll(FFd, Bytes); Error != 0) throw EWriteError(FPath, Error);
}

// Kernel: the moment in which a replacing temporary has a name kept short,
// as a kill -9 in it leaves the temporary behind. A rename over an existing
// file on ext4 first writes the new file's data out (so that a crash cannot
// leave it empty) and then frees the replaced file's blocks: for a 110 MB
// output the rename took 21 to 33 ms. The write-out is started here, before
// an unnamed temporary is given its name, and the replaced file is held
// open across the rename (Commit), so that its blocks are freed after it:
// the rename then took 0.05 ms, 8.5 to 9 ms with the second step alone
// (bench/replace_window.sh). The whole run took as long as before.
void TReplaceFile::StartWriteBack() noexcept {
  (void)::sync_file_range(FFd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool TReplaceFile::LinkUnnamed() {
  const std::string Self = "/proc/self/fd/" + std::to_string(FFd);
  // A new file takes its name in one step; nothing can be left behind.
  if (!FExisted && ::linkat(AT_FDCWD, Self.c_str(), FFolderFd, FBase.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (!FExisted && errno != EEXIST) return false;
  // An existing one cannot be replaced by a link: the file gets a short
  // name for the moment before the rename.
  for (int Attempt = 0;; ++Attempt) {
    FTemporary = TemporaryName();
    FTicket = RememberTemporary(FFolderFd, FTemporary.c_str());
    const bool Linked = ::linkat(AT_FDCWD, Self.c_str(), FFolderFd, FTemporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const int Error = errno;
    MadeTemporary(FTicket);
    if (Linked) break;
    ForgetTemporary(FTicket);
    FTicket = -1;
    errno = Error;
    if (Error != EEXIST || Attempt == 100) return false;
  }
  FHasName = true;
  return true;
}

void TReplaceFile::Commit() {
  const auto Fail = [this](int Error) {
    Discard();
    throw EWriteError(FPath, Error);
  };
  // EINVAL: a device or pipe that cannot be synchronised has nothing to lose.
  if (FOptions.Durable && ::fsync(FFd) != 0 && errno != EINVAL) Fail(errno);
  if (FExisted && !FOptions.Durable && !FInPlace) StartWriteBack();
  if (!FHasName && !FInPlace && !LinkUnnamed()) Fail(errno);
  const int Fd = FFd;
  FFd = -1;
  if (::close(Fd) != 0) Fail(errno);
  if (FHasName) {
    // The replaced file's blocks are freed when its last reference goes;
    // held open here, that happens after the rename instead of inside it.
    const int Old = ::openat(FFolderFd, FBase.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool Renamed = ::renameat(FFolderFd, FTemporary.c_str(), FFolderFd, FBase.c_str()) == 0;
    const int Error = errno;
    if (Renamed) FHasName = false;
    if (Old >= 0) ::close(Old);
    if (!Renamed) Fail(Error);
  }
  // Makes the rename itself durable; a failure here loses nothing.
  if (FOptions.Durable && FFolderFd >= 0) (void)::fsync(FFolderFd);
  Discard();
}
