/*
 * Caps a wanted thread count by how many default-size stacks fit in part of the soft address-space
 * limit.
 */
#include "files/ThreadGroup.h"

#include <algorithm>

#include <pthread.h>
#include <sys/resource.h>

unsigned ThreadsThatFit(unsigned Wanted) {
  struct rlimit Limit {};
  if (::getrlimit(RLIMIT_AS, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY) return Wanted;
  std::size_t Stack = 8u << 20;
  pthread_attr_t Defaults;
  if (::pthread_getattr_default_np(&Defaults) == 0) {
    (void)::pthread_attr_getstacksize(&Defaults, &Stack);
    ::pthread_attr_destroy(&Defaults);
  }
  // A 1 GiB limit with 8 MiB stacks gives 256 / 8 = 32; the max keeps the divisor from being zero.
  const auto Fit = static_cast<std::uint64_t>(Limit.rlim_cur) / 4 / std::max<std::size_t>(Stack, 1);
  return static_cast<unsigned>(std::min<std::uint64_t>(Wanted, Fit));
}
