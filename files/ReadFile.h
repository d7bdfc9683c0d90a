#pragma once
// Reading a whole file into one buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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

// The file as a string; same rules and errors.
std::string ReadFileText(const std::string& Path, TFileKinds Kinds, std::uint64_t Limit);
