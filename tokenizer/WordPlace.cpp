// How the place rules run: each token moves Expect (the kind of declaration
// under way), Prev (what the last token was), Paren (brackets open where
// they matter: a routine's parameters, a property's index, a class's
// heritage) and Body (class-like bodies open). Brackets and bodies are
// counted only where they can matter; code between "begin" and "end" needs
// neither, and its "end"s close no body because "begin" closed them all.
//
// The rules are written once, below, as constexpr functions. The inline
// paths of WordPlace.h take a plain word's or a symbol's step in a
// declaration from tables that the compiler works out by running these
// same rules (TWordPlaceSteps, at the end), so that a change to the rules
// changes the tables with it; a step the tables cannot settle is run here.
//
// Pitfalls:
// - "class" opens a body only after "=" (or "= packed"); "class;", "class
//   of" and "class(TBase);" open none, "class function" at a member's
//   start is a member.
// - "record" after ":" may be a generic constraint ("<T: record>"), told by
//   the "," or ">" after it.
// - Unknown words in exDirectives after a directive that takes an operand
//   ("message WM_PAINT") stay in the directives; after any other token they
//   begin the next declaration and are read again in its state.

#include "tokenizer/WordPlace.h"

#include <array>
#include <bit>
#include <string_view>
#include <utility>

namespace {

using namespace WordPlaceFlags;

using namespace WordPlaceWords;

constexpr bool Has(std::uint8_t Word, std::uint8_t Flag) { return (PlaceWordFlags[Word] & Flag) != 0; }

} // namespace

void TWordPlace::OperandStep() {
  switch (Expect) {
  case exClassHead:
  case exRecordHead:
    OpenBody();
    break;
  case exClassMember:
  case exHelperTarget:
    OpenBody();
    break;
  case exRoutineName:
  case exPropertyName:
    Expect = Expect == exRoutineName ? exRoutineHeader : exProperty;
    break;
  case exAfterProperty:
    Settle();
    break;
  case exMemberStart:
    Expect = exNone;
    break;
  default:
    break;
  }
  Prev = pvOperand;
}

constexpr void TWordPlace::SymbolRules(unsigned char Byte) {
  const TPrev Before = Prev;
  Prev = Byte == ')' || Byte == ']' ? pvOperand : pvOther;
  switch (Byte) {
  case '.':
    // A second dot makes a range, whose end is no member.
    Prev = Before == pvDot ? pvOther : pvDot;
    if (Expect == exMemberStart) Expect = exNone;
    return;
  case '=':
    // ":=" assigns; "=" declares or compares.
    Prev = Before == pvColon ? pvOther : pvEquals;
    break;
  case ':':
    Prev = pvColon;
    break;
  case '>':
    if (Expect == exProperty || Expect == exRoutineHeader) Prev = pvOperand;
    break;
  default:
    break;
  }
  switch (Expect) {
  case exNone:
  case exMemberStart:
  case exClassMember:
    if (Byte == ';') {
      Prev = pvStart;
      Settle();
    } else if (Expect != exNone) {
      Expect = exNone;
    }
    return;
  case exClassHead:
    if (Byte == ';') {
      // A forward declaration, "class;" or "class(TBase);".
      Prev = pvStart;
      Settle();
    } else if (Byte == '(') {
      Expect = exHeritage;
      Paren = 1;
    } else {
      // "['{GUID}']" or the first member.
      OpenBody();
      SymbolRules(Byte);
    }
    return;
  case exRecordHead:
  case exHelperTarget:
    if (Expect == exHelperTarget && Byte == '.') return;
    if (Expect == exHelperTarget && Byte == '(') {
      Expect = exHeritage;
      Paren = 1;
      return;
    }
    OpenBody();
    SymbolRules(Byte);
    return;
  case exHeritage:
    if (Byte == '(' || Byte == '[') ++Paren;
    else if ((Byte == ')' || Byte == ']') && Paren > 0 && --Paren == 0) Expect = exClassHead;
    return;
  case exRoutineName:
    // No name: a procedural type or an anonymous method; or an operator's.
    Expect = exRoutineHeader;
    [[fallthrough]];
  case exRoutineHeader:
    if (Byte == '(' || Byte == '[') {
      if (Paren < 255) ++Paren;
      Prev = pvStart; // a parameter's start
    } else if (Byte == ')' || Byte == ']') {
      if (Paren > 0) --Paren;
    } else if (Byte == ';') {
      Prev = pvStart;
      if (Paren == 0) Expect = exDirectives;
    }
    return;
  case exDirectives:
  case exExternal:
  case exExports:
    if (Byte == '[') {
      if (Paren < 255) ++Paren;
    } else if (Byte == ']') {
      if (Paren > 0) --Paren;
    } else if (Byte == ';' && Paren == 0) {
      Prev = pvStart;
      if (Expect == exExports) Settle();
      else Expect = exDirectives;
    } else if (Byte == '=' && Expect == exDirectives) {
      // "TProc = procedure; X = 1" cannot be; some other declaration.
      Settle();
      Prev = pvEquals;
    }
    return;
  case exPropertyName:
    Expect = exProperty;
    [[fallthrough]];
  case exProperty:
    if (Byte == '(' || Byte == '[') {
      if (Paren < 255) ++Paren;
    } else if (Byte == ')' || Byte == ']') {
      if (Paren > 0) --Paren;
    } else if (Byte == ';' && Paren == 0) {
      Prev = pvStart;
      Expect = exAfterProperty;
    }
    return;
  case exAfterProperty:
    if (Byte == ';') {
      Prev = pvStart;
      return;
    }
    Settle();
    SymbolRules(Byte);
    return;
  }
}

