#pragma once
// The class names of an HTML page, its fragment and its style sheet: one
// per style, the page's border table and the line-number gutter (a link's
// class is the link's own, export/HtmlExport.h). The standard names write every page as it always was;
// a prefix P makes each "P-name", so that the blocks of two style sheets
// can share one page without either's rules reaching into the other's; a
// writer of pages of its own may set any name it likes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "styles/TokenStyles.h"

class THtmlClassNames {
public:
  // What carries a class, beyond the styles (indices 0..StyleCount-1).
  enum TPart : std::size_t { Border = StyleCount, Gutter, PartCount };

  // The standard names: the styles' own (styles/StyleInfo.h), "border" and
  // "gutter".
  THtmlClassNames();
  // The standard names, each after Prefix and a hyphen; Prefix must be
  // IsClassPrefix.
  static THtmlClassNames Prefixed(std::string_view Prefix);

  // Index: a TStyleIndex or a TPart.
  std::string_view Name(std::size_t Index) const { return FNames[Index]; }
  // Name must be a CSS identifier; nothing checks it here.
  void Set(std::size_t Index, std::string_view Name) { FNames[Index] = Name; }

  bool operator==(const THtmlClassNames&) const = default;

private:
  std::array<std::string, PartCount> FNames;
};

// Whether Prefix followed by "-comment" is a CSS identifier a browser
// takes as a class name without escapes: ASCII letters, digits, "-" and
// "_", starting with no digit and no "-" before a digit.
bool IsClassPrefix(std::string_view Prefix);
