#pragma once
// The modern syntax's rules for words whose meaning depends on where they
// stand: a small state machine over the token stream, fed every token that
// is neither a blank run nor a comment, outside asm blocks. Not a parser:
// it remembers only what the next few tokens need (what the last token
// was, what kind of declaration is under way, how many class-like bodies
// and brackets are open), and broken or unusual code makes it forget
// rather than fail: "begin", "implementation", "initialization" and
// "finalization" close every body it thinks open.
//
// The rules, for both dialects:
// - a word right after a member "." (not "..") is an identifier, and so is
//   the name of a routine in its header ("procedure Read",
//   "function TFoo.Write", "class operator Add") unless it is a word that
//   is always reserved;
// - the words Delphi always reserves stay reserved everywhere else;
// - private, protected, public, published, automated, and strict before
//   private or protected: at the start of a member of a class, record,
//   object or interface body;
// - after "= class": sealed, abstract, "helper for"; after "record":
//   "helper for"; after "class" at a member's start: operator;
//   "reference" before "to";
// - in a property declaration, where an operator would stand: read,
//   write, stored, default, nodefault, index, implements, readonly,
//   writeonly, dispid; after its ";": default and the hints;
// - after a routine header's ";" (and where an operator would stand at
//   its end): the calling conventions (cdecl, stdcall, safecall, register,
//   pascal, winapi), overload, override, virtual, dynamic, abstract,
//   reintroduce, final, static, inline, assembler, forward, varargs,
//   unsafe, export, far, near, message, dispid, external with its name,
//   index and delayed, and the hints; public, with its name, outside bodies;
// - the hints deprecated, platform, experimental, library, and absolute,
//   where an operator would stand (after a declared name or type);
// - out at a parameter's start; name, index and resident in an exports
//   clause; requires and contains in a file that begins with package;
// - Free Pascal only: generic, specialize and bitpacked everywhere, and
//   operator at a declaration's start.
// "Where an operator would stand" is right after an identifier, number,
// string, ")", "]" or "end": no identifier can stand there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tokenizer/Dialect.h"
#include "tokenizer/WordKey.h"

// The words the machine knows, as indices into PlaceWords (0 for none).
// Any other word is an identifier.
namespace WordPlaceWords {
enum : std::uint8_t {
  None = 0,
#define TW_PLACE_WORD(Name, Text, Flags) Name,
#include "tokenizer/WordPlaceWords.inc"
#undef TW_PLACE_WORD
  Count
};
} // namespace WordPlaceWords

namespace WordPlaceFlags {
enum : std::uint8_t {
  A = 1,   // always reserved
  F = 2,   // reserved in Free Pascal
  D = 4,   // a routine directive
  H = 8,   // a hint
  P = 16,  // a property specifier
  V = 32,  // a visibility
  O = 64,  // ends an operand
  S = 128, // opens a section or a statement
};
} // namespace WordPlaceFlags

inline constexpr std::array<std::uint8_t, WordPlaceWords::Count> PlaceWordFlags = [] {
  using namespace WordPlaceFlags;
  return std::array<std::uint8_t, WordPlaceWords::Count>{
      0,
#define TW_PLACE_WORD(Name, Text, Flags) static_cast<std::uint8_t>(Flags),
#include "tokenizer/WordPlaceWords.inc"
#undef TW_PLACE_WORD
  };
}();

inline constexpr std::array<std::string_view, WordPlaceWords::Count - 1> PlaceWordTexts = {
#define TW_PLACE_WORD(Name, Text, Flags) Text,
#include "tokenizer/WordPlaceWords.inc"
#undef TW_PLACE_WORD
};

inline constexpr auto PlaceWordIndex = MakeWordIndex<11>(PlaceWordTexts);
static_assert(PlaceWordIndex.Multiplier != 0, "no perfect hash for the place words");

// The next token on the same line after a word, for the few words that
// the word after them completes ("strict private", "reference to"): the
// word's index, or for any other token its first byte (0 at the line's
// end, whatever comments or blanks come first). Peek is given the byte
// after the word and the line's end.
struct TNextToken {
  std::uint8_t Word = 0;
  unsigned char Symbol = 0;
};
using TPeekNext = TNextToken (*)(const unsigned char* After, const unsigned char* LineEnd);