template <class TPeek> constexpr bool TWordPlace::WordRules(std::uint8_t Word, TDialect Dialect, TPeek&& Peek) {
  const TPrev Before = Prev;
  const bool Fpc = Dialect == TDialect::FreePascal;
  // A member's name, whatever the word but "asm", which opens its block
  // wherever it stands.
  if (Before == pvDot && Word != Asm) {
    Prev = pvOperand;
    if (Expect == exMemberStart || Expect == exClassMember) Expect = exNone;
    return false;
  }
  const bool Always = Has(Word, A) || (Fpc && Has(Word, F));
  // Code closes every body: broken or unusual code makes the machine forget.
  if (Word == Begin || Word == Asm || Word == Implementation || Word == Initialization || Word == Finalization) {
    Body = 0;
    Paren = 0;
    Expect = exNone;
    Prev = pvStart;
    return true;
  }

  switch (Expect) {
  case exNone:
  case exMemberStart:
    break;
  case exClassMember:
    Expect = exNone;
    if (Word == Operator) {
      Expect = exRoutineName;
      Prev = pvOther;
      return true;
    }
    break;
  case exClassHead:
  case exRecordHead:
    if (Expect == exClassHead && (Word == Sealed || Word == Abstract)) {
      Prev = pvOther;
      return true;
    }
    if (Word == Helper && Peek().Word == For) {
      Prev = pvOther;
      return true;
    }
    if (Word == For) {
      Expect = exHelperTarget;
      Prev = pvOther;
      return true;
    }
    if (Expect == exClassHead && Word == Of) {
      // "class of TBase": a class reference, no body.
      Expect = exNone;
      Prev = pvOf;
      return true;
    }
    OpenBody();
    break;
  case exHelperTarget:
    if (Before != pvOperand && !Always) {
      Prev = pvOperand;
      return false;
    }
    OpenBody();
    break;
  case exHeritage:
    Prev = pvOperand;
    return Always;
  case exRoutineName:
    Expect = exRoutineHeader;
    Prev = pvOperand;
    if (!Always) return false;
    break;
  case exRoutineHeader:
    if (Paren > 0) {
      if (Word == Out && Before == pvStart) {
        Prev = pvOther;
        return true;
      }
      Prev = Has(Word, O) || !Always ? pvOperand : pvOther;
      return Always;
    }
    if (Before == pvOperand && (Has(Word, D) || Has(Word, H))) {
      Prev = pvOperand;
      return true;
    }
    if (!Always || Word == Of || Word == Object || Word == String || Word == File || Word == Array ||
        Word == Set || Word == Packed) {
      Prev = Always && !Has(Word, O) ? pvOther : pvOperand;
      if (Word == Of) Prev = pvOf;
      return Always;
    }
    // Anything else ends a header that had no ";": "procedure begin".
    Settle();
    break;
  case exDirectives:
    if (Paren > 0 && !Always) {
      Prev = pvOperand;
      return Has(Word, D) || Has(Word, H) || Has(Word, V);
    }
    if (Word == Public && Body == 0) {
      Expect = exExternal;
      Prev = pvOther;
      return true;
    }
    if (Has(Word, D) || Has(Word, H)) {
      if (Word == External) Expect = exExternal;
      // These take an operand, which stays among the directives.
      Prev = Word == Message || Word == Dispid || Word == External ? pvOther : pvOperand;
      return true;
    }
    if (!Always && Before == pvOther) {
      Prev = pvOperand;
      return false;
    }
    Settle();
    break;
  case exExternal:
    if (Word == Name || Word == Index || Word == Delayed) {
      Prev = Word == Delayed ? pvOperand : pvOther;
      return true;
    }
    if (!Always) {
      Prev = pvOperand;
      return false;
    }
    Expect = exDirectives;
    return WordRules(Word, Dialect, Peek);
  case exExports:
    if (Paren == 0 && Before == pvOperand && (Word == Name || Word == Index || Word == Resident)) {
      Prev = Word == Resident ? pvOperand : pvOther;
      return true;
    }
    Prev = pvOperand;
    if (!Always) return false;
    Settle();
    break;
  case exPropertyName:
    Expect = exProperty;
    Prev = pvOperand;
    if (!Always) return false;
    break;
  case exProperty:
    if (Paren == 0 && Before == pvOperand && Has(Word, P)) {
      Prev = Word == Nodefault || Word == Readonly || Word == Writeonly ? pvOperand : pvOther;
      return true;
    }
    if (!Always || Has(Word, O)) {
      Prev = pvOperand;
      return Always;
    }
    if (Word == Const || Word == Var || Word == Out || Word == Array || Word == Of) {
      Prev = Word == Of ? pvOf : pvOther;
      return true;
    }
    Settle();
    break;
  case exAfterProperty:
    if (Word == Default || Has(Word, H)) {
      Prev = pvOperand;
      return true;
    }
    Settle();
    break;
  }

  // exNone or exMemberStart: the word begins or continues a declaration
  // or a statement.
  const bool MemberStart = Expect == exMemberStart;
  if (MemberStart) Expect = exNone;
  if (MemberStart && Has(Word, V)) {
    Expect = exMemberStart;
    Prev = pvStart;
    return true;
  }
  if (MemberStart && Word == Strict) {
    const std::uint8_t Next = Peek().Word;
    if (Next == Private || Next == Protected) {
      Expect = exMemberStart;
      Prev = pvStart;
      return true;
    }
  }
  switch (Word) {
  case Class:
  case Object:
  case Interface:
  case Dispinterface:
    if (Before == pvEquals) {
      Expect = exClassHead;
      Prev = pvOther;
      return true;
    }
    if (Word == Class && (Before == pvStart || Before == pvTextStart || MemberStart)) {
      Expect = exClassMember;
      Prev = pvOther;
      return true;
    }
    break;
  case Record:
    if (Before == pvEquals || Before == pvOf || Before == pvColon) {
      const unsigned char Next = Peek().Symbol;
      if (Before == pvColon && (Next == ',' || Next == '>')) break;
      Expect = exRecordHead;
      Prev = pvOther;
      return true;
    }
    break;
  case Packed:
  case Bitpacked:
    if (Before == pvEquals || Before == pvColon || Before == pvOf) {
      Prev = Before;
      return Always;
    }
    break;
  case End:
    if (Body > 0) --Body;
    Paren = 0;
    Expect = exNone;
    Prev = pvOperand;
    return true;
  case Procedure:
  case Function:
  case Constructor:
  case Destructor:
    Expect = exRoutineName;
    Paren = 0;
    Prev = pvOther;
    return true;
  case Operator:
    if (Fpc && (Before == pvStart || Before == pvTextStart)) {
      Expect = exRoutineName;
      Paren = 0;
      Prev = pvOther;
      return true;
    }
    break;
  case Property:
    Expect = exPropertyName;
    Paren = 0;
    Prev = pvOther;
    return true;
  case Exports:
    Expect = exExports;
    Paren = 0;
    Prev = pvOther;
    return true;
  case Reference:
    if ((Before == pvEquals || Before == pvColon) && Peek().Word == To) {
      Prev = pvOther;
      return true;
    }
    break;
  case Package:
    if (Before == pvTextStart) {
      Flags |= fPackage;
      Prev = pvOther;
      return true;
    }
    break;
  case Requires:
  case Contains:
    if ((Flags & fPackage) && Before == pvStart) {
      Prev = pvOther;
      return true;
    }
    break;
  case Absolute:
    if (Before == pvOperand) {
      Prev = pvOther;
      return true;
    }
    break;
  default:
    if (Before == pvOperand && Has(Word, H)) {
      Prev = pvOperand;
      return true;
    }
    break;
  }
  if (!Always) {
    Prev = pvOperand;
    return false;
  }
  Prev = Has(Word, O) ? pvOperand : Has(Word, S) ? pvStart : Word == Of ? pvOf : pvOther;
  return true;
}

