#pragma once
// Whether this build runs under AddressSanitizer, whose shadow memory
// reserves terabytes of address space: huge-page slabs and limits on the
// address space (RLIMIT_AS) do not mix with it.

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool BuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool BuiltWithAddressSanitizer = true;
#else
inline constexpr bool BuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool BuiltWithAddressSanitizer = false;
#endif
