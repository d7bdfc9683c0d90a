#include "files/ReadFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileError.h"

namespace {

struct TDescriptor {
  int Fd;
  ~TDescriptor() { ::close(Fd); }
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
// (bench/exporter_side_by_side.py). A large file's buffer is mapped with
// huge-page advice, so that filling it costs one fault per 2 MiB instead of
// one per 4 KiB page; that was a tenth of a whole conversion. Small files
// keep new[], whose memory is reused from file to file in a batch.
constexpr std::size_t HugePage = std::size_t{2} << 20;

TFileBuffer AllocateBuffer(std::size_t Size) {
  if (Size >= HugePage) {
    const std::size_t Mapped = (Size + HugePage - 1) / HugePage * HugePage;
    void* const Bytes = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Bytes != MAP_FAILED) {
      ::madvise(Bytes, Mapped, MADV_HUGEPAGE);
      return TFileBuffer(static_cast<char*>(Bytes), TBufferRelease{Mapped});
    }
  }
  return TFileBuffer(new char[Size]);
}

} // namespace

void TBufferRelease::operator()(char* Bytes) const noexcept {
  if (MappedBytes != 0) ::munmap(Bytes, MappedBytes);
  else delete[] Bytes;
}

TFileBytes ReadWholeFile(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit, std::size_t Spare) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer, before
  // its kind could be looked at. Regular files ignore it.
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0) throw EFOpenError(Path, errno);
  const TDescriptor Handle{Fd};

  struct stat Info {};
  if (::fstat(Fd, &Info) != 0) throw EFOpenError(Path, errno);
  if (S_ISDIR(Info.st_mode)) throw EFOpenError(Path, EISDIR);
  const bool Regular = S_ISREG(Info.st_mode);
  if (!Regular && Kinds == TFileKinds::RegularOnly) throw EFOpenError(Path, "Not a regular file");
  if (Regular && static_cast<std::uint64_t>(Info.st_size) > Limit) throw EReadError(Path, TooLarge(Limit));

  // One byte more than announced, so that a file of the size it claims ends
  // on the next read rather than on a grown buffer.
  std::size_t Capacity = Regular ? static_cast<std::size_t>(Info.st_size) + 1 : 65536;
  TFileBytes File{AllocateBuffer(Capacity + Spare), 0};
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

std::string ReadFileText(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit) {
  const TFileBytes File = ReadWholeFile(Path, Kinds, Limit);
  return std::string(File.Buffer.get(), File.Size);
}
