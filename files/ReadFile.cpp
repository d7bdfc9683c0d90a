#include "files/ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileError.h"
#include "files/HugePages.h"
#include "files/ThreadGroup.h"

namespace {

struct TDescriptor {
  int Fd;
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

std::string TooLarge(std::uint64_t Limit) {
  const bool WholeMiB = Limit >= (1u << 20) && Limit % (1u << 20) == 0;
  const std::string Amount = WholeMiB ? std::to_string(Limit >> 20) + " MiB" : std::to_string(Limit) + " bytes";
  return "Larger than " + Amount + ", the most that is read from one file";
}

// Without a writer yet, a FIFO opened without blocking reads as ended; poll
// waits for the first writer (and for data from any device) instead.
bool WaitReadable(int Fd) {
  pollfd Poll{Fd, POLLIN, 0};
  for (;;) {
    if (::poll(&Poll, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// Kernel: the input buffer, measured by the whole exporter on a 20 MB file
// (bench/exporter_side_by_side.py). A large file's buffer is in huge pages,
// so that filling it costs one fault per 2 MiB instead of one per 4 KiB
// page; that was a tenth of a whole conversion. Small files keep new[],
// whose memory is reused from file to file in a batch.
TFileBuffer AllocateBuffer(std::size_t Size) {
  if (Size >= HugePageBytes) {
    const std::size_t Mapped = (Size + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    if (char* const Bytes = MapHugePages(Mapped)) return TFileBuffer(Bytes, TBufferRelease{Mapped});
  }
  return TFileBuffer(new char[Size]);
}

// Kernel: a large file read by several threads at once, measured by
// bench/exporter_side_by_side.py --split on a 200 MB file: one thread
// filling fresh memory from the page cache read about 1.2 GB/s, which alone
// took most of the time the other threads needed for the whole conversion.
// Each thread reads whole huge pages of the buffer, so that none faults in
// another's. Bytes[0, Size) from offset 0; the file offset is not moved.
// False when the file ended early (it shrank while read), with errno 0, or
// when a read failed, with its errno.
constexpr std::size_t ParallelReadBytes = std::size_t{16} << 20;

bool ReadInParts(int Fd, char* Bytes, std::size_t Size, unsigned Threads) {
  const std::size_t Part = std::max(HugePageBytes, (Size / Threads + HugePageBytes - 1) / HugePageBytes * HugePageBytes);
  std::vector<int> Errors(Threads, -1); // -1: read whole
  const auto ReadPart = [&](unsigned I) {
    std::size_t Pos = std::size_t{I} * Part;
    const std::size_t End = std::min(Size, Pos + Part);
    while (Pos < End) {
      const ssize_t Got = ::pread(Fd, Bytes + Pos, End - Pos, static_cast<off_t>(Pos));
      if (Got < 0 && errno == EINTR) continue;
      if (Got <= 0) {
        Errors[I] = Got < 0 ? errno : 0;
        return;
      }
      Pos += static_cast<std::size_t>(Got);
    }
    Errors[I] = -1;
  };
  {
    TThreadGroup Readers;
    for (unsigned I = 0; I < Threads && std::size_t{I} * Part < Size; ++I) {
      Errors[I] = 0;
      // A part no thread can be had for is read here.
      if (!Readers.TryStart([&ReadPart, I] { ReadPart(I); })) ReadPart(I);
    }
  }
  for (const int Error : Errors) {
    if (Error != -1) {
      errno = Error;
      return false;
    }
  }
  return true;
}

} // namespace

TFileBuffer AllocateFileBuffer(std::size_t Size) { return AllocateBuffer(Size); }

void TBufferRelease::operator()(char* Bytes) const noexcept {
  if (MappedBytes != 0) UnmapHugePages(Bytes, MappedBytes);
  else delete[] Bytes;
}

namespace {

// Opens Path for reading whole and looks at what it is; the checks of
// ReadWholeFile before anything is read.
int OpenWhole(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit, struct stat& Info) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer, before
  // its kind could be looked at. Regular files ignore it.
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0) throw EFOpenError(Path, errno);
  TDescriptor Handle{Fd};
  if (::fstat(Fd, &Info) != 0) throw EFOpenError(Path, errno);
  if (S_ISDIR(Info.st_mode)) throw EFOpenError(Path, EISDIR);
  const bool Regular = S_ISREG(Info.st_mode);
  if (!Regular && Kinds == TFileKinds::RegularOnly) throw EFOpenError(Path, "Not a regular file");
  if (Regular && static_cast<std::uint64_t>(Info.st_size) > Limit) throw EReadError(Path, TooLarge(Limit));
  Handle.Fd = -1;
  return Fd;
}

} // namespace

TFileBytes ReadWholeFile(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit, std::size_t Spare,
                         unsigned Threads) {
  struct stat Info {};
  const TDescriptor Handle{OpenWhole(Path, Kinds, Limit, Info)};
  const int Fd = Handle.Fd;
  const bool Regular = S_ISREG(Info.st_mode);

  // One byte more than announced, so that a file of the size it claims ends
  // on the next read rather than on a grown buffer.
  std::size_t Capacity = Regular ? static_cast<std::size_t>(Info.st_size) + 1 : 65536;
  TFileBytes File{AllocateBuffer(Capacity + Spare), 0};
  if (Regular && Threads > 1 && Capacity > ParallelReadBytes) {
    // What the file claims, in parts; the loop below reads whatever follows
    // (a file that grew) and finds the end. A file that shrank is read again
    // from its start by the loop alone.
    const std::size_t Claimed = Capacity - 1;
    if (ReadInParts(Fd, File.Buffer.get(), Claimed, Threads)) File.Size = Claimed;
    else if (errno != 0) throw EReadError(Path, errno);
    if (::lseek(Fd, static_cast<off_t>(File.Size), SEEK_SET) < 0) throw EReadError(Path, errno);
  }
  for (;;) {
    if (File.Size > Limit) throw EReadError(Path, TooLarge(Limit));
    if (File.Size == Capacity) {
      const std::size_t Grown = static_cast<std::size_t>(std::min<std::uint64_t>(Capacity * 2, Limit + 1));
      TFileBuffer Larger = AllocateBuffer(Grown + Spare);
      std::memcpy(Larger.get(), File.Buffer.get(), File.Size);
      File.Buffer = std::move(Larger);
      Capacity = Grown;
    }
    if (!Regular && !WaitReadable(Fd)) throw EReadError(Path, errno);
    const ssize_t Got = ::read(Fd, File.Buffer.get() + File.Size, Capacity - File.Size);
    if (Got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw EReadError(Path, errno);
    }
    if (Got == 0) break;
    File.Size += static_cast<std::size_t>(Got);
  }
  return File;
}

// Kernel: reading a tree's files in pieces through one buffer, measured
// by bench/find_side_by_side.sh on fpc-source: a buffer per file, or one
// grown to the largest file, spent a fifth of the search having the
// kernel zero fresh pages (the large files' huge pages first of all).
TLineChunks::~TLineChunks() { Close(); }

void TLineChunks::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void TLineChunks::Open(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit) {
  Close();
  struct stat Info {};
  FFd = OpenWhole(Path, Kinds, Limit, Info);
  FPath = Path;
  FLimit = Limit;
  FRegular = S_ISREG(Info.st_mode);
  FRead = 0;
  FFilled = FTaken = 0;
  FEnded = false;
  if (FCapacity == 0) {
    FCapacity = ChunkBytes;
    FBuffer = std::make_unique<char[]>(FCapacity);
  }
}

// Where a piece of Bytes[0, Size) may end: after its last line break, a CR
// at the very end excepted (its LF may follow); 0 without one.
static std::size_t LastLinesEnd(const char* Bytes, std::size_t Size) {
  for (std::size_t I = Size; I-- > 0;) {
    if (Bytes[I] == '\n') return I + 1;
    if (Bytes[I] == '\r' && I + 1 < Size) return I + 1;
  }
  return 0;
}

std::string_view TLineChunks::Next() {
  // What the last piece left over goes to the front.
  if (FTaken > 0) {
    std::memmove(FBuffer.get(), FBuffer.get() + FTaken, FFilled - FTaken);
    FFilled -= FTaken;
    FTaken = 0;
  }
  while (!FEnded) {
    if (FFilled == FCapacity) {
      // A line longer than the buffer: it grows, up to the limit.
      if (FCapacity > FLimit) throw EReadError(FPath, TooLarge(FLimit));
      auto Larger = std::make_unique<char[]>(FCapacity * 2);
      std::memcpy(Larger.get(), FBuffer.get(), FFilled);
      FBuffer = std::move(Larger);
      FCapacity *= 2;
    }
    if (!FRegular && !WaitReadable(FFd)) throw EReadError(FPath, errno);
    const ssize_t Got = ::read(FFd, FBuffer.get() + FFilled, FCapacity - FFilled);
    if (Got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw EReadError(FPath, errno);
    }
    if (Got == 0) {
      FEnded = true;
      break;
    }
    FFilled += static_cast<std::size_t>(Got);
    FRead += static_cast<std::uint64_t>(Got);
    if (FRead > FLimit) throw EReadError(FPath, TooLarge(FLimit));
    if (FFilled == FCapacity) {
      if (const std::size_t End = LastLinesEnd(FBuffer.get(), FFilled); End > 0) {
        FTaken = End;
        return {FBuffer.get(), End};
      }
    }
  }
  FTaken = FFilled;
  return {FBuffer.get(), FFilled};
}

std::string ReadFileText(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit) {
  const TFileBytes File = ReadWholeFile(Path, Kinds, Limit);
  return std::string(File.Buffer.get(), File.Size);
}
