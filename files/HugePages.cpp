#include "files/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

char* MapAlignedAnonymous(std::size_t Size, int Prot, int Flags) noexcept {
  // A huge page needs an aligned 2 MiB of the mapping; older kernels place
  // an anonymous mapping on any 4 KiB page, so a page more is asked for and
  // the ends beyond the aligned range are given back.
  void* const Area = ::mmap(nullptr, Size + HugePageBytes, Prot, Flags | MAP_ANONYMOUS, -1, 0);
  if (Area == MAP_FAILED) return nullptr;
  char* const Start = static_cast<char*>(Area);
  const auto Address = reinterpret_cast<std::uintptr_t>(Start);
  char* const Aligned = Start + (HugePageBytes - Address % HugePageBytes) % HugePageBytes;
  if (Aligned != Start) ::munmap(Start, static_cast<std::size_t>(Aligned - Start));
  char* const End = Start + Size + HugePageBytes;
  if (Aligned + Size != End) ::munmap(Aligned + Size, static_cast<std::size_t>(End - (Aligned + Size)));
  return Aligned;
}

char* MapHugePages(std::size_t Size) noexcept {
  char* const Bytes = MapAlignedAnonymous(Size, PROT_READ | PROT_WRITE, MAP_PRIVATE);
  if (Bytes != nullptr) (void)::madvise(Bytes, Size, MADV_HUGEPAGE);
  return Bytes;
}

void UnmapHugePages(char* Bytes, std::size_t Size) noexcept { ::munmap(Bytes, Size); }
