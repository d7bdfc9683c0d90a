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
    OperandStep();
  }
  // A one-byte symbol token.
  [[gnu::always_inline]] void Symbol(unsigned char Byte) {
    // Kernel: Prev from a table rather than a branch per symbol, which the
    // text makes unpredictable (Tokenize/BatchModern in
    // bench/core_bench.cpp).
    if (Expect == exNone) {
      const std::uint8_t Class = SymbolClasses[Byte];
      Prev = static_cast<TPrev>(SymbolPrevs[Class * 8 + Prev]);
      if (Class == scSemicolon && Body > 0) Expect = exMemberStart;
      return;
    }
    SymbolStep(Byte);
  }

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
  // Symbols by what they do to Prev in exNone: ";" starts, "." makes a
  // member unless it follows one (a range), "=" declares or compares unless
  // it follows ":" (an assignment), ")" and "]" end an operand.
  enum : std::uint8_t { scOther, scSemicolon, scDot, scEquals, scColon, scClose, scCount };
  static constexpr std::array<std::uint8_t, 256> SymbolClasses = [] {
    std::array<std::uint8_t, 256> Classes{};
    Classes[';'] = scSemicolon;
    Classes['.'] = scDot;
    Classes['='] = scEquals;
    Classes[':'] = scColon;
    Classes[')'] = scClose;
    Classes[']'] = scClose;
    return Classes;
  }();
  static constexpr std::array<std::uint8_t, scCount * 8> SymbolPrevs = [] {
    std::array<std::uint8_t, scCount * 8> Prevs{};
    for (std::uint8_t Before = 0; Before < 8; ++Before) {
      Prevs[scOther * 8 + Before] = pvOther;
      Prevs[scSemicolon * 8 + Before] = pvStart;
      Prevs[scDot * 8 + Before] = Before == pvDot ? pvOther : pvDot;
      Prevs[scEquals * 8 + Before] = Before == pvColon ? pvOther : pvEquals;
      Prevs[scColon * 8 + Before] = pvColon;
      Prevs[scClose * 8 + Before] = pvOperand;
    }
    return Prevs;
  }();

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

  bool WordSlow(std::uint8_t Word, TDialect Dialect, TPeekNext Peek, const unsigned char* After,
                const unsigned char* LineEnd);
  void OperandStep();
  void SymbolStep(unsigned char Byte);
  // Leaves a declaration's state for what the body or the text holds.
  void Settle() { Expect = Body > 0 ? exMemberStart : exNone; }
  void OpenBody() {
    if (Body < 255) ++Body;
    Paren = 0;
    Expect = exMemberStart;
  }
};

[[gnu::always_inline]] inline bool TWordPlace::Word(std::uint8_t Word, TDialect Dialect, TPeekNext Peek,
                                                    const unsigned char* After, const unsigned char* LineEnd) {
  // Kernel: most words of code change nothing but Prev, and are decided
  // by one look-up (Tokenize/BatchModern in bench/core_bench.cpp).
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
  }
  return WordSlow(Word, Dialect, Peek, After, LineEnd);
}
