#include "files/PlacedWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "files/FileError.h"
#include "files/HugePages.h"
#include "files/ReadFile.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

// Kernel: the file's blocks allocated ahead of the copies, measured by
// bench/exporter_side_by_side.py --split to a file. Allocating each piece's
// range as it came kept the end of the file just ahead of the threads
// copying: allocating takes the lock that faults wait on, and the page cache
// gives small pages near the end of a file, where the copies met on the
// file's page index; steps of 256 MiB made eight threads copy four times as
// fast. The file is cut to its size at the end, which frees the rest.
constexpr std::uint64_t AllocationStep = std::uint64_t{256} << 20;

int AllocateBlocks(int Fd, std::uint64_t From, std::uint64_t To) {
  while (::fallocate(Fd, 0, static_cast<off_t>(From), static_cast<off_t>(To - From)) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// Whether a mapping that asks for huge pages may get them. Without them the
// threads copying into one file's mapping were slower together than one
// thread's write() (bench/exporter_side_by_side.py --split to a file).
bool HugePagesOnRequest() {
  static const bool Given = [] {
    try {
      const std::string Setting =
          ReadFileText("/sys/kernel/mm/transparent_hugepage/enabled", TFileKinds::AnyReadable, 4096);
      return Setting.find("[never]") == std::string::npos;
    } catch (const EFileError&) {
      return false;
    }
  }();
  return Given;
}

// The file systems where copying from several threads measured faster than
// one thread's write() (bench/exporter_side_by_side.py --split to a file):
// ext4. On tmpfs it was slower (577 ms against 461 for html, -j 8): its
// pages stay small, and allocating ahead there takes memory at once.
bool CopiesInParallel(int Fd) {
  constexpr decltype(statfs::f_type) Ext4 = 0xEF53;
  struct statfs Fs {};
  return ::fstatfs(Fd, &Fs) == 0 && Fs.f_type == Ext4;
}

} // namespace

std::unique_ptr<TPlacedFile> TPlacedFile::Open(int Fd, std::uint64_t Position) {
  if (!HugePagesOnRequest() || !CopiesInParallel(Fd)) return nullptr;
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) return nullptr;
  const int Flags = ::fcntl(Fd, F_GETFL);
  if (Flags < 0 || (Flags & O_ACCMODE) != O_RDWR || (Flags & O_APPEND) != 0) return nullptr;
  // A block past the end, where the first bytes go anyway: nothing seen changes.
  if (::fallocate(Fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(Position), 1) != 0) return nullptr;
  // The mapping starts on a huge page, so that the page cache's large
  // folios of the file can be mapped whole (see Copy).
  char* const Aligned = MapAlignedAnonymous(Capacity, PROT_NONE, MAP_PRIVATE | MAP_NORESERVE);
  if (Aligned == nullptr) return nullptr;
  if (::mmap(Aligned, Capacity, PROT_WRITE, MAP_SHARED | MAP_FIXED, Fd, 0) == MAP_FAILED) {
    ::munmap(Aligned, Capacity);
    return nullptr;
  }
  (void)::madvise(Aligned, Capacity, MADV_HUGEPAGE);
  return std::unique_ptr<TPlacedFile>(new TPlacedFile(Fd, Aligned));
}

TPlacedFile::~TPlacedFile() { ::munmap(FMap, Capacity); }

int TPlacedFile::Allocate(std::uint64_t End) {
  if (End <= FAllocated) return 0;
  if (End > Capacity) return EFBIG;
  // Never ahead past the file size limit, which would stop the program
  // (SIGXFSZ) where writing the bytes themselves would not.
  struct rlimit Limit {};
  const std::uint64_t Most = ::getrlimit(RLIMIT_FSIZE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY
                                 ? std::max<std::uint64_t>(End, Limit.rlim_cur)
                                 : Capacity;
  const std::uint64_t Cap = std::min(Capacity, Most);
  std::uint64_t To = std::min(Cap, std::max(End, FAllocated + AllocationStep));
  int Error = AllocateBlocks(FFd, FAllocated, To);
  // The step ahead may not fit where the bytes themselves do.
  if ((Error == ENOSPC || Error == EFBIG) && To != End) Error = AllocateBlocks(FFd, FAllocated, To = End);
  if (Error != 0) return Error;
  FAllocated = To;
  return 0;
}

// Kernel: the parallel copy into one file, measured as Allocate is. Faulting
// the range in first (MADV_POPULATE_WRITE) turns a failure into an error
// instead of SIGBUS. The mapping asks for huge pages: with 4 KiB pages the
// threads met on the file's page index lock so often that eight copied no
// faster than one.
int TPlacedFile::Copy(std::uint64_t Offset, std::span<const std::string_view> Parts) {
  std::size_t Size = 0;
  for (const std::string_view Part : Parts) Size += Part.size();
  if (Size == 0) return 0;
  static const auto Page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t Start = Offset / Page * Page;
  // EINVAL: a kernel without it (before Linux 5.14); the copy faults the pages in.
  if (::madvise(FMap + Start, static_cast<std::size_t>(Offset + Size - Start), MADV_POPULATE_WRITE) != 0 &&
      errno != EINVAL)
    // EFAULT stands for the SIGBUS that touching the page would raise: the
    // file system could not give the page (a read or write error).
    return errno == EFAULT ? EIO : errno;
  char* To = FMap + Offset;
  for (const std::string_view Part : Parts) {
    std::memcpy(To, Part.data(), Part.size());
    To += Part.size();
  }
  return 0;
}

int TPlacedFile::Finish(std::uint64_t Size) {
  while (::ftruncate(FFd, static_cast<off_t>(Size)) != 0)
    if (errno != EINTR) return errno;
  FAllocated = Size;
  if (::lseek(FFd, static_cast<off_t>(Size), SEEK_SET) < 0) return errno;
  return 0;
}

int FilePosition(int Fd, std::uint64_t& Position) {
  const off_t At = ::lseek(Fd, 0, SEEK_CUR);
  if (At < 0) return errno;
  Position = static_cast<std::uint64_t>(At);
  return 0;
}
