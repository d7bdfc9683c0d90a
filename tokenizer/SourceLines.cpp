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

// Position of the next C at or after From, or Size when there is none.
std::size_t FindByte(const char* Text, std::size_t Size, std::size_t From, char C) {
  if (From >= Size) return Size;
  const void* Found = std::memchr(Text + From, C, Size - From);
  return Found ? static_cast<std::size_t>(static_cast<const char*>(Found) - Text) : Size;
}

// Closes the descriptor however the read ends.
struct TFileHandle {
  int Fd;
  ~TFileHandle() { ::close(Fd); }
};

} // namespace

TStrings SplitLines(std::string_view Text) {
  TStrings Lines;
  const char* Data = Text.data();
  const std::size_t Size = Text.size();
  // Both searches only ever move forward, so each byte is looked at by at
  // most one memchr for LF and one for CR.
  std::size_t NextLf = FindByte(Data, Size, 0, '\n');
  std::size_t NextCr = FindByte(Data, Size, 0, '\r');
  std::size_t Pos = 0;
  while (Pos < Size) {
    if (NextLf < Pos) NextLf = FindByte(Data, Size, Pos, '\n');
    if (NextCr < Pos) NextCr = FindByte(Data, Size, Pos, '\r');
    const std::size_t Break = NextLf < NextCr ? NextLf : NextCr;
    Lines.emplace_back(Data + Pos, Break - Pos);
    if (Break == Size) break;
    Pos = Break + 1;
    if (Data[Break] == '\r' && Pos < Size && Data[Pos] == '\n') ++Pos;
  }
  return Lines;
}

TStrings LoadLines(const std::string& Path) {
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) throw EFOpenError(Path, std::strerror(errno));
  TFileHandle Handle{Fd};

  struct stat Info {};
  if (::fstat(Fd, &Info) != 0) throw EFOpenError(Path, std::strerror(errno));
  if (S_ISDIR(Info.st_mode)) throw EFOpenError(Path, std::strerror(EISDIR));

  // Regular files announce their size; pipes and devices are read until
  // they end, growing the buffer as needed.
  std::size_t Capacity = S_ISREG(Info.st_mode) ? static_cast<std::size_t>(Info.st_size) + 1 : 65536;
  std::unique_ptr<char[]> Buffer(new char[Capacity]);
  std::size_t Size = 0;
  for (;;) {
    if (Size == Capacity) {
      const std::size_t Grown = Capacity * 2;
      std::unique_ptr<char[]> Larger(new char[Grown]);
      std::memcpy(Larger.get(), Buffer.get(), Size);
      Buffer = std::move(Larger);
      Capacity = Grown;
    }
    const ssize_t Got = ::read(Fd, Buffer.get() + Size, Capacity - Size);
    if (Got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(Path, std::strerror(errno));
    }
    if (Got == 0) break;
    Size += static_cast<std::size_t>(Got);
  }
  return SplitLines(std::string_view(Buffer.get(), Size));
}