class TWordPlace {
public:
  // The word [Text, Text + Len), 16 bytes readable: its index among the
  // known words, 0 for none. A word longer than 16 bytes is none, and so
  // are its first 16 bytes, longer than every known word.
  static std::uint8_t WordOf(const unsigned char* Text, std::size_t Len) {
    return static_cast<std::uint8_t>(PlaceWordIndex.Find(FoldKey(Text, Len < 16 ? Len : 16)));
  }

  // Whether the word with index Word is reserved where it stands (0 for
  // any other word, "&name" and words beyond ASCII included, which the
  // machine still sees as identifiers). After and LineEnd: the rest of its
  // line, for Peek.
  bool Word(std::uint8_t Word, TDialect Dialect, TPeekNext Peek, const unsigned char* After,
            const unsigned char* LineEnd);
  // A number or a string.
  void Operand() {
    if (Expect == exNone) {
      Prev = pvOperand;
      return;
    }
    TWordPlace Copy = *this;
    Copy.OperandStep();
    *this = Copy;
  }
  // A one-byte symbol token.
  void Symbol(unsigned char Byte);
  // Word and Symbol always by the rules, never by the tables of their
  // steps: the same answers and the same state after them, for the tests
  // that hold the two together.
  bool WordByRules(std::uint8_t Word, TDialect Dialect, TPeekNext Peek, const unsigned char* After,
                   const unsigned char* LineEnd) {
    return WordSlow(Word, Dialect, Peek, After, LineEnd);
  }
  void SymbolByRules(unsigned char Byte) { SymbolStep(Byte); }

  friend bool operator==(const TWordPlace&, const TWordPlace&) = default;

  // What comes next.
  enum TExpect : std::uint8_t {
    exNone,          // nothing in particular: code, or a declaration under way
    exMemberStart,   // a member of a body, where a visibility may stand
    exClassMember,   // after "class" at a member's start
    exClassHead,     // after "= class" (or object, interface): a body or not
    exRecordHead,    // after "record": a body, maybe a helper's
    exHeritage,      // inside the parentheses after "class"
    exHelperTarget,  // after "helper for"
    exRoutineName,   // after procedure, function, constructor, destructor, operator
    exRoutineHeader, // after the routine's name, up to its ";"
    exDirectives,    // after the header's ";"
    exExternal,      // after "external" (or "public" outside bodies)
    exPropertyName,  // after "property"
    exProperty,      // after the property's name, up to its ";"
    exAfterProperty, // after the property's ";"
    exExports,       // in an exports clause
  };
  // What the last token was.
  enum TPrev : std::uint8_t {
    pvTextStart, // nothing yet
    pvStart,     // ";", or a word that opens a section or a statement
    pvOperand,   // an identifier, number, string, ")", "]", "end"
    pvDot,       // a member "."
    pvEquals,    // "=", or "packed" after it
    pvColon,     // ":"
    pvOf,        // "of"
    pvOther,     // anything else
  };
  enum : std::uint8_t { fPackage = 1 };

  TExpect Expect = exNone;
  TPrev Prev = pvTextStart;
  std::uint8_t Paren = 0; // brackets open in a header, a property or a heritage
  std::uint8_t Body = 0;  // class-like bodies open
  std::uint8_t Flags = 0;

private:
  // The symbols the rules tell apart; every other byte is scOther.
  enum : std::uint8_t {
    scOther, scSemicolon, scDot, scEquals, scColon, scOpen, scClose, scOpenSquare, scCloseSquare, scGreater,
    scCount
  };
  static constexpr std::array<unsigned char, scCount> SymbolOfClass = {0, ';', '.', '=', ':', '(', ')', '[', ']', '>'};

  // A step of the rules that depends on the state only through StepKey:
  // Expect, Prev and whether a bracket is open before it. It gives Prev and
  // Expect after it, whether the word was reserved, and what it did to the
  // counts of bodies and brackets.
  using TStep = std::uint16_t;
  enum : TStep {
    stPrev = 7,
    stExpectShift = 3,
    stReserved = 1 << 7,
    stBodyShift = 8,   // a TCountStep
    stParenShift = 11, // a TCountStep
    stSettled = 1 << 15,
  };
  enum TCountStep : std::uint8_t { csKeep, csZero, csOne, csUp, csDown, csCount };
  static constexpr std::size_t StepKeys = (exExports + 1) << 4;
  // The rules' steps, worked out by the rules themselves when the program
  // is built (tokenizer/WordPlace.cpp), for a word that is none of the
  // known ones and for each class of symbol; 0 where a step depends on more
  // than the key.
  static const std::array<TStep, StepKeys> PlainWordSteps;
  // And for every known word where Expect is exNone, whose keys are the
  // first 16; for the words the fast table leaves.
  static const std::array<std::array<TStep, 128>, 16> CodeWordSteps;
  static const std::array<std::array<TStep, scCount>, StepKeys> SymbolSteps;

