// Memory in huge pages: where the mapping starts, what it holds, and that
// nothing of it is left mapped beyond the size asked for.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "files/HugePages.h"

namespace {

// Whether the page at Address is mapped: msync refuses unmapped ranges.
bool Mapped(const char* Address) {
  const auto Page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  void* const Start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(Address) / Page * Page);
  if (::msync(Start, 1, MS_ASYNC) == 0) return true;
  EXPECT_EQ(errno, ENOMEM);
  return false;
}

TEST(HugePages, AlignedZeroedWritableAndGivenBackWhole) {
  for (const std::size_t Pages : {1u, 3u, 8u}) {
    const std::size_t Size = Pages * HugePageBytes;
    char* const Bytes = MapHugePages(Size);
    ASSERT_NE(Bytes, nullptr) << Pages;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Bytes) % HugePageBytes, 0u) << Pages;
    for (std::size_t At = 0; At < Size; At += 4096) {
      ASSERT_EQ(Bytes[At], 0) << Pages << " pages, byte " << At;
      Bytes[At] = 1;
    }
    Bytes[Size - 1] = 1;
    // What was asked for beyond the aligned range is not kept.
    EXPECT_FALSE(Mapped(Bytes + Size)) << Pages;
    UnmapHugePages(Bytes, Size);
    EXPECT_FALSE(Mapped(Bytes)) << Pages;
    EXPECT_FALSE(Mapped(Bytes + Size - 1)) << Pages;
  }
}

} // namespace
