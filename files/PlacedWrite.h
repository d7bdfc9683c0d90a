#pragma once
// Writing one regular file from several threads at once: each thread copies
// its part straight into the file's pages at the part's offset, through one
// shared mapping of the file. write() and pwrite() hold the file's lock
// while they copy, so threads writing one file through them take turns.
//
// The blocks are allocated (fallocate) before any byte of them is touched,
// so no page can fault later for lack of space: a shared mapping raises
// SIGBUS where write() would have returned ENOSPC.
//
// Calls return 0 or the errno of their failure.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

class TPlacedFile {
public:
  // The most bytes a file written this way may hold (its mapping's size).
  static constexpr std::uint64_t Capacity = std::uint64_t{1} << 40;

  // The route over Fd, or null where it cannot be taken: Fd must be a
  // regular file open for reading and writing (a mapping needs both), not
  // in append mode, on a file system where the copies measured faster than
  // write() (ext4), on a system that gives huge pages to a mapping that asks
  // for them. Position is where write() on Fd would write next
  // (FilePosition).
  // Null leaves the file as it was. Fd stays the caller's and must outlive
  // the result; nothing else may write the file meanwhile.
  static std::unique_ptr<TPlacedFile> Open(int Fd, std::uint64_t Position);
  ~TPlacedFile();
  TPlacedFile(const TPlacedFile&) = delete;
  TPlacedFile& operator=(const TPlacedFile&) = delete;

  // Allocates the file's blocks up to End at least, growing it: ENOSPC,
  // EFBIG (beyond Capacity too). From one thread, not alongside Finish.
  int Allocate(std::uint64_t End);
  // Copies Parts one after the other to the file from Offset, all of it
  // below an End that Allocate took; from any thread, each to its own range.
  int Copy(std::uint64_t Offset, std::span<const std::string_view> Parts);
  // Cuts the file to Size bytes, after every Copy has returned, and puts its
  // position there, so that write() goes on after the placed bytes.
  int Finish(std::uint64_t Size);

private:
  TPlacedFile(int Fd, char* Map) : FFd(Fd), FMap(Map) {}

  int FFd;
  char* FMap;                 // Capacity bytes, the file from offset 0
  std::uint64_t FAllocated = 0; // the blocks below it are allocated
};

// Where write() on Fd would write next.
int FilePosition(int Fd, std::uint64_t& Position);