void TWordPlace::SymbolStep(unsigned char Byte) { SymbolRules(Byte); }

bool TWordPlace::WordSlow(std::uint8_t Word, TDialect Dialect, TPeekNext Peek, const unsigned char* After,
                          const unsigned char* LineEnd) {
  return WordRules(Word, Dialect, [&] { return Peek(After, LineEnd); });
}

// Works out the tables of steps by running the rules from every state of
// a key: a step is settled when the rules, run from that key with the
// counts of bodies and brackets at each value they tell apart (none, one,
// more, the most), with and without a package, in both dialects, always
// end in the same Prev and Expect with the same answer, change the counts
// by the same TCountStep, and never look at the next token. The rules
// compare the counts only with 0, 1 and 255, so these samples stand for
// every value.
struct TWordPlaceSteps {
  using TStep = TWordPlace::TStep;
  static constexpr std::array<std::uint8_t, 4> Bodies = {0, 1, 2, 255};
  static constexpr std::array<std::uint8_t, 3> Brackets = {1, 2, 255};

  static constexpr std::uint8_t CountAfter(unsigned Step, std::uint8_t Count) {
    return TWordPlace::CountSteps[Step * 256 + Count];
  }
  // The count steps (a bit each) that take Before to After.
  static constexpr unsigned CountStepsTaking(std::uint8_t Before, std::uint8_t After) {
    unsigned Steps = 0;
    for (unsigned Step = 0; Step < TWordPlace::csCount; ++Step)
      if (CountAfter(Step, Before) == After) Steps |= 1u << Step;
    return Steps;
  }

