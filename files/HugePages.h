#pragma once
// Anonymous memory for large buffers: backed by 2 MiB pages where the kernel
// has them, so that filling costs a fault per 2 MiB instead of one per
// 4 KiB page.

#include <cstddef>

inline constexpr std::size_t HugePageBytes = std::size_t{2} << 20;

// Size bytes (a multiple of HugePageBytes), starting on a multiple of
// HugePageBytes and zeroed, or null when the system maps no more. Given
// back with UnmapHugePages(Bytes, Size).
char* MapHugePages(std::size_t Size) noexcept;
void UnmapHugePages(char* Bytes, std::size_t Size) noexcept;

// An anonymous mapping of Size bytes with mmap's Prot and Flags, starting on
// a multiple of HugePageBytes, without huge-page advice; null when the
// system maps no more. For a caller that maps something else over it.
char* MapAlignedAnonymous(std::size_t Size, int Prot, int Flags) noexcept;
