#include "view/RunList.h"

#include <algorithm>

std::uint32_t TRunList::Escaped(const TEscapes& Table, std::size_t Index) {
  const auto Found = std::lower_bound(
      Table.begin(), Table.end(), Index,
      [](const std::pair<std::uint32_t, std::uint32_t>& Entry, std::size_t At) { return Entry.first < At; });
  return Found->second;
}

void TRunList::push_back(std::uint32_t Length, std::uint32_t Style) {
  if ((FSize >> ChunkBits) == FChunks.size()) FChunks.push_back(std::make_unique_for_overwrite<TChunk>());
  TChunk& Last = *FChunks[FSize >> ChunkBits];
  const std::size_t At = FSize & ChunkMask;
  const auto Index = static_cast<std::uint32_t>(FSize);
  if (Length >= LongLength) FLongLengths.push_back({Index, Length});
  Last.Lengths[At] = static_cast<std::uint8_t>(std::min<std::uint32_t>(Length, LongLength));
  if (Style >= WideStyle) FWideStyles.push_back({Index, Style});
  const auto Short = static_cast<std::uint8_t>(std::min<std::uint32_t>(Style, WideStyle));
  std::uint8_t& Pair = Last.Styles[At >> 1];
  // The odd run's half is set after the even one's, so never read unset.
  Pair = (At & 1) ? static_cast<std::uint8_t>((Pair & 0x0F) | (Short << 4)) : Short;
  ++FSize;
}

void TRunList::clear() {
  std::vector<std::unique_ptr<TChunk>>().swap(FChunks);
  TEscapes().swap(FLongLengths);
  TEscapes().swap(FWideStyles);
  FSize = 0;
}

std::size_t TRunList::MemoryBytes() const {
  return FChunks.size() * sizeof(TChunk) + FChunks.capacity() * sizeof(void*) +
         (FLongLengths.capacity() + FWideStyles.capacity()) * sizeof(TEscapes::value_type);
}

std::size_t TLineRunStarts::Distance(std::size_t Line) const {
  const std::uint8_t Short = FDistances[Line];
  if (Short != Far) return Short;
  const auto Found = std::lower_bound(
      FFar.begin(), FFar.end(), Line,
      [](const std::pair<std::uint32_t, std::uint32_t>& Entry, std::size_t At) { return Entry.first < At; });
  return Found->second;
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

void TLineRunStarts::push_back(std::size_t FirstRun) {
  const std::size_t Line = FDistances.size();
  if ((Line & GroupMask) == 0) {
    FGroupStarts.push_back(static_cast<std::uint32_t>(FirstRun));
    FDistances.push_back(0);
  } else {
    const std::size_t Distance = FirstRun - FLast;
    if (Distance >= Far) FFar.push_back({static_cast<std::uint32_t>(Line), static_cast<std::uint32_t>(Distance)});
    FDistances.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(Distance, Far)));
  }
  FLast = FirstRun;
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
  FLast = 0;
}

std::size_t TLineRunStarts::MemoryBytes() const {
  return FGroupStarts.capacity() * sizeof(std::uint32_t) + FDistances.capacity() +
         FFar.capacity() * sizeof(FFar[0]);
}
