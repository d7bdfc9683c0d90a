#pragma once
// The one version of every part of Tintwell, set by the build from the
// project's version.

#ifndef TW_VERSION
#error "TW_VERSION is set by the build"
#endif

inline constexpr const char* TintwellVersion = TW_VERSION;
