#pragma once
// Reading a whole file into one buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class TFileKinds {
  // Regular files only. Anything else (a FIFO, a device such as /dev/zero, a
  // socket) fails at once with "Not a regular file": for the viewer and the
  // settings, where waiting on a pipe would hang the program before its
  // window appears and a device may never end.
  RegularOnly,
  // Also pipes and devices, read until they end: for the exporter, which
  // may be fed from a pipe.
  AnyReadable,
};

// The most that is read from one file of each use. Larger files fail with
// "Larger than N MiB, the most that is read from one file", before anything
// is read when the size is announced. A settings file is a few kilobytes;
// the largest sources are a few megabytes, and the view needs several times
// a text's size besides.
inline constexpr std::uint64_t SourceSizeLimit = std::uint64_t{256} << 20; // 256 MiB
inline constexpr std::uint64_t SettingsSizeLimit = std::uint64_t{64} << 20; // 64 MiB

// Frees a buffer the way it was made: new[], or a mapping of MappedBytes.
struct TBufferRelease {
  std::size_t MappedBytes = 0;
  void operator()(char* Bytes) const noexcept;
};
using TFileBuffer = std::unique_ptr<char[], TBufferRelease>;

// A buffer of Size bytes (not zeroed) made as a file's is: in huge pages
// when it is large. Throws std::bad_alloc.
TFileBuffer AllocateFileBuffer(std::size_t Size);

struct TFileBytes {
  TFileBuffer Buffer; // Size bytes of the file, then at least the Spare asked for
  std::size_t Size = 0;
};

// The whole file at Path, with Spare bytes to spare after it (not zeroed).
// Throws EFOpenError when it cannot be opened (missing, no access, a folder,
// a kind that Kinds excludes) and EReadError when reading fails part way or
// the file holds more than Limit bytes. Opening never waits for a pipe's
// writer; with AnyReadable the reads do. Threads: how many threads may read
// parts of a large regular file at once.
TFileBytes ReadWholeFile(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit, std::size_t Spare = 0,
                         unsigned Threads = 1);

// Files read one after another in pieces of whole lines, through one
// buffer that each file reuses: for a thread that reads many files in turn
// and looks at each line once.
class TLineChunks {
public:
  // Bytes read at a time; a line longer than this makes the buffer grow.
  static constexpr std::size_t ChunkBytes = std::size_t{256} << 10;

  TLineChunks() = default;
  ~TLineChunks();
  TLineChunks(const TLineChunks&) = delete;
  TLineChunks& operator=(const TLineChunks&) = delete;

  // Opens Path, with the checks and errors of ReadWholeFile, closing the
  // file opened before.
  void Open(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit);
  // The next piece of the open file, valid until the next call: whole
  // lines with their breaks (CR LF never split), but the last piece,
  // which ends where the file does. Empty at the end. Throws EReadError.
  std::string_view Next();
  void Close();

private:
  std::unique_ptr<char[]> FBuffer;
  std::size_t FCapacity = 0;
  std::size_t FFilled = 0; // bytes in the buffer
  std::size_t FTaken = 0;  // of those, the ones the last piece gave
  std::string FPath;
  std::uint64_t FLimit = 0;
  std::uint64_t FRead = 0;
  int FFd = -1;
  bool FRegular = false;
  bool FEnded = false;
};

// The file as a string; same rules and errors.
std::string ReadFileText(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit);