  // Run(Place, Dialect, Peeked) takes one step of the rules from Place and
  // returns whether it reserved the word; Peeked becomes true when the step
  // looked at the next token.
  template <class TRun> static constexpr TStep StepOf(std::size_t Key, TRun Run) {
    const auto Expect = static_cast<TWordPlace::TExpect>(Key >> 4);
    const auto Prev = static_cast<TWordPlace::TPrev>((Key >> 1) & 7);
    const bool Bracket = (Key & 1) != 0;
    bool First = true;
    bool Reserved = false;
    TWordPlace Result;
    unsigned BodySteps = ~0u, ParenSteps = ~0u;
    for (const std::uint8_t Body : Bodies)
      for (std::size_t I = 0; I < (Bracket ? Brackets.size() : 1); ++I)
        for (std::uint8_t Flags = 0; Flags <= TWordPlace::fPackage; ++Flags)
          for (int Fpc = 0; Fpc < 2; ++Fpc) {
            TWordPlace Place;
            Place.Expect = Expect;
            Place.Prev = Prev;
            Place.Paren = Bracket ? Brackets[I] : 0;
            Place.Body = Body;
            Place.Flags = Flags;
            bool Peeked = false;
            const bool Is = Run(Place, Fpc ? TDialect::FreePascal : TDialect::Delphi, Peeked);
            if (Peeked || Place.Flags != Flags) return 0;
            if (First) {
              First = false;
              Reserved = Is;
              Result = Place;
            } else if (Is != Reserved || Place.Prev != Result.Prev || Place.Expect != Result.Expect) {
              return 0;
            }
            BodySteps &= CountStepsTaking(Body, Place.Body);
            ParenSteps &= CountStepsTaking(Bracket ? Brackets[I] : 0, Place.Paren);
          }
    if (BodySteps == 0 || ParenSteps == 0) return 0;
    return static_cast<TStep>(TWordPlace::stSettled | (Reserved ? TWordPlace::stReserved : 0) |
                              Result.Expect << TWordPlace::stExpectShift | Result.Prev |
                              std::countr_zero(BodySteps) << TWordPlace::stBodyShift |
                              std::countr_zero(ParenSteps) << TWordPlace::stParenShift);
  }

