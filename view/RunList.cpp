/*
 * Does the rarer and slower work of two append-only tables, one of runs and one of where each
 * line's runs begin, whose common appends are inline in the header. A value too large for its
 * small field is marked there and looked up by binary search in a side table, which stays sorted
 * because entries are added in index order. Line starts are rebuilt by adding distances to the
 * start of the line's group, and the search from run to line walks the same sums.
 */
#include "view/RunList.h"

#include <algorithm>

namespace {

// The value a side table of escapes, sorted by key, holds for Key.
std::uint32_t EscapedValue(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Table, std::size_t Key) {
  const auto Found = std::lower_bound(
      Table.begin(), Table.end(), Key,
      [](const std::pair<std::uint32_t, std::uint32_t>& Entry, std::size_t At) { return Entry.first < At; });
  // Not checked against the end: Key must have an entry, as it does when its field holds the
  // escape.
  return Found->second;
}

} // namespace

std::uint32_t TRunList::Escaped(const TEscapes& Table, std::size_t Index) { return EscapedValue(Table, Index); }

void TRunList::AddFirstOrEscaped(std::uint32_t Length, std::uint32_t Style) {
  const std::size_t At = FSize & ChunkMask;
  if (At == 0) FLast = FChunks.emplace_back(std::make_unique_for_overwrite<TChunk>()).get();
  const auto Index = static_cast<std::uint32_t>(FSize);
  // The escape value itself needs an entry too, since a field of 255 means "look it up". Length
  // 300 is stored as 255 with 300 in the table.
  if (Length >= LongLength) FLongLengths.push_back({Index, Length});
  if (Style >= WideStyle) FWideStyles.push_back({Index, Style});
  Put(At, static_cast<std::uint8_t>(std::min<std::uint32_t>(Length, LongLength)),
      static_cast<std::uint8_t>(std::min<std::uint32_t>(Style, WideStyle)));
}

void TRunList::clear() {
  // Swapping with an empty vector frees the memory, which clear() on the vector would keep.
  std::vector<std::unique_ptr<TChunk>>().swap(FChunks);
  FLast = nullptr;
  TEscapes().swap(FLongLengths);
  TEscapes().swap(FWideStyles);
  FSize = 0;
}

std::size_t TRunList::MemoryBytes() const {
  return FChunks.size() * sizeof(TChunk) + FChunks.capacity() * sizeof(void*) +
         (FLongLengths.capacity() + FWideStyles.capacity()) * sizeof(TEscapes::value_type);
}

// For the first line of a group this gives the stored 0, not the true distance, so callers take
// that line from FGroupStarts.
std::size_t TLineRunStarts::Distance(std::size_t Line) const {
  const std::uint8_t Short = FDistances[Line];
  return Short != Far ? Short : EscapedValue(FFar, Line);
}

std::size_t TLineRunStarts::operator[](std::size_t Line) const {
  std::size_t Start = FGroupStarts[Line >> GroupBits];
  for (std::size_t At = (Line & ~GroupMask) + 1; At <= Line; ++At) Start += Distance(At);
  return Start;
}

std::size_t TLineRunStarts::LineOf(std::size_t Run) const {
  // The last group that starts at or before Run, then its last such line.
  const auto Group = static_cast<std::size_t>(
      std::upper_bound(FGroupStarts.begin(), FGroupStarts.end(), Run) - FGroupStarts.begin() - 1);
  std::size_t Line = Group << GroupBits;
  const std::size_t End = std::min(size(), Line + GroupMask + 1);
  std::size_t Start = FGroupStarts[Group];
  for (std::size_t Next = Line + 1; Next < End; ++Next) {
    Start += Distance(Next);
    if (Start > Run) break;
    Line = Next;
  }
  return Line;
}

void TLineRunStarts::AddFar(std::size_t Line, std::size_t FirstRun, std::size_t Distance) {
  // Tested first: a group's first line keeps its whole index and needs no side entry, however far
  // it lies from the line before.
  if ((Line & GroupMask) == 0) {
    FGroupStarts.push_back(static_cast<std::uint32_t>(FirstRun));
    FDistances.push_back(0);
    return;
  }
  FFar.push_back({static_cast<std::uint32_t>(Line), static_cast<std::uint32_t>(Distance)});
  FDistances.push_back(Far);
}

void TLineRunStarts::reserve(std::size_t Lines) {
  FDistances.reserve(Lines);
  FGroupStarts.reserve((Lines >> GroupBits) + 1);
}

void TLineRunStarts::shrink_to_fit() {
  FDistances.shrink_to_fit();
  FGroupStarts.shrink_to_fit();
  FFar.shrink_to_fit();
}

void TLineRunStarts::clear() {
  std::vector<std::uint32_t>().swap(FGroupStarts);
  std::vector<std::uint8_t>().swap(FDistances);
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(FFar);
  // The next line added is then measured from 0 again.
  FLast = 0;
}

std::size_t TLineRunStarts::MemoryBytes() const {
  return FGroupStarts.capacity() * sizeof(std::uint32_t) + FDistances.capacity() +
         FFar.capacity() * sizeof(FFar[0]);
}