  static constexpr std::array<std::uint8_t, 256> SymbolClasses = [] {
    std::array<std::uint8_t, 256> Classes{};
    for (std::uint8_t Class = 1; Class < scCount; ++Class) Classes[SymbolOfClass[Class]] = Class;
    return Classes;
  }();
  // Symbols by what they do to Prev in exNone: ";" starts, "." makes a
  // member unless it follows one (a range), "=" declares or compares unless
  // it follows ":" (an assignment), ")" and "]" end an operand. Prev after
  // a symbol by its class, and the Prev before it that makes it pvOther
  // instead.
  static constexpr std::array<std::uint8_t, scCount> SymbolPrevs = [] {
    std::array<std::uint8_t, scCount> Prevs{};
    for (std::uint8_t Class = 0; Class < scCount; ++Class) {
      TPrev After = pvOther;
      if (Class == scSemicolon) After = pvStart;
      else if (Class == scDot) After = pvDot;
      else if (Class == scEquals) After = pvEquals;
      else if (Class == scColon) After = pvColon;
      else if (Class == scClose || Class == scCloseSquare) After = pvOperand;
      Prevs[Class] = After;
    }
    return Prevs;
  }();
  static constexpr std::uint8_t NoPrev = 255;
  static constexpr std::array<std::uint8_t, scCount> SymbolUndoingPrevs = [] {
    std::array<std::uint8_t, scCount> Prevs{};
    for (std::uint8_t Class = 0; Class < scCount; ++Class)
      Prevs[Class] = Class == scDot ? std::uint8_t{pvDot} : Class == scEquals ? std::uint8_t{pvColon} : NoPrev;
    return Prevs;
  }();
  // A count after each TCountStep, by the count before it.
  static constexpr std::array<std::uint8_t, csCount * 256> CountSteps = [] {
    std::array<std::uint8_t, csCount * 256> Counts{};
    for (unsigned Before = 0; Before < 256; ++Before) {
      Counts[csKeep * 256 + Before] = static_cast<std::uint8_t>(Before);
      Counts[csZero * 256 + Before] = 0;
      Counts[csOne * 256 + Before] = 1;
      Counts[csUp * 256 + Before] = static_cast<std::uint8_t>(Before < 255 ? Before + 1 : 255);
      Counts[csDown * 256 + Before] = static_cast<std::uint8_t>(Before > 0 ? Before - 1 : 0);
    }
    return Counts;
  }();

  std::size_t StepKey() const {
    return static_cast<std::size_t>(Expect) << 4 | static_cast<std::size_t>(Prev) << 1 | (Paren != 0);
  }
  // Applies a settled step; whether it reserved the word.
  [[gnu::always_inline]] bool Take(TStep Step) {
    Prev = static_cast<TPrev>(Step & stPrev);
    Expect = static_cast<TExpect>((Step >> stExpectShift) & 15);
    Body = CountSteps[((Step >> stBodyShift) & 7) * 256 + Body];
    Paren = CountSteps[((Step >> stParenShift) & 7) * 256 + Paren];
    return (Step & stReserved) != 0;
  }

