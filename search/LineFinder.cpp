#include "search/LineFinder.h"

#include <algorithm>
#include <cstring>

#include "tokenizer/Tokenizer.h"

namespace {

bool IsBreak(char C) { return C == '\n' || C == '\r'; }

std::size_t LineStartBefore(std::string_view Text, std::size_t At) {
  while (At > 0 && !IsBreak(Text[At - 1])) --At;
  return At;
}

std::size_t LineEndFrom(std::string_view Text, std::size_t At) {
  while (At < Text.size() && !IsBreak(Text[At])) ++At;
  return At;
}

// Past the break that ends a line at End (CR LF is one break).
std::size_t NextLineStart(std::string_view Text, std::size_t End) {
  if (End < Text.size() && Text[End] == '\r') ++End;
  if (End < Text.size() && Text[End] == '\n') ++End;
  return End;
}

// Line as a match keeps it: whole, or cut to the part around its first
// match when it is very long.
TLineMatch Shown(std::uint32_t Number, std::string_view Line, std::vector<TMatchSpan>& Spans) {
  TLineMatch Match;
  Match.Line = Number;
  if (Line.size() <= ShownLineLimit) {
    Match.Text.assign(Line);
    Match.Spans = std::move(Spans);
    return Match;
  }
  const std::size_t Before = 200;
  const std::size_t Start = Spans.front().Begin > Before ? Spans.front().Begin - Before : 0;
  // At least to the end of the first match, however long the query.
  const std::size_t Stop = std::min(Line.size(), std::max<std::size_t>(Start + ShownLineLimit, Spans.front().End));
  Match.TextStart = static_cast<std::uint32_t>(Start);
  Match.Text.assign(Line.substr(Start, Stop - Start));
  // The matches wholly in the part kept.
  for (const TMatchSpan& Span : Spans) {
    if (Span.End > Stop) break;
    Match.Spans.push_back({static_cast<std::uint32_t>(Span.Begin - Start), static_cast<std::uint32_t>(Span.End - Start)});
  }
  return Match;
}

// Where the class "[...]" that begins at Pattern[Open] ends: at its "]"
// (a "]" first in it, or after "^", is one of its characters).
std::size_t ClassEnd(std::string_view Pattern, std::size_t Open) {
  std::size_t At = Open + 1;
  if (At < Pattern.size() && Pattern[At] == '^') ++At;
  if (At < Pattern.size() && Pattern[At] == ']') ++At;
  for (; At < Pattern.size() && Pattern[At] != ']'; ++At)
    if (Pattern[At] == '\\') ++At;
  return At;
}

} // namespace

bool HasNestedRepetition(std::string_view Pattern) {
  std::vector<bool> Repeats{false}; // per open group: whether it holds a repetition
  const auto Unbounded = [&](std::size_t At) { // at a quantifier that may repeat without end
    if (At >= Pattern.size()) return false;
    if (Pattern[At] == '*' || Pattern[At] == '+') return true;
    if (Pattern[At] != '{') return false;
    const std::size_t Close = Pattern.find('}', At);
    return Close != std::string_view::npos && Pattern[Close - 1] == ',';
  };
  for (std::size_t I = 0; I < Pattern.size(); ++I) {
    const char C = Pattern[I];
    if (C == '\\') {
      ++I;
    } else if (C == '[') {
      I = ClassEnd(Pattern, I);
    } else if (C == '(') {
      Repeats.push_back(false);
    } else if (C == ')' && Repeats.size() > 1) {
      const bool Inner = Repeats.back();
      Repeats.pop_back();
      if (Inner && Unbounded(I + 1)) return true;
      // A group that repeats is a repetition inside the group around it.
      Repeats.back() = Repeats.back() || Inner || Unbounded(I + 1);
    } else if (Unbounded(I)) {
      Repeats.back() = true;
    }
  }
  return false;
}

std::string RequiredLiteral(std::string_view Pattern) {
  std::string Best, Run;
  int Depth = 0;
  bool LastLiteral = false; // the run's last character was the atom just read
  const auto EndRun = [&] {
    if (Run.size() > Best.size()) Best = Run;
    Run.clear();
    LastLiteral = false;
  };
  const auto Literal = [&](char C) {
    if (Depth > 0) return;
    Run.push_back(C);
    LastLiteral = true;
  };
  for (std::size_t I = 0; I < Pattern.size(); ++I) {
    const char C = Pattern[I];
    switch (C) {
    case '\\': {
      if (++I == Pattern.size()) return {};
      const char E = Pattern[I];
      if (std::strchr("dDwWsSbBfnrtv0123456789", E)) {
        EndRun();
      } else if (E == 'x' || E == 'u' || E == 'c' || E == 'k') {
        // A character by its code, or a named reference: not read here.
        EndRun();
        I += E == 'x' ? 2 : E == 'u' ? 4 : E == 'c' ? 1 : 0;
      } else {
        Literal(E);
      }
      break;
    }
    case '[': {
      EndRun();
      I = ClassEnd(Pattern, I);
      break;
    }
    case '(': EndRun(); ++Depth; break;
    case ')': EndRun(); --Depth; break;
    case '|':
      if (Depth == 0) return {};
      break;
    case '*':
    case '?':
    case '{':
      // The atom before may be left out: it is not required.
      if (LastLiteral && !Run.empty()) Run.pop_back();
      EndRun();
      if (C == '{')
        while (I < Pattern.size() && Pattern[I] != '}') ++I;
      break;
    case '+': {
      // The x of "x+" is required unless another quantifier follows ("x+*"
      // is "(x+)*"); the run ends either way, as x may repeat.
      bool Optional = false;
      for (; I + 1 < Pattern.size() && std::strchr("+*?{", Pattern[I + 1]); ++I) {
        Optional = Optional || Pattern[I + 1] != '+';
        if (Pattern[I + 1] == '{')
          while (I + 1 < Pattern.size() && Pattern[I + 1] != '}') ++I;
      }
      if (Optional && LastLiteral && !Run.empty()) Run.pop_back();
      EndRun();
      break;
    }
    case '.':
    case '^':
    case '$': EndRun(); break;
    default: Literal(C); break;
    }
  }
  EndRun();
  return Best;
}

