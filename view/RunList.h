#pragma once
// The line view's two largest tables, kept small: its runs, and where each
// line's runs begin. Both are plain C++ and only grow at their end.
//
// A run is a length and a style index, nothing more: it starts where the
// run before it in its line ends, so its offset comes from walking the line
// from its start, which painting does anyway. A run takes a
// byte for its length and half a byte for its style, where a 4-byte offset
// and a style byte took five: on real code (open_bench, 40 MB of fpc
// sources: 6.4 million runs of 6 bytes on average, 23 of them longer than
// 254 bytes) the runs were three fifths of the heap at its peak. The rare long
// run and style index beyond the small field keep an escape there and their
// value in a side table, sorted by run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TRunList {
public:
  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  // Index below size().
  std::uint32_t Length(std::size_t Index) const {
    const std::uint8_t Short = Chunk(Index).Lengths[Index & ChunkMask];
    return Short != LongLength ? Short : Escaped(FLongLengths, Index);
  }
  std::uint32_t Style(std::size_t Index) const {
    const std::uint8_t Pair = Chunk(Index).Styles[(Index & ChunkMask) >> 1];
    const std::uint8_t Short = (Index & 1) ? Pair >> 4 : Pair & 0x0F;
    return Short != WideStyle ? Short : Escaped(FWideStyles, Index);
  }
  // Inline, with the escapes out of line: a fill adds millions of runs
  // (view_bench BM_Fill).
  void push_back(std::uint32_t Length, std::uint32_t Style) {
    const std::size_t At = FSize & ChunkMask;
    if (At == 0 || Length >= LongLength || Style >= WideStyle) [[unlikely]]
      return AddFirstOrEscaped(Length, Style);
    Put(At, static_cast<std::uint8_t>(Length), static_cast<std::uint8_t>(Style));
  }
  // Drops the runs and gives their memory back.
  void clear();
  std::size_t MemoryBytes() const;

private:
  static constexpr unsigned ChunkBits = 12;
  static constexpr std::size_t ChunkSize = std::size_t(1) << ChunkBits;
  static constexpr std::size_t ChunkMask = ChunkSize - 1;
  static constexpr std::uint8_t LongLength = 0xFF;
  static constexpr std::uint8_t WideStyle = 0x0F;
  // Fixed-size chunks: appending never moves or copies the runs already
  // there, and no more than one chunk stands unused.
  struct TChunk {
    std::uint8_t Lengths[ChunkSize];
    std::uint8_t Styles[ChunkSize / 2]; // two a byte, the even run's low
  };
  using TEscapes = std::vector<std::pair<std::uint32_t, std::uint32_t>>; // run, value

  const TChunk& Chunk(std::size_t Index) const { return *FChunks[Index >> ChunkBits]; }
  static std::uint32_t Escaped(const TEscapes& Table, std::size_t Index);
  // Run FSize, at At in the last chunk, with fields that fit.
  void Put(std::size_t At, std::uint8_t Length, std::uint8_t Style) {
    FLast->Lengths[At] = Length;
    // The odd run's half is set after the even one's, so never read unset.
    std::uint8_t& Pair = FLast->Styles[At >> 1];
    Pair = (At & 1) ? static_cast<std::uint8_t>(Pair | (Style << 4)) : Style;
    ++FSize;
  }
  // push_back for a run that starts a chunk or needs an escape.
  void AddFirstOrEscaped(std::uint32_t Length, std::uint32_t Style);

  std::vector<std::unique_ptr<TChunk>> FChunks;
  TChunk* FLast = nullptr; // FChunks' last
  std::size_t FSize = 0;
  TEscapes FLongLengths;
  TEscapes FWideStyles;
};

// The index of each line's first run, for lines added in order with
// non-decreasing indexes. A line takes one byte, its distance from the line
// before, and every 64th line the whole index: a line's start is then a sum
// of at most 63 bytes, where an index of four bytes a line was another
// tenth of the heap (open_bench, 40 MB: 1.2 million lines). A
// distance of 255 or more keeps an escape there and its value in a side
// table.
class TLineRunStarts {
public:
  std::size_t size() const { return FDistances.size(); }
  bool empty() const { return FDistances.empty(); }
  // Line below size().
  std::size_t operator[](std::size_t Line) const;
  // Line + 1's first run, from Start, line Line's (Line + 1 below
  // size()): no sum over the group, for a walk from line to line.
  std::size_t NextStart(std::size_t Line, std::size_t Start) const {
    const std::size_t Next = Line + 1;
    return (Next & GroupMask) == 0 ? FGroupStarts[Next >> GroupBits] : Start + Distance(Next);
  }
  // The last line whose first run is at or before Run: the line that holds
  // Run when its runs are not empty. Needs a line starting at 0.
  std::size_t LineOf(std::size_t Run) const;
  void push_back(std::size_t FirstRun) {
    const std::size_t Line = FDistances.size();
    const std::size_t Distance = FirstRun - FLast;
    FLast = FirstRun;
    if ((Line & GroupMask) == 0 || Distance >= Far) [[unlikely]]
      return AddFar(Line, FirstRun, Distance);
    FDistances.push_back(static_cast<std::uint8_t>(Distance));
  }
  void reserve(std::size_t Lines);
  void shrink_to_fit();
  void clear();
  std::size_t MemoryBytes() const;

private:
  static constexpr unsigned GroupBits = 6;
  static constexpr std::size_t GroupMask = (std::size_t(1) << GroupBits) - 1;
  static constexpr std::uint8_t Far = 0xFF;

  // Line's first run less the line before's; Line not first in its group.
  std::size_t Distance(std::size_t Line) const;
  // Adds a line that starts a group or lies Distance runs from the last.
  void AddFar(std::size_t Line, std::size_t FirstRun, std::size_t Distance);

  std::vector<std::uint32_t> FGroupStarts;
  std::vector<std::uint8_t> FDistances; // 0 at each group's first line
  std::vector<std::pair<std::uint32_t, std::uint32_t>> FFar; // line, distance
  std::size_t FLast = 0;
};
