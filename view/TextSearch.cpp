#include "view/TextSearch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tokenizer/Bytes16.h"
#include "tokenizer/Tokenizer.h"

namespace {

using TFoldTable = std::array<unsigned char, 256>;

constexpr TFoldTable MakeFold(bool Cp1252) {
  TFoldTable Fold{};
  for (int C = 0; C < 256; ++C) Fold[C] = static_cast<unsigned char>(C);
  for (int C = 'A'; C <= 'Z'; ++C) Fold[C] = static_cast<unsigned char>(C + 0x20);
  if (Cp1252) {
    for (int C = 0xC0; C <= 0xDE; ++C)
      if (C != 0xD7) Fold[C] = static_cast<unsigned char>(C + 0x20);
    Fold[0x8A] = 0x9A; // Š š
    Fold[0x8C] = 0x9C; // Œ œ
    Fold[0x8E] = 0x9E; // Ž ž
    Fold[0x9F] = 0xFF; // Ÿ ÿ
  }
  return Fold;
}
constexpr TFoldTable SameCase = [] {
  TFoldTable Table{};
  for (int C = 0; C < 256; ++C) Table[C] = static_cast<unsigned char>(C);
  return Table;
}();
constexpr TFoldTable FoldUtf8 = MakeFold(false);
constexpr TFoldTable FoldCp1252 = MakeFold(true);

// The next position at or after P whose byte is one of Targets (one to
// three bytes, repeated to fill three slots), or End. The scan for a
// query's first byte; bench/view_bench BM_CountMatches measures it.
const unsigned char* FindFirstByte(const unsigned char* P, const unsigned char* End,
                                   const std::array<unsigned char, 3>& Targets) {
  const TBytes16 A = Splat16(static_cast<char>(Targets[0]));
  const TBytes16 B = Splat16(static_cast<char>(Targets[1]));
  const TBytes16 C = Splat16(static_cast<char>(Targets[2]));
  while (End - P >= 16) {
    const TBytes16 V = Load16(P);
    if (const unsigned Found = Mask(Equal(V, A) | Equal(V, B) | Equal(V, C)); Found != 0) return P + LowestBit(Found);
    P += 16;
  }
  for (; P < End; ++P)
    if (*P == Targets[0] || *P == Targets[1] || *P == Targets[2]) return P;
  return End;
}

} // namespace

std::vector<std::uint32_t> FindAll(std::string_view Text, const std::vector<std::uint32_t>& LineStarts,
                                   const TSearchQuery& Query) {
  std::vector<std::uint32_t> Matches;
  const std::size_t N = Query.Bytes.size();
  if (N == 0 || N > Text.size()) return Matches;
  // No line holds a break, though the bytes between lines may.
  if (Query.Bytes.find_first_of("\r\n") != std::string::npos) return Matches;
  const TFoldTable& Fold = Query.MatchCase ? SameCase : Query.Utf8 ? FoldUtf8 : FoldCp1252;
  std::string Folded(Query.Bytes);
  for (char& C : Folded) C = static_cast<char>(Fold[static_cast<unsigned char>(C)]);

  // The bytes that fold to the query's first one: one or two.
  std::array<unsigned char, 3> Firsts{};
  Firsts.fill(static_cast<unsigned char>(Folded[0]));
  std::size_t Count = 0;
  for (int C = 0; C < 256 && Count < 3; ++C)
    if (Fold[C] == static_cast<unsigned char>(Folded[0])) Firsts[Count++] = static_cast<unsigned char>(C);

  const auto* Base = reinterpret_cast<const unsigned char*>(Text.data());
  const auto* End = Base + Text.size();
  const auto* Last = End - N; // the last place a match can start
  const auto* Pattern = reinterpret_cast<const unsigned char*>(Folded.data());
  // A query that begins or ends with a symbol has no word edge there.
  const bool WordStart = IsIdentifierChar(static_cast<unsigned char>(Folded.front()));
  const bool WordEnd = IsIdentifierChar(static_cast<unsigned char>(Folded.back()));
  std::size_t Line = 0; // line of the candidate
  const auto LineEnd = [&](std::size_t Index) {
    return Index + 1 < LineStarts.size() ? LineStarts[Index + 1] : Text.size();
  };
  for (const unsigned char* P = Base; P <= Last;) {
    P = FindFirstByte(P, Last + 1, Firsts);
    if (P > Last) break;
    const auto At = static_cast<std::size_t>(P - Base);
    while (LineEnd(Line) <= At) ++Line;
    const std::size_t Begin = LineStarts.empty() ? 0 : LineStarts[Line];
    const std::size_t Stop = LineEnd(Line);
    bool Found = At + N <= Stop;
    for (std::size_t I = 1; Found && I < N; ++I) Found = Fold[P[I]] == Pattern[I];
    if (Found && Query.WholeWords)
      Found = (!WordStart || At == Begin || !IsIdentifierChar(P[-1])) &&
              (!WordEnd || At + N == Stop || !IsIdentifierChar(P[N]));
    if (Found) {
      Matches.push_back(static_cast<std::uint32_t>(At));
      P += N;
    } else {
      ++P;
    }
  }
  return Matches;
}