  // Per word, whether in exNone (after anything but a member ".") it only
  // sets Prev, to what, and whether it is reserved there.
  enum : std::uint8_t { fwPrev = 7, fwReserved = 64, fwSettled = 128 };
  static constexpr std::array<std::uint8_t, WordPlaceWords::Count> FastWords = [] {
    using namespace WordPlaceWords;
    using namespace WordPlaceFlags;
    std::array<std::uint8_t, WordPlaceWords::Count> Fast{};
    for (std::size_t Word = 0; Word < Fast.size(); ++Word) {
      const std::uint8_t Flags = PlaceWordFlags[Word];
      switch (Word) {
      // Words that open or close something, or depend on what came before.
      case Class: case Object: case Interface: case Dispinterface: case Record: case Packed: case Bitpacked:
      case End: case Procedure: case Function: case Constructor: case Destructor: case Property: case Exports:
      case Begin: case Asm: case Implementation: case Initialization: case Finalization: case Absolute:
      case Reference: case Package: case Requires: case Contains: case Operator:
        continue;
      default:
        break;
      }
      if (Flags & (F | H)) continue;
      const TPrev After = !(Flags & A) || (Flags & O) ? pvOperand : (Flags & S) ? pvStart : Word == Of ? pvOf : pvOther;
      Fast[Word] = static_cast<std::uint8_t>(fwSettled | ((Flags & A) ? fwReserved : 0) | After);
    }
    return Fast;
  }();

  // The steps out of the inline paths, which run them on a copy: the
  // address of the scan's own state, passed to a call, would keep that
  // state in memory for every token (Tokenize/BatchModern in
  // bench/core_bench.cpp: 0.7 ms of 25).
  bool WordSlow(std::uint8_t Word, TDialect Dialect, TPeekNext Peek, const unsigned char* After,
                const unsigned char* LineEnd);
  void OperandStep();
  void SymbolStep(unsigned char Byte);
  friend struct TWordPlaceSteps;
  // The rules, which also work out the tables of their steps; Peek() gives
  // the token after the word.
  template <class TPeek> constexpr bool WordRules(std::uint8_t Word, TDialect Dialect, TPeek&& Peek);
  constexpr void SymbolRules(unsigned char Byte);
  // Leaves a declaration's state for what the body or the text holds.
  constexpr void Settle() { Expect = Body > 0 ? exMemberStart : exNone; }
  constexpr void OpenBody() {
    if (Body < 255) ++Body;
    Paren = 0;
    Expect = exMemberStart;
  }
};

[[gnu::always_inline]] inline bool TWordPlace::Word(std::uint8_t Word, TDialect Dialect, TPeekNext Peek,
                                                    const unsigned char* After, const unsigned char* LineEnd) {
  // Kernel: most words of code change nothing but Prev, and are decided
  // by one look-up, most others ("begin", "end", "procedure") by one
  // look-up of the rules' step (0.8 ms of 23.6); in a declaration a word
  // that is none of the known ones (a parameter's name or type, a
  // routine's name) by one look-up of its step (1.2 ms of 24 with the
  // symbols' table; Tokenize/BatchModern in bench/core_bench.cpp).
  if (Expect == exNone) {
    if (Prev == pvDot && Word != WordPlaceWords::Asm) {
      Prev = pvOperand;
      return false;
    }
    const std::uint8_t Fast = FastWords[Word];
    if (Fast & fwSettled) {
      Prev = static_cast<TPrev>(Fast & fwPrev);
      return (Fast & fwReserved) != 0;
    }
    if (const TStep Step = CodeWordSteps[StepKey()][Word]; Step & stSettled) return Take(Step);
  } else if (Word == WordPlaceWords::None) {
    if (const TStep Step = PlainWordSteps[StepKey()]; Step & stSettled) return Take(Step);
  }
  TWordPlace Copy = *this;
  const bool Reserved = Copy.WordSlow(Word, Dialect, Peek, After, LineEnd);
  *this = Copy;
  return Reserved;
}

[[gnu::always_inline]] inline void TWordPlace::Symbol(unsigned char Byte) {
  // Kernel: Prev from the symbol's class rather than a branch per symbol,
  // which the text makes unpredictable, and in a declaration the rules'
  // step from a table; only a step the table does not settle is a call
  // (Tokenize/BatchModern in bench/core_bench.cpp).
  const std::uint8_t Class = SymbolClasses[Byte];
  if (Expect == exNone) {
    // Prev before the symbol only selects, so that the look-ups do not
    // wait on the last token's step.
    Prev = Prev == SymbolUndoingPrevs[Class] ? pvOther : static_cast<TPrev>(SymbolPrevs[Class]);
    if (Class == scSemicolon && Body > 0) Expect = exMemberStart;
    return;
  }
  if (const TStep Step = SymbolSteps[StepKey()][Class]; Step & stSettled) {
    Take(Step);
    return;
  }
  TWordPlace Copy = *this;
  Copy.SymbolStep(Byte);
  *this = Copy;
}