  static constexpr bool PlainWord(TWordPlace& Place, TDialect Dialect, bool& Peeked) {
    return Place.WordRules(WordPlaceWords::None, Dialect, [&Peeked] {
      Peeked = true;
      return TNextToken{};
    });
  }
  // A constant per key (and for the words per 16 keys), so that no one
  // constant takes more steps of the compiler than it allows.
  template <std::size_t First> static constexpr std::array<TStep, 16> PlainWordRow = [] {
    std::array<TStep, 16> Row{};
    for (std::size_t Key = 0; Key < Row.size(); ++Key) Row[Key] = StepOf(First + Key, PlainWord);
    return Row;
  }();
  // Half a row of known words, in halves for the same reason.
  template <std::size_t Key, std::size_t Half> static constexpr std::array<TStep, 64> CodeWordHalf = [] {
    std::array<TStep, 64> Row{};
    for (std::size_t I = 0; I < Row.size() && Half * 64 + I < WordPlaceWords::Count; ++I)
      Row[I] = StepOf(Key, [I](TWordPlace& Place, TDialect Dialect, bool& Peeked) {
        return Place.WordRules(static_cast<std::uint8_t>(Half * 64 + I), Dialect, [&Peeked] {
          Peeked = true;
          return TNextToken{};
        });
      });
    return Row;
  }();
  template <std::size_t Key> static constexpr std::array<TStep, 128> CodeWordRow() {
    std::array<TStep, 128> Row{};
    for (std::size_t I = 0; I < 64; ++I) {
      Row[I] = CodeWordHalf<Key, 0>[I];
      Row[64 + I] = CodeWordHalf<Key, 1>[I];
    }
    return Row;
  }
  template <std::size_t Key> static constexpr std::array<TStep, TWordPlace::scCount> SymbolRow = [] {
    std::array<TStep, TWordPlace::scCount> Row{};
    for (std::size_t Class = 0; Class < Row.size(); ++Class)
      Row[Class] = StepOf(Key, [Class](TWordPlace& Place, TDialect, bool&) {
        Place.SymbolRules(TWordPlace::SymbolOfClass[Class]);
        return false;
      });
    return Row;
  }();

  template <std::size_t... Rows>
  static constexpr std::array<TStep, TWordPlace::StepKeys> PlainWords(std::index_sequence<Rows...>) {
    std::array<TStep, TWordPlace::StepKeys> Steps{};
    const std::array<std::array<TStep, 16>, sizeof...(Rows)> Parts = {PlainWordRow<Rows * 16>...};
    for (std::size_t Row = 0; Row < Parts.size(); ++Row)
      for (std::size_t Key = 0; Key < 16; ++Key) Steps[Row * 16 + Key] = Parts[Row][Key];
    return Steps;
  }
  template <std::size_t... Keys>
  static constexpr std::array<std::array<TStep, 128>, 16> CodeWords(std::index_sequence<Keys...>) {
    return {{CodeWordRow<Keys>()...}};
  }
  template <std::size_t... Keys>
  static constexpr std::array<std::array<TStep, TWordPlace::scCount>, TWordPlace::StepKeys>
  Symbols(std::index_sequence<Keys...>) {
    return {{SymbolRow<Keys>...}};
  }
};

constinit const std::array<TWordPlace::TStep, TWordPlace::StepKeys> TWordPlace::PlainWordSteps =
    TWordPlaceSteps::PlainWords(std::make_index_sequence<StepKeys / 16>{});
static_assert(WordPlaceWords::Count <= 128);
constinit const std::array<std::array<TWordPlace::TStep, 128>, 16> TWordPlace::CodeWordSteps =
    TWordPlaceSteps::CodeWords(std::make_index_sequence<16>{});
constinit const std::array<std::array<TWordPlace::TStep, TWordPlace::scCount>, TWordPlace::StepKeys>
    TWordPlace::SymbolSteps = TWordPlaceSteps::Symbols(std::make_index_sequence<StepKeys>{});
