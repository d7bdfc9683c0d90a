#pragma once
// Finding one literal in a large buffer, with ASCII letter case folded or
// not, and counting line breaks: the two scans over every byte of a tree
// that find in files makes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TLiteralScan {
public:
  // Needle: not empty. FoldCase: A-Z and a-z are the same; other bytes,
  // those above 127 too, must match exactly.
  TLiteralScan(std::string_view Needle, bool FoldCase);

  // The offset of the first match at or after From, or npos.
  std::size_t Find(std::string_view Text, std::size_t From) const;
  // Whether Needle matches Text at At (At + size() <= Text.size()).
  bool MatchesAt(std::string_view Text, std::size_t At) const;
  std::size_t size() const { return FNeedle.size(); }

private:
  std::string FNeedle; // lowered where folded
  bool FFoldCase;
  // The two bytes that each candidate is picked by, their place in the
  // needle, and the bit ORed into the text's byte before comparing
  // (0x20 for a letter when folded, else 0).
  unsigned char FFirst, FSecond, FFirstMask, FSecondMask;
  std::size_t FSecondAt;
};

// How many lines start in Text[0, Count): every LF, and every CR not
// followed by LF (a CR as the last byte of Text counts, as nothing follows).
std::size_t CountLineBreaks(const char* Text, std::size_t Count);