TLineFinder::TLineFinder(const TFindQuery& Query) : FQuery(Query) {
  if (Query.Text.empty()) throw EQueryError("Nothing to search for");
  if (Query.Regex) {
    auto Flags = std::regex::ECMAScript | std::regex::optimize;
    if (!Query.MatchCase) Flags |= std::regex::icase;
    if (HasNestedRepetition(Query.Text))
      throw EQueryError("A repetition of a repetition, such as (a+)*, can take longer than any search should; "
                        "write it without the outer one");
    try {
      FRegex.emplace(Query.Text, Flags);
    } catch (const std::regex_error& Error) {
      throw EQueryError("Not a valid regular expression: " + std::string(Error.what()));
    }
    FPrefilter = RequiredLiteral(Query.Text);
    if (FPrefilter.find_first_of("\r\n") != std::string::npos) FPrefilter.clear();
  } else {
    if (Query.Text.find_first_of("\r\n") != std::string::npos)
      throw EQueryError("A search within lines cannot hold a line break");
    FPrefilter = Query.Text;
    FWordStart = IsIdentifierChar(static_cast<unsigned char>(Query.Text.front()));
    FWordEnd = IsIdentifierChar(static_cast<unsigned char>(Query.Text.back()));
  }
  if (!FPrefilter.empty()) FScan.emplace(FPrefilter, !Query.MatchCase);
}

bool TLineFinder::IsWordMatch(std::string_view Line, std::size_t Begin, std::size_t End) const {
  bool WordStart = FWordStart, WordEnd = FWordEnd;
  if (FRegex) { // the edges of what the expression matched
    if (Begin == End) return false;
    WordStart = IsIdentifierChar(static_cast<unsigned char>(Line[Begin]));
    WordEnd = IsIdentifierChar(static_cast<unsigned char>(Line[End - 1]));
  }
  return (!WordStart || Begin == 0 || !IsIdentifierChar(static_cast<unsigned char>(Line[Begin - 1]))) &&
         (!WordEnd || End == Line.size() || !IsIdentifierChar(static_cast<unsigned char>(Line[End])));
}

void TLineFinder::MatchLine(std::string_view Line, std::vector<TMatchSpan>& Spans) const {
  if (!FRegex) {
    for (std::size_t From = 0; (From = FScan->Find(Line, From)) != std::string_view::npos;) {
      const std::size_t End = From + FScan->size();
      if (FQuery.WholeWords && !IsWordMatch(Line, From, End)) {
        ++From;
        continue;
      }
      Spans.push_back({static_cast<std::uint32_t>(From), static_cast<std::uint32_t>(End)});
      From = End;
    }
    return;
  }
  std::cmatch Match;
  const char* const Base = Line.data();
  const char* const Stop = Base + Line.size();
  for (const char* From = Base; From <= Stop;) {
    const auto Flags = From == Base ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
    if (!std::regex_search(From, Stop, Match, *FRegex, Flags)) break;
    const auto Begin = static_cast<std::size_t>(Match[0].first - Base);
    const auto End = static_cast<std::size_t>(Match[0].second - Base);
    if (FQuery.WholeWords && !IsWordMatch(Line, Begin, End)) {
      From = Base + Begin + 1;
      continue;
    }
    Spans.push_back({static_cast<std::uint32_t>(Begin), static_cast<std::uint32_t>(End)});
    // An empty match marks the line; the next search starts a byte on.
    From = Base + (End > Begin ? End : End + 1);
  }
}

void TLineFinder::FindLines(std::string_view Text, std::vector<TLineMatch>& Found, std::string& Note,
                            std::size_t FirstLine) const {
  std::vector<TMatchSpan> Spans;
  std::size_t Number = FirstLine; // of the line that starts at Counted
  std::size_t Counted = 0;
  std::size_t TooLong = 0; // lines passed by, too long for the expression
  const auto TakeLine = [&](std::size_t Start, std::size_t End) {
    const std::string_view Line = Text.substr(Start, End - Start);
    if (FRegex && Line.size() > RegexLineLimit) {
      if (TooLong++ == 0 && Note.empty()) {
        Number += CountLineBreaks(Text.data() + Counted, Start - Counted);
        Counted = Start;
        Note = "line " + std::to_string(Number) + " is too long for a regular expression (over " +
               std::to_string(RegexLineLimit / 1024) + " KiB); lines like it were not searched";
      }
      return;
    }
    Spans.clear();
    MatchLine(Line, Spans);
    if (Spans.empty()) return;
    Number += CountLineBreaks(Text.data() + Counted, Start - Counted);
    Counted = Start;
    Found.push_back(Shown(static_cast<std::uint32_t>(Number), Line, Spans));
  };
  if (!FScan) { // every line goes to the expression
    for (std::size_t Start = 0; Start < Text.size();) {
      const std::size_t End = LineEndFrom(Text, Start);
      TakeLine(Start, End);
      Start = NextLineStart(Text, End);
    }
    // An empty text, or one ending in a break, has no line after it.
    return;
  }
  for (std::size_t At = 0; (At = FScan->Find(Text, At)) != std::string_view::npos;) {
    const std::size_t Start = LineStartBefore(Text, At);
    const std::size_t End = LineEndFrom(Text, At);
    TakeLine(Start, End);
    At = NextLineStart(Text, End);
  }
}
