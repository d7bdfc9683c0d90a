#pragma once
// What the fuzz targets share: a failed invariant stops the run at once, with
// a line saying which, so that libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(Condition)                                                                  \
  do {                                                                                         \
    if (!(Condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #Condition);  \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)
