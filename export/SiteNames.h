#pragma once
// The names a source of the site declares, each with the anchor its page
// gives it.

#include <cstdint>
#include <string>

struct TSiteName {
  std::string Name;
  std::string Kind;
  std::uint32_t Line;
  std::string Anchor;
};
