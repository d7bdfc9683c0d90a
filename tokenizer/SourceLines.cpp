#include "tokenizer/SourceLines.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EFOpenError::EFOpenError(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot open file \"" + FileName + "\". " + Reason, FileName, Reason) {}

EReadError::EReadError(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot read file \"" + FileName + "\". " + Reason, FileName, Reason) {}

namespace {

// Closes the descriptor however the read ends.
struct TFileHandle {
  int Fd;
  ~TFileHandle() { ::close(Fd); }
};

struct TFileBytes {
  std::unique_ptr<char[]> Buffer; // Size bytes of the file, then at least Spare more
  std::size_t Size = 0;
};

// The whole file in one buffer with Spare bytes to spare after it. Regular
// files take one read of their announced size (and one more to see the end);
// pipes and devices are read until they end, growing the buffer as needed.
TFileBytes ReadFile(const std::string& Path, std::size_t Spare) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw EFOpenError(Path, std::strerror(errno));
  TFileHandle Handle{Fd};

  struct stat Info {};
  if (::fstat(Fd, &Info) != 0) throw EFOpenError(Path, std::strerror(errno));
  if (S_ISDIR(Info.st_mode)) throw EFOpenError(Path, std::strerror(EISDIR));

  // One byte more than announced, so that a file of the size it claims ends
  // on the next read rather than on a grown buffer.
  std::size_t Capacity = S_ISREG(Info.st_mode) ? static_cast<std::size_t>(Info.st_size) + 1 : 65536;
  TFileBytes File{std::make_unique_for_overwrite<char[]>(Capacity + Spare), 0};
  for (;;) {
    if (File.Size == Capacity) {
      const std::size_t Grown = Capacity * 2;
      auto Larger = std::make_unique_for_overwrite<char[]>(Grown + Spare);
      std::memcpy(Larger.get(), File.Buffer.get(), File.Size);
      File.Buffer = std::move(Larger);
      Capacity = Grown;
    }
    const ssize_t Got = ::read(Fd, File.Buffer.get() + File.Size, Capacity - File.Size);
    if (Got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(Path, std::strerror(errno));
    }
    if (Got == 0) break;
    File.Size += static_cast<std::size_t>(Got);
  }
  return File;
}

} // namespace

TSourceText LoadSource(const std::string& Path) {
  TFileBytes File = ReadFile(Path, TSourceText::Padding);
  return TSourceText(std::move(File.Buffer), File.Size);
}
