#include "files/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

char* MapHugePages(std::size_t Size) noexcept {
  // A huge page needs an aligned 2 MiB of the mapping; older kernels place
  // an anonymous mapping on any 4 KiB page, so a page more is asked for and
  // the ends beyond the aligned range are given back.
  void* const Area = ::mmap(nullptr, Size + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Area == MAP_FAILED) return nullptr;
  char* const Start = static_cast<char*>(Area);
  const auto Address = reinterpret_cast<std::uintptr_t>(Start);
  char* const Aligned = Start + (HugePageBytes - Address % HugePageBytes) % HugePageBytes;
  if (Aligned != Start) ::munmap(Start, static_cast<std::size_t>(Aligned - Start));
  char* const End = Start + Size + HugePageBytes;
  if (Aligned + Size != End) ::munmap(Aligned + Size, static_cast<std::size_t>(End - (Aligned + Size)));
  (void)::madvise(Aligned, Size, MADV_HUGEPAGE);
  return Aligned;
}

void UnmapHugePages(char* Bytes, std::size_t Size) noexcept { ::munmap(Bytes, Size); }
