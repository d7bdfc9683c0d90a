#include "search/NameMatch.h"

#include <algorithm>
#include <limits>

namespace {

constexpr char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }
constexpr bool IsUpper(char C) { return C >= 'A' && C <= 'Z'; }
constexpr bool IsLowerOrDigit(char C) { return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'); }
constexpr bool IsSeparator(char C) { return C == '/' || C == '_' || C == '-' || C == '.' || C == ' '; }

constexpr int NameBonus = 1000;   // the whole query within the file's own name
constexpr int StartBonus = 12;    // the name's first letter
constexpr int WordBonus = 9;      // after a separator, or a capital after a small letter
constexpr int RunBonus = 6;       // right after the previous letter of the query
constexpr int CaseBonus = 1;      // the letter case as typed
constexpr int GapPenalty = 1;     // per letter passed by between two of the query's
constexpr int MaxGapPenalty = 8;
constexpr int Never = std::numeric_limits<int>::min() / 2;

int Bonus(std::string_view Text, std::size_t At) {
  if (At == 0) return StartBonus;
  const char Before = Text[At - 1];
  if (IsSeparator(Before)) return WordBonus;
  if (IsUpper(Text[At]) && IsLowerOrDigit(Before)) return WordBonus;
  return 0;
}

// The best alignment of Query in Text by dynamic programming over (letter
// of the query, place in the text); Places, when given, gets where each
// letter went. Never when Query is not in Text.
int Align(std::string_view Query, std::string_view Text, std::vector<std::size_t>* Places) {
  const std::size_t M = Query.size(), N = Text.size();
  if (M > N) return Never;
  // Score[i][j]: the best for Query[0..i] with Query[i] at Text[j].
  std::vector<int> Score(M * N, Never);
  std::vector<std::size_t> From(M * N, 0);
  for (std::size_t I = 0; I < M; ++I) {
    int BestBefore = Never;  // the best Score[i-1][k] less its gap penalty, for k < j - 1
    std::size_t BestAt = 0;
    for (std::size_t J = I; J < N; ++J) {
      if (I > 0 && J >= 2) {
        // Row i-1 at J-2 joins the candidates that leave a gap before J.
        const int Prev = Score[(I - 1) * N + J - 2];
        if (Prev != Never) {
          // The penalty grows with the gap: compare as if the gap began now.
          if (Prev >= BestBefore) {
            BestBefore = Prev;
            BestAt = J - 2;
          }
        }
      }
      if (Lower(Text[J]) != Lower(Query[I])) continue;
      const int Own = Bonus(Text, J) + (Text[J] == Query[I] ? CaseBonus : 0);
      if (I == 0) {
        Score[J] = Own - std::min<int>(static_cast<int>(J), MaxGapPenalty) / 2;
        continue;
      }
      int Best = Never;
      std::size_t Chosen = 0;
      if (const int Run = Score[(I - 1) * N + J - 1]; Run != Never) {
        Best = Run + Own + RunBonus;
        Chosen = J - 1;
      }
      if (BestBefore != Never) {
        const int Gap = std::min<int>(static_cast<int>(J - BestAt - 1), MaxGapPenalty) * GapPenalty;
        if (BestBefore + Own - Gap > Best) {
          Best = BestBefore + Own - Gap;
          Chosen = BestAt;
        }
      }
      Score[I * N + J] = Best;
      From[I * N + J] = Chosen;
    }
  }
  int Best = Never;
  std::size_t End = 0;
  for (std::size_t J = M - 1; J < N; ++J)
    if (Score[(M - 1) * N + J] > Best) {
      Best = Score[(M - 1) * N + J];
      End = J;
    }
  if (Best != Never && Places) {
    Places->assign(M, 0);
    for (std::size_t I = M; I-- > 0;) {
      (*Places)[I] = End;
      End = From[I * N + End];
    }
  }
  return Best;
}

bool IsSubsequence(std::string_view Query, std::string_view Text) {
  std::size_t I = 0;
  for (std::size_t J = 0; I < Query.size() && J < Text.size(); ++J)
    if (Lower(Text[J]) == Lower(Query[I])) ++I;
  return I == Query.size();
}

int Match(std::string_view Query, std::string_view Path, std::vector<std::size_t>* Places) {
  if (Query.empty()) return 0;
  if (!IsSubsequence(Query, Path)) return Never;
  const std::size_t NameAt = Path.rfind('/') + 1; // 0 without a "/"
  const std::string_view Name = Path.substr(NameAt);
  if (IsSubsequence(Query, Name)) {
    const int Score = Align(Query, Name, Places);
    if (Places)
      for (std::size_t& Place : *Places) Place += NameAt;
    return NameBonus + Score;
  }
  return Align(Query, Path, Places);
}

} // namespace

std::optional<int> NameMatchScore(std::string_view Query, std::string_view Path) {
  const int Score = Match(Query, Path, nullptr);
  if (Score == Never) return std::nullopt;
  return Score;
}

std::vector<std::size_t> NameMatchPlaces(std::string_view Query, std::string_view Path) {
  std::vector<std::size_t> Places;
  if (Match(Query, Path, &Places) == Never) Places.clear();
  return Places;
}

std::vector<std::size_t> RankNames(std::string_view Query, const std::vector<std::string>& Paths,
                                   std::size_t Limit) {
  struct TRanked {
    int Score;
    std::size_t Index;
  };
  std::vector<TRanked> Ranked;
  for (std::size_t I = 0; I < Paths.size(); ++I)
    if (const int Score = Match(Query, Paths[I], nullptr); Score != Never) Ranked.push_back({Score, I});
  const auto Better = [&](const TRanked& A, const TRanked& B) {
    if (A.Score != B.Score) return A.Score > B.Score;
    if (Paths[A.Index].size() != Paths[B.Index].size()) return Paths[A.Index].size() < Paths[B.Index].size();
    return A.Index < B.Index;
  };
  const std::size_t Kept = std::min(Limit, Ranked.size());
  std::partial_sort(Ranked.begin(), Ranked.begin() + static_cast<std::ptrdiff_t>(Kept), Ranked.end(), Better);
  std::vector<std::size_t> Indices;
  Indices.reserve(Kept);
  for (std::size_t I = 0; I < Kept; ++I) Indices.push_back(Ranked[I].Index);
  return Indices;
}
