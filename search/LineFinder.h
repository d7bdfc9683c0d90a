#pragma once
// The lines of a text that hold a query: a literal, or a regular
// expression, with letter case matched or folded and whole words or not.
// Plain C++, no Qt; one finder serves many threads at once.
//
// Lines end at CR LF, LF or CR alone and are numbered from 1, as the
// viewer numbers them. Letter case folds for A-Z only, as a file's
// encoding is not known before it is read. A whole word has no identifier
// character (a letter, digit or "_") beside the query's word edges: a query
// that begins or ends with a symbol has no edge there.
//
// Regular expressions are ECMAScript (std::regex), matched within one line.
// std::regex runs at a few megabytes a second, too slow for a tree of
// hundreds, so a literal that every match must contain is taken from the
// expression when it has one ("TComp.*Create" needs "Create", the longest) and scanned
// for like a literal query; the expression then runs only on the lines
// that hold it. Lines longer than RegexLineLimit are not given to it (its
// matcher recurses per character and would run out of stack), and the file
// says so in its note. A repetition of something that repeats itself
// ("(a+)*", "(\w*\s?)+") is refused: std::regex backtracks, and such an
// expression can take exponential time on one line.

#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/LiteralScan.h"

struct TFindQuery {
  std::string Text;
  bool MatchCase = false;
  bool WholeWords = false;
  bool Regex = false;
};

// A query that cannot be searched for: empty, a line break in a literal,
// a regular expression that does not compile. what() says why.
class EQueryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TMatchSpan {
  std::uint32_t Begin = 0; // in bytes from the start of TLineMatch::Text
  std::uint32_t End = 0;
  friend bool operator==(const TMatchSpan&, const TMatchSpan&) = default;
};

struct TLineMatch {
  std::uint32_t Line = 0;        // from 1
  std::uint32_t TextStart = 0;   // where Text begins in the line, in bytes
  std::string Text;              // the line, or the part of a long one around its first match
  std::vector<TMatchSpan> Spans; // the matches in Text, in order, not overlapping
};

inline constexpr std::size_t RegexLineLimit = 8 * 1024;
// The most of a line that a match keeps: a minified line of megabytes is
// cut to the part around its first match.
inline constexpr std::size_t ShownLineLimit = 2000;

class TLineFinder {
public:
  // Throws EQueryError.
  explicit TLineFinder(const TFindQuery& Query);

  // Appends the lines of Text that match, in order; Text's first line is
  // numbered FirstLine. Note: set when some of Text could not be searched
  // (a line too long for a regular expression).
  void FindLines(std::string_view Text, std::vector<TLineMatch>& Found, std::string& Note,
                 std::size_t FirstLine = 1) const;

  // The literal that the scan looks for, empty when every line is given to
  // the regular expression.
  const std::string& Prefilter() const { return FPrefilter; }

private:
  // The matches within one line (Begin, End in the line).
  void MatchLine(std::string_view Line, std::vector<TMatchSpan>& Spans) const;
  bool IsWordMatch(std::string_view Line, std::size_t Begin, std::size_t End) const;

  TFindQuery FQuery;
  std::string FPrefilter;
  std::optional<TLiteralScan> FScan;
  std::optional<std::regex> FRegex;
  bool FWordStart = false, FWordEnd = false;
};

// Whether Pattern repeats (*, + or {n,}) a group that holds a repetition.
bool HasNestedRepetition(std::string_view Pattern);

// The longest run of plain characters that every match of the ECMAScript
// Pattern contains, or empty when none can be found safely (alternation at
// the top, only classes and groups).
std::string RequiredLiteral(std::string_view Pattern);
