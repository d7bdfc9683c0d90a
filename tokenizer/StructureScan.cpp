// Design note.
//
// The scan runs in two steps, interleaved. The first filters the tokens
// that carry structure (words, strings, numbers, symbols) into small
// records with the word already looked up, in a ring that stays a little
// ahead of the second, and sets the include and region directives aside
// with the place among those records where they stand. The second is a
// recursive descent over the records, with bounded lookahead (the ring
// holds LookAhead records ahead, and sentinels after the last, so looking
// ahead needs no bounds test), that opens an item when it meets the start
// of a declaration and closes it at the declaration's last token. The
// tokens come from a stream read beforehand or straight from the
// tokenizer in batches; no whole stream is held for the scan's sake.
//
// Broken code is the normal case for an include fragment or a half-typed
// unit, so every loop consumes at least one record per turn, the nesting
// of types, records and routines is bounded by one depth counter (beyond
// it the nested text is skipped as balanced tokens), and each construct
// stops at the words that cannot stand inside it: a class is left
// unclosed at "implementation", "begin" or a method body's heading; a
// statement block at a named routine heading or a section word. An "end"
// that closes nothing is passed over.
//
// Pitfalls:
// - Words are matched by their text; whether the tokenizer called one
//   reserved changes nothing. Any word followed by ":" or "," where a field
//   or variable may stand is a name ("Default: Integer", "Operator: TOp").
// - After a routine heading, known directives and any lone "word;" are
//   directives ("extdecl;" is a macro in some sources); "name" and "index"
//   followed by ":" are fields.
// - Headings in a row: a heading is a nested routine of the one before
//   only when it has a body of its own (looked for up to three headings
//   down), so that a list of declarations stays a list. In a fragment with
//   no section of its own, declaration sections after a heading are its
//   locals only when a "begin" or "asm" ends them before any word that a
//   list of declarations holds.
// - An item is the parent of everything made while it is read, directives
//   in its heading included: descendants must follow their ancestor.
// - A record's variant "case" has no "end" of its own; a statement's has.

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "files/Names.h"
#include "tokenizer/SourceReferences.h"
#include "tokenizer/UnitStructure.h"

namespace {

// The words the scan tells apart. Name: any other word. The words from
// FirstSoft on may also be names where a name can stand.
enum TWord : std::uint8_t {
  wEof,
  wName,
  wString,
  wNumber,
  wSymbol,
  // Structure words.
  wBegin, wEnd, wType, wConst, wVar, wThreadvar, wResourcestring, wLabel,
  wProcedure, wFunction, wConstructor, wDestructor, wClass, wObject, wRecord,
  wInterface, wDispinterface, wImplementation, wInitialization, wFinalization,
  wUses, wUnit, wProgram, wLibrary, wPackage, wAsm, wTry, wCase, wRepeat, wUntil,
  wProperty, wExports, wPacked, wBitpacked, wOf, wIn, wFor,
  wFirstSoft,
  wOperator = wFirstSoft, wHelper, wStrict, wPrivate, wProtected, wPublic, wPublished,
  wAutomated, wGeneric, wSpecialize, wForward, wExternal, wAbstract, wSealed, wRequires,
  wContains, wDefault, wReference,
  // Directives of routine headings (and hints after declarations) beyond those above.
  wDirective,
};

struct TKeyword {
  std::string_view Text;
  TWord Word;
};

constexpr TKeyword Keywords[] = {
    {"begin", wBegin}, {"end", wEnd}, {"type", wType}, {"const", wConst}, {"var", wVar},
    {"threadvar", wThreadvar}, {"resourcestring", wResourcestring}, {"label", wLabel},
    {"procedure", wProcedure}, {"function", wFunction}, {"constructor", wConstructor},
    {"destructor", wDestructor}, {"class", wClass}, {"object", wObject}, {"record", wRecord},
    {"interface", wInterface}, {"dispinterface", wDispinterface}, {"implementation", wImplementation},
    {"initialization", wInitialization}, {"finalization", wFinalization}, {"uses", wUses},
    {"unit", wUnit}, {"program", wProgram}, {"library", wLibrary}, {"package", wPackage},
    {"asm", wAsm}, {"try", wTry}, {"case", wCase}, {"repeat", wRepeat}, {"until", wUntil},
    {"property", wProperty}, {"exports", wExports}, {"packed", wPacked}, {"bitpacked", wBitpacked},
    {"of", wOf}, {"in", wIn}, {"for", wFor},
    {"operator", wOperator}, {"helper", wHelper}, {"strict", wStrict}, {"private", wPrivate},
    {"protected", wProtected}, {"public", wPublic}, {"published", wPublished},
    {"automated", wAutomated}, {"generic", wGeneric}, {"specialize", wSpecialize},
    {"forward", wForward}, {"external", wExternal}, {"abstract", wAbstract}, {"sealed", wSealed},
    {"requires", wRequires}, {"contains", wContains}, {"default", wDefault},
    {"reference", wReference},
    {"overload", wDirective}, {"override", wDirective}, {"virtual", wDirective},
    {"dynamic", wDirective}, {"reintroduce", wDirective}, {"static", wDirective},
    {"inline", wDirective}, {"cdecl", wDirective}, {"stdcall", wDirective},
    {"register", wDirective}, {"pascal", wDirective}, {"safecall", wDirective},
    {"export", wDirective}, {"far", wDirective}, {"near", wDirective}, {"assembler", wDirective},
    {"message", wDirective}, {"dispid", wDirective}, {"deprecated", wDirective},
    {"platform", wDirective}, {"experimental", wDirective}, {"varargs", wDirective},
    {"final", wDirective}, {"noreturn", wDirective}, {"unimplemented", wDirective},
    {"winapi", wDirective}, {"local", wDirective}, {"nostackframe", wDirective},
    {"iocheck", wDirective}, {"compilerproc", wDirective}, {"interrupt", wDirective},
    {"rtlproc", wDirective}, {"hardfloat", wDirective}, {"mwpascal", wDirective},
    {"cppdecl", wDirective}, {"softfloat", wDirective}, {"saveregisters", wDirective},
    {"oldfpccall", wDirective}, {"name", wDirective}, {"index", wDirective},
    {"alias", wDirective}, {"syscall", wDirective}, {"weakexternal", wDirective},
    {"vectorcall", wDirective}, {"internproc", wDirective}, {"internconst", wDirective},
    {"delayed", wDirective}, {"enumerator", wDirective},
};

constexpr unsigned char Lower(unsigned char C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; }

// Open addressing over a hash of the length and three bytes; at most a few
// percent of the slots are used, so a word that is no keyword (most are)
// almost always meets an empty slot or a different length at once.
class TKeywordTable {
public:
  TKeywordTable() {
    for (const TKeyword& Keyword : Keywords) {
      std::size_t Slot = Hash(Keyword.Text);
      while (FSlots[Slot].Length != 0) Slot = (Slot + 1) & Mask;
      TSlot& Entry = FSlots[Slot];
      Entry.Length = static_cast<std::uint8_t>(Keyword.Text.size());
      Entry.Word = Keyword.Word;
      std::memcpy(Entry.Text, Keyword.Text.data(), Keyword.Text.size());
    }
  }

  TWord Find(std::string_view Text) const {
    if (Text.size() < 2 || Text.size() > MaxLength) return wName;
    for (std::size_t Slot = Hash(Text);; Slot = (Slot + 1) & Mask) {
      const TSlot& Entry = FSlots[Slot];
      if (Entry.Length == 0) return wName;
      if (Entry.Length != Text.size()) continue;
      bool Same = true;
      for (std::size_t I = 0; I < Text.size() && Same; ++I)
        Same = Lower(static_cast<unsigned char>(Text[I])) == static_cast<unsigned char>(Entry.Text[I]);
      if (Same) return Entry.Word;
    }
  }

private:
  static constexpr std::size_t MaxLength = 15;
  static constexpr std::size_t Mask = 2047;
  struct TSlot {
    std::uint8_t Length = 0;
    TWord Word = wName;
    char Text[MaxLength] = {};
  };
  static std::size_t Hash(std::string_view Text) {
    const auto At = [&](std::size_t I) { return static_cast<std::size_t>(Lower(static_cast<unsigned char>(Text[I]))); };
    return (At(0) * 61 + At(1) * 17 + At(Text.size() - 1) * 5 + Text.size() * 131) & Mask;
  }
  std::array<TSlot, Mask + 1> FSlots{};
};

const TKeywordTable& KeywordTable() {
  static const TKeywordTable Table;
  return Table;
}

// A token that carries structure, with its place and text, so that the
// descent reads these records alone and never the stream again.
struct TSig {
  const char* Data = nullptr;
  std::uint32_t Tok = 0;  // index into the stream
  std::int32_t Line = 0;
  std::int32_t Column = 0;
  std::uint32_t Length = 0;
  TWord Word = wEof;
  char Sym = 0;  // the byte of a one-byte symbol
  bool DirectiveBefore = false;  // a directive stands between the record before and this one
};

// The records live in a ring that the filter keeps filled ahead of the
// descent: a window that stays in the cache, where an array of all of them
// would be written once and read back from memory (core_bench's
// Structure/Scan measured 350 MB/s for the array and its page faults).
// The descent looks at most LookAhead records ahead and Behind back.
constexpr std::size_t RingSize = 4096;
constexpr std::size_t RingMask = RingSize - 1;
constexpr std::size_t FillChunk = 1024;
constexpr std::size_t LookAhead = 256;
constexpr std::size_t Behind = RingSize - FillChunk - LookAhead;

// One ring per thread for all its scans: a fresh one per scan was zeroed
// whole (160 KB) for the few records of a small file, about 5% of the
// instructions of a site of fpc-source (site_bench.sh). Records not yet
// filled are never read: the descent stays LookAhead behind the filter, and
// the end of the text pads what lies past it.
thread_local std::vector<TSig> ScanRing;

enum class TDirectiveKind : std::uint8_t { Include, Region, EndRegion };
struct TDirective {
  std::size_t SigPos;  // the record it stands before
  TTokenView Token;
  TDirectiveKind Kind;
};

// Where the scan's tokens come from: a stream read beforehand, or a
// tokenizer read in batches (so that a whole stream is never held).
class TTokenFeed {
public:
  explicit TTokenFeed(std::span<const TTokenView> Tokens) : FRest(Tokens) {}
  explicit TTokenFeed(const TSourceText& Source) : FParser(std::in_place, Source), FBytes(Source.Size()) {}

  // The next tokens; empty at the end. Valid until the next call.
  std::span<const TTokenView> Next() {
    if (!FParser) return std::exchange(FRest, {});
    return {FBatch.data(), FParser->NextTokens(FBatch.data(), FBatch.size())};
  }
  // About how many tokens there are, to make room for what they give.
  std::size_t SizeHint() const { return FParser ? FBytes / 5 : FRest.size(); }

private:
  std::span<const TTokenView> FRest;
  std::optional<TTokenizer> FParser;
  std::size_t FBytes = 0;
  std::array<TTokenView, 256> FBatch;
};

bool IsRoutineWord(TWord Word) {
  return Word == wProcedure || Word == wFunction || Word == wConstructor || Word == wDestructor || Word == wOperator;
}

TRoutineWord RoutineWordOf(TWord Word) {
  switch (Word) {
  case wProcedure: return TRoutineWord::Procedure;
  case wFunction: return TRoutineWord::Function;
  case wConstructor: return TRoutineWord::Constructor;
  case wDestructor: return TRoutineWord::Destructor;
  case wOperator: return TRoutineWord::Operator;
  default: return TRoutineWord::None;
  }
}

bool IsNameLike(TWord Word) { return Word == wName || Word >= wFirstSoft; }

bool IsVisibilityWord(TWord Word) {
  return Word == wPrivate || Word == wProtected || Word == wPublic || Word == wPublished || Word == wAutomated ||
         Word == wStrict;
}

// The directive's word after "{$" or "(*$", lowered, when it is one the
// structure keeps.
std::optional<TDirectiveKind> DirectiveKindOf(std::string_view Text) {
  std::size_t Pos = Text.size() > 1 && Text[0] == '{' ? 2 : 3;
  if (Pos > Text.size()) return std::nullopt;
  char Word[10];
  std::size_t Length = 0;
  while (Pos < Text.size() && Length < sizeof Word) {
    const unsigned char C = Lower(static_cast<unsigned char>(Text[Pos]));
    if (C < 'a' || C > 'z') break;
    Word[Length++] = static_cast<char>(C);
    ++Pos;
  }
  const std::string_view Found(Word, Length);
  if (Found == "region") return TDirectiveKind::Region;
  if (Found == "endregion") return TDirectiveKind::EndRegion;
  if (!IncludedFileName(Text).empty()) return TDirectiveKind::Include;
  return std::nullopt;
}

// A block opened in statements and not yet closed.
struct TOpenBlock {
  std::int32_t Pair;
  TBlockKind Kind;
};

// Beyond this nesting of types, records and routines the scan stops
// descending and skips the nested text as balanced tokens.
constexpr int MaxDepth = 48;

// One level more of that nesting while it lives.
class TDeeper {
public:
  explicit TDeeper(int& Depth) : FDepth(Depth) { ++FDepth; }
  ~TDeeper() { --FDepth; }
  TDeeper(const TDeeper&) = delete;
  TDeeper& operator=(const TDeeper&) = delete;

private:
  int& FDepth;
};

} // namespace

class TStructureScan {
public:
  explicit TStructureScan(TTokenFeed Feed) : FFeed(std::move(Feed)) {}

  TUnitStructure Run() {
    if (FRing.size() != RingSize) FRing.resize(RingSize);
    // Measured over real code: about one pair per seventeen tokens and one
    // item per thirty; room for them at once saves the copies of growing.
    FResult.FBlocks.reserve(FFeed.SizeHint() / 16 + 16);
    FResult.FItems.reserve(FFeed.SizeHint() / 32 + 16);
    Fill();
    EmitDirectives();
    ParseUnit();
    while (!AtEnd()) {
      const std::size_t Before = FPos;
      ParseTopLevel();
      if (FPos == Before) Advance();
    }
    FlushDirectives();
    Finish();
    return std::move(FResult);
  }

private:
  // ---- The records and moving over them.

  // Filters the stream into the ring until FillChunk records lie ahead of
  // FPos, or the stream ends (then the records after the last are all
  // wEof sentinels).
  void Fill() {
    const TKeywordTable& Table = KeywordTable();
    const std::size_t Target = FPos + FillChunk + LookAhead;
    while (FFilled < Target) {
      if (FBatch.empty()) {
        FBatch = FFeed.Next();
        if (FBatch.empty()) break;
      }
      const TTokenView& Token = FBatch.front();
      FBatch = FBatch.subspan(1);
      const auto I = static_cast<std::uint32_t>(FNextTok++);
      TSig Sig;
      switch (Token.Kind) {
      case tkIdentifier:
      case tkReserved: Sig.Word = Table.Find(Token.Text); break;
      case tkString: Sig.Word = wString; break;
      case tkNumber: Sig.Word = wNumber; break;
      case tkSymbol:
        Sig.Word = wSymbol;
        Sig.Sym = Token.Text.size() == 1 ? Token.Text[0] : '\0';
        break;
      case tkPreprocessor:
        FDirectiveSince = true;
        if (const std::optional<TDirectiveKind> Kind = DirectiveKindOf(Token.Text))
          FDirectives.push_back({FFilled, Token, *Kind});
        continue;
      default: continue;
      }
      Sig.Data = Token.Text.data();
      Sig.Length = static_cast<std::uint32_t>(Token.Text.size());
      Sig.Tok = I;
      Sig.Line = Token.Line;
      Sig.Column = Token.Column;
      Sig.DirectiveBefore = FDirectiveSince;
      FDirectiveSince = false;
      // "&begin" read by the classic rules is "&" and a word: a name all the same.
      if (Sig.Word >= wBegin && FFilled > FPos) {
        const TSig& Amp = At(FFilled - 1);
        if (Amp.Sym == '&' && Amp.Word == wSymbol && Amp.Line == Token.Line && Amp.Column + 1 == Token.Column) {
          --FFilled;
          Sig.Word = wName;
        }
      }
      FRing[FFilled++ & RingMask] = Sig;
    }
    if (FFilled < Target && !FDone) {
      FDone = true;
      FEndOfText = FFilled == 0 ? TPlace{0, 1} : TPlace{At(FFilled - 1).Line, At(FFilled - 1).Column +
                                                                                  static_cast<std::int32_t>(At(FFilled - 1).Length)};
      for (std::size_t I = 0; I <= LookAhead; ++I) FRing[(FFilled + I) & RingMask] = TSig{};
    }
  }

  const TSig& At(std::size_t Pos) const { return FRing[Pos & RingMask]; }
  bool Real(std::size_t Pos) const { return Pos < FFilled && Pos + Behind >= FPos; }

  bool AtEnd() const { return At(FPos).Word == wEof; }
  TWord W(std::size_t Ahead = 0) const { return At(FPos + Ahead).Word; }
  bool Sym(char C, std::size_t Ahead = 0) const {
    const TSig& Sig = At(FPos + Ahead);
    return Sig.Word == wSymbol && Sig.Sym == C;
  }
  std::string_view Text(std::size_t SigPos) const {
    if (!Real(SigPos)) return {};
    return {At(SigPos).Data, At(SigPos).Length};
  }
  TPlace PlaceOf(std::size_t SigPos) const {
    if (!Real(SigPos)) return FEndOfText;
    return {At(SigPos).Line, At(SigPos).Column};
  }
  std::int32_t LengthOf(std::size_t SigPos) const { return Real(SigPos) ? static_cast<std::int32_t>(At(SigPos).Length) : 0; }
  TPlace EndOf(std::size_t SigPos) const {
    if (!Real(SigPos)) return FEndOfText;
    return {At(SigPos).Line, At(SigPos).Column + LengthOf(SigPos)};
  }
  // Whether a directive stands between the record before SigPos and it.
  bool DirectiveBefore(std::size_t SigPos) const { return Real(SigPos) && At(SigPos).DirectiveBefore; }
  TPlace EndOfText() const { return FEndOfText; }
  // Just past the last record consumed.
  TPlace EndOfLast() const { return FPos == 0 ? PlaceOf(0) : EndOf(FPos - 1); }

  void Advance() {
    if (FPos < FFilled) ++FPos;
    if (!FDone && FPos + LookAhead >= FFilled) Fill();
    EmitDirectives();
  }

  // ---- Include and region directives, placed where they stand among the items.

  void EmitDirectives() {
    // Those after the last record wait for the end, outside every item.
    while (FNextDirective < FDirectives.size() && FDirectives[FNextDirective].SigPos <= FPos && !AtEnd())
      Emit(FDirectives[FNextDirective++]);
  }
  void FlushDirectives() {
    while (FNextDirective < FDirectives.size()) Emit(FDirectives[FNextDirective++]);
    // A region never closed runs to the end of the text, and at least over
    // its own directive, which may be all that stands after the last token.
    for (const std::int32_t Open : FRegions)
      FResult.FItems[Open].End = std::max(EndOfText(), FResult.FItems[Open].End);
  }
  void Emit(const TDirective& Directive) {
    const TTokenView& Token = Directive.Token;
    const TPlace Start{Token.Line, Token.Column};
    const TPlace End{Token.Line, Token.Column + static_cast<std::int32_t>(Token.Text.size())};
    switch (Directive.Kind) {
    case TDirectiveKind::Include: {
      const std::string_view Name = IncludedFileName(Token.Text);
      TStructureItem& Item = NewItem(TItemKind::Include, Start);
      Item.Name = Name;
      Item.NameAt = {Token.Line, Token.Column + static_cast<std::int32_t>(Name.data() - Token.Text.data())};
      Item.End = End;
      break;
    }
    case TDirectiveKind::Region: {
      TStructureItem& Item = NewItem(TItemKind::Region, Start);
      Item.Name = RegionText(Token.Text);
      if (!Item.Name.empty())
        Item.NameAt = {Token.Line, Token.Column + static_cast<std::int32_t>(Item.Name.data() - Token.Text.data())};
      Item.End = End;
      FRegions.push_back(static_cast<std::int32_t>(FResult.FItems.size() - 1));
      break;
    }
    case TDirectiveKind::EndRegion:
      if (!FRegions.empty()) {
        FResult.FItems[FRegions.back()].End = End;
        FRegions.pop_back();
      }
      break;
    }
  }
  static std::string_view RegionText(std::string_view Directive) {
    std::size_t Begin = Directive[0] == '{' ? 2 : 3;
    while (Begin < Directive.size() && Lower(static_cast<unsigned char>(Directive[Begin])) >= 'a' &&
           Lower(static_cast<unsigned char>(Directive[Begin])) <= 'z')
      ++Begin;
    std::size_t End = Directive.size();
    if (End > Begin && Directive[End - 1] == '}') --End;
    else if (End > Begin + 1 && Directive[End - 1] == ')' && Directive[End - 2] == '*') End -= 2;
    while (Begin < End && static_cast<unsigned char>(Directive[Begin]) <= 32) ++Begin;
    while (End > Begin && static_cast<unsigned char>(Directive[End - 1]) <= 32) --End;
    if (End - Begin >= 2 && Directive[Begin] == '\'' && Directive[End - 1] == '\'') ++Begin, --End;
    return Directive.substr(Begin, End - Begin);
  }

  // ---- Items.

  TStructureItem& NewItem(TItemKind Kind, TPlace Start) {
    TStructureItem& Item = FResult.FItems.emplace_back();
    Item.Kind = Kind;
    Item.Section = FSection;
    Item.Start = Start;
    Item.NameAt = Start;
    Item.Parent = FParent;
    return Item;
  }
  std::int32_t Open(TItemKind Kind, std::size_t StartSig) {
    NewItem(Kind, PlaceOf(StartSig));
    return static_cast<std::int32_t>(FResult.FItems.size() - 1);
  }
  // "&begin" of the modern syntax declares "begin".
  void SetName(std::int32_t Index, std::size_t NameSig) {
    TStructureItem& Item = FResult.FItems[Index];
    Item.Name = Text(NameSig);
    Item.NameAt = PlaceOf(NameSig);
    if (Item.Name.size() > 1 && Item.Name[0] == '&') {
      Item.Name.remove_prefix(1);
      ++Item.NameAt.Column;
    }
  }
  void Close(std::int32_t Index) {
    TStructureItem& Item = FResult.FItems[Index];
    Item.End = std::max(EndOfLast(), Item.Start);
  }
  TStructureItem& ItemRef(std::int32_t Index) { return FResult.FItems[Index]; }

  // A view from the first byte of one record to the last byte of another.
  std::string_view Span(std::size_t First, std::size_t Last) const {
    if (First > Last || !Real(First) || !Real(Last)) return {};
    const std::string_view A = Text(First), B = Text(Last);
    if (B.data() + B.size() < A.data()) return {};
    return {A.data(), static_cast<std::size_t>(B.data() + B.size() - A.data())};
  }

  // The dotted name that starts at the record at FPos ("System.SysUtils"),
  // read past: a header's and a used unit's.
  std::string_view ReadDottedName() {
    const std::size_t First = FPos;
    std::size_t Last = FPos;
    Advance();
    while (Sym('.') && IsNameLike(W(1))) {
      Advance();
      Last = FPos;
      Advance();
    }
    return Span(First, Last);
  }

  // ---- Block pairs.

  std::int32_t OpenPair(TBlockKind Kind, std::size_t SigPos) {
    TBlockPair& Pair = FResult.FBlocks.emplace_back();
    Pair.Kind = Kind;
    Pair.Open = PlaceOf(SigPos);
    Pair.OpenLength = LengthOf(SigPos);
    return static_cast<std::int32_t>(FResult.FBlocks.size() - 1);
  }
  // The pair of a type's body opens at its word ("class"), after the pairs
  // of its ancestors' brackets were made: it goes in before them, which are
  // closed and held by no one.
  std::int32_t OpenPairBefore(TBlockKind Kind, std::size_t SigPos) {
    std::vector<TBlockPair>& Blocks = FResult.FBlocks;
    const TPlace Place = PlaceOf(SigPos);
    std::size_t At = Blocks.size();
    while (At > 0 && Place < Blocks[At - 1].Open) --At;
    if (At == Blocks.size()) return OpenPair(Kind, SigPos);
    TBlockPair Pair;
    Pair.Kind = Kind;
    Pair.Open = Place;
    Pair.OpenLength = LengthOf(SigPos);
    Blocks.insert(Blocks.begin() + static_cast<std::ptrdiff_t>(At), Pair);
    // The pairs it went in before opened after its word, so they closed last.
    std::vector<std::int32_t>& ByClose = FResult.FBlocksByClose;
    for (std::size_t I = ByClose.size(); I > 0 && ByClose[I - 1] >= static_cast<std::int32_t>(At); --I) ++ByClose[I - 1];
    return static_cast<std::int32_t>(At);
  }
  void ClosePair(std::int32_t Pair, std::size_t SigPos) {
    TBlockPair& Block = FResult.FBlocks[Pair];
    if (Block.Close.Valid()) return;
    Block.Close = PlaceOf(SigPos);
    Block.CloseLength = LengthOf(SigPos);
    // The scan closes pairs at their closing tokens, in the order of the text.
    FResult.FBlocksByClose.push_back(Pair);
  }

  // From an opening bracket to its partner, recording the pairs inside,
  // ending at the partner (consumed), or early before a ";" that stands at
  // the outside of a statement, or before a word no bracket holds.
  void SkipBrackets() {
    std::int32_t Stack[MaxDepth];
    char Want[MaxDepth];
    int Depth = 0;
    do {
      if (Sym('(') || Sym('[')) {
        const bool Paren = Sym('(');
        if (Depth < MaxDepth) {
          Stack[Depth] = OpenPair(Paren ? TBlockKind::Paren : TBlockKind::Bracket, FPos);
          Want[Depth++] = Paren ? ')' : ']';
        }
      } else if (Sym(')') || Sym(']')) {
        // A closer of the wrong kind is passed over, as broken code has them.
        if (Depth > 0 && Sym(Want[Depth - 1])) ClosePair(Stack[--Depth], FPos);
      } else if (W() == wBegin || W() == wImplementation || W() == wEnd || IsRoutineWord(W()) || W() == wType) {
        return;
      }
      Advance();
    } while (Depth > 0 && !AtEnd());
  }

  // Up to the ";" that ends a declaration (consumed), over brackets.
  // Stops before the words that begin something else, so that a missing
  // ";" loses one declaration and not the file; InType, also before a
  // visibility word (a property's specifiers hold "default", "read",
  // "index"..., but none of those).
  void SkipToSemicolon(bool InType = false) {
    while (!AtEnd()) {
      if (Sym(';')) {
        Advance();
        return;
      }
      if (Sym('(') || Sym('[')) {
        SkipBrackets();
        continue;
      }
      if (IsSectionBoundary(W()) || (InType && IsVisibilityWord(W()))) return;
      Advance();
    }
  }

  static bool IsSectionBoundary(TWord Word) {
    switch (Word) {
    case wBegin: case wEnd: case wType: case wConst: case wVar: case wThreadvar: case wResourcestring:
    case wProcedure: case wFunction: case wConstructor: case wDestructor: case wImplementation:
    case wInitialization: case wFinalization: case wUses: case wProperty: case wLabel: case wClass:
    case wAsm: case wTry: case wRepeat: case wUntil: case wExports: case wInterface: case wRecord:
    case wObject: case wDispinterface:
      return true;
    default: return false;
    }
  }

  // ---- The unit and its top level.

  void ParseUnit() {
    if (AtEnd()) return;
    TItemKind Kind;
    switch (W()) {
    case wUnit: Kind = TItemKind::Unit; break;
    case wProgram: Kind = TItemKind::Program; break;
    case wLibrary: Kind = TItemKind::Library; break;
    case wPackage: Kind = TItemKind::Package; FIsPackage = true; break;
    default: return;
    }
    FHasHeader = true;
    const std::int32_t Item = Open(Kind, FPos);
    FHeader = Item;
    Advance();
    if (IsNameLike(W())) {
      const std::size_t First = FPos;
      ItemRef(Item).Name = ReadDottedName();
      ItemRef(Item).NameAt = PlaceOf(First);
    }
    SkipToSemicolon();
  }

  void ParseTopLevel() {
    // A name followed by ":" or "," can only be a field of a class whose
    // head lies in another file, or a variable of a var section there.
    if (IsNameLike(W()) && ((Sym(':', 1) && !Sym('=', 2)) || Sym(',', 1))) {
      if (FSection == TSection::None) FMembersOfAClass = true;
      ParseNames(FSection == TSection::None ? TItemKind::Field : TItemKind::Variable, false);
      return;
    }
    if (IsNameLike(W()) && (Sym('=', 1) || (Sym('<', 1) && W() != wOperator))) {
      ParseTypeDeclaration();
      return;
    }
    switch (W()) {
    case wInterface: OpenSection(TItemKind::InterfaceSection, TSection::Interface); Advance(); return;
    case wImplementation: OpenSection(TItemKind::ImplementationSection, TSection::Implementation); Advance(); return;
    case wInitialization:
    case wFinalization: {
      const bool Init = W() == wInitialization;
      OpenSection(Init ? TItemKind::InitializationSection : TItemKind::FinalizationSection,
                  Init ? TSection::Initialization : TSection::Finalization);
      Advance();
      ParseStatements(-1);
      return;
    }
    case wBegin: {
      if (FHasHeader) OpenSection(TItemKind::MainBlock, FSection);
      ParseStatements(OpenPair(TBlockKind::Begin, FPos));
      return;
    }
    case wAsm: ParseStatements(OpenPair(TBlockKind::Asm, FPos)); return;
    case wUses: ParseUses(); return;
    case wRequires:
    case wContains:
      if (FIsPackage) ParseUses();
      else Advance();
      return;
    case wType: Advance(); ParseTypeSection(); return;
    case wConst: Advance(); ParseConstSection(TItemKind::Constant); return;
    case wResourcestring: Advance(); ParseConstSection(TItemKind::ResourceString); return;
    case wVar:
    case wThreadvar: Advance(); ParseVarSection(TItemKind::Variable); return;
    case wLabel: ParseLabels(); return;
    case wExports: SkipToSemicolon(); return;
    case wClass:
      if (IsRoutineWord(W(1))) {
        ParseRoutine(-1, false, FVisibility);
        return;
      }
      FMembersOfAClass = FMembersOfAClass || !FHasHeader;
      ParseMember(-1);  // "class var", "class property" of a fragment
      return;
    case wProperty:
      FMembersOfAClass = FMembersOfAClass || !FHasHeader;
      ParseProperty(false);
      return;
    case wGeneric:
      if (IsRoutineWord(W(1))) {
        Advance();
        ParseRoutine(-1, false, FVisibility);
      } else {
        Advance();
      }
      return;
    case wStrict: case wPrivate: case wProtected: case wPublic: case wPublished: case wAutomated:
      // The members of a class that another file opens.
      if (!FHasHeader) {
        FMembersOfAClass = true;
        TakeVisibility();
        return;
      }
      Advance();
      return;
    case wCase:
    case wTry:
    case wRepeat:
      // Statements with no routine around them: a fragment of a body.
      ParseStatements(OpenPair(W() == wCase ? TBlockKind::Case : W() == wTry ? TBlockKind::Try : TBlockKind::Repeat, FPos));
      return;
    default:
      if (IsRoutineWord(W()) && !(W() == wOperator && !StartsOperatorHeading())) {
        ParseRoutine(-1, false, FVisibility);
        return;
      }
      if (Sym('(') || Sym('[')) {
        SkipBrackets();
        return;
      }
      Advance();
      return;
    }
  }

  // "operator" begins a heading when a name or an operator symbol follows
  // it, not when it is a variable ("Operator := 1").
  bool StartsOperatorHeading() const {
    if (IsNameLike(W(1)) && !Sym(':', 2)) return true;
    if (W(1) == wSymbol) return !(Sym(':', 1) && Sym('=', 2) && !Sym('(', 3));
    return W(1) == wIn;
  }

  void OpenSection(TItemKind Kind, TSection Section) {
    CloseSection();
    FSection = Section;
    FVisibility = TVisibility::Default;
    FOpenSection = Open(Kind, FPos);
  }
  void CloseSection() {
    if (FOpenSection < 0) return;
    Close(FOpenSection);
    FOpenSection = -1;
  }

  void Finish() {
    CloseSection();
    for (const std::int32_t Heading : FBareHeadings) {
      if (FMembersOfAClass) ItemRef(Heading).Kind = TItemKind::Method;
      else ItemRef(Heading).Visibility = TVisibility::Default;
    }
    if (FHeader >= 0) ItemRef(FHeader).End = EndOfText();
    // Every item is made while its parent is being read, so descendants
    // follow their ancestor directly and the subtrees follow from the parents.
    std::vector<TStructureItem>& Items = FResult.FItems;
    for (std::size_t I = 0; I < Items.size(); ++I) Items[I].SubtreeEnd = static_cast<std::int32_t>(I + 1);
    for (std::size_t I = Items.size(); I-- > 0;)
      if (Items[I].Parent >= 0) Items[Items[I].Parent].SubtreeEnd = std::max(Items[Items[I].Parent].SubtreeEnd, Items[I].SubtreeEnd);
    LinkCounterparts();
    FResult.IndexTopNames();
    for (std::size_t I = 0; I < Items.size(); ++I)
      if (Items[I].Kind >= TItemKind::InterfaceSection && Items[I].Kind <= TItemKind::MainBlock)
        FResult.FSections.push_back(static_cast<std::int32_t>(I));
  }

  // ---- uses, requires, contains.

  void ParseUses() {
    const std::int32_t Clause = Open(TItemKind::Uses, FPos);
    const std::int32_t Outer = FParent;
    FParent = Clause;
    Advance();
    bool WantName = true;
    while (!AtEnd()) {
      if (IsNameLike(W()) && (WantName || DirectiveBefore(FPos))) {
        const std::size_t First = FPos;
        const std::string_view Name = ReadDottedName();
        const std::int32_t Unit = Open(TItemKind::UsedUnit, First);
        ItemRef(Unit).Name = Name;
        if (W() == wIn && W(1) == wString) {
          Advance();
          const std::string_view File = Text(FPos);
          ItemRef(Unit).Detail = File.size() >= 2 && File.back() == '\'' ? File.substr(1, File.size() - 2) : File.substr(1);
          while (W() == wString) Advance();
        }
        Close(Unit);
        WantName = false;
      } else if (Sym(',')) {
        WantName = true;
        Advance();
      } else {
        if (Sym(';')) Advance();
        break;
      }
    }
    FParent = Outer;
    Close(Clause);
  }

  // ---- Declaration sections.

  // Names at FPos separated by ",", then ":" and a type, up to the ";":
  // one item of Kind for each. Record: fields of a record's variant part,
  // which may end at ")" or "end" without a ";".
  void ParseNames(TItemKind Kind, bool ClassMember) {
    // Up to this many names get the range of the whole declaration; the
    // rest keep the range of their name.
    constexpr int Ranged = 16;
    std::int32_t Names[Ranged];
    int Count = 0;
    std::int32_t Last = -1;
    const std::int32_t Outer = FParent;
    while (IsNameLike(W())) {
      FParent = Outer;
      Last = Open(Kind, FPos);
      // A directive after the name goes with it; an anonymous record's
      // fields belong to the last name.
      FParent = Last;
      SetName(Last, FPos);
      ItemRef(Last).Visibility = FVisibility;
      if (ClassMember) ItemRef(Last).Flags |= ifClassMember;
      if (Count < Ranged) Names[Count++] = Last;
      Advance();
      Close(Last);
      if (!Sym(',')) break;
      Advance();
    }
    bool Procedural = false;
    if (Sym(':')) {
      Advance();
      Procedural = W() == wProcedure || W() == wFunction || W() == wReference;
      ParseTypeExpression(Last, ';');
    }
    if (Sym('=')) {
      Advance();
      SkipValue();
    } else if (W() == wName && EqualsWord(FPos, "absolute")) {
      SkipValue();
    }
    SkipHints();
    if (Sym(';')) Advance();
    // "P: function(X: Integer): Integer; cdecl; external;"
    while (Procedural && (W() == wDirective || W() == wExternal || (IsNameLike(W()) && Sym(';', 1))) && !Sym(':', 1) &&
           !Sym(',', 1)) {
      Advance();
      SkipToSemicolon();
    }
    FParent = Outer;
    for (int I = 0; I < Count; ++I) ItemRef(Names[I]).End = EndOfLast();
  }

  bool EqualsWord(std::size_t SigPos, std::string_view Word) const {
    const std::string_view Have = Text(SigPos);
    if (Have.size() != Word.size()) return false;
    for (std::size_t I = 0; I < Have.size(); ++I)
      if (Lower(static_cast<unsigned char>(Have[I])) != static_cast<unsigned char>(Word[I])) return false;
    return true;
  }

  // An initial value or a constant's value, up to the ";" (not consumed)
  // that ends it at the outside of its brackets.
  void SkipValue() {
    while (!AtEnd() && !Sym(';')) {
      if (Sym('(') || Sym('[')) {
        SkipBrackets();
        continue;
      }
      if (Sym(')') || Sym(']')) return;
      if (IsSectionBoundary(W()) && W() != wRecord && W() != wClass) return;
      Advance();
    }
  }

  // Hints after a declaration: "deprecated 'use X'", "platform", "library", "experimental".
  // Hints before the ";" of a declaration: "deprecated 'use X'", "platform".
  void SkipHints() {
    while (IsHintStart()) {
      Advance();
      while (W() == wString) Advance();
    }
  }
  bool IsHint(std::size_t SigPos) const {
    return At(SigPos).Word == wLibrary || EqualsWord(SigPos, "deprecated") || EqualsWord(SigPos, "platform") ||
           EqualsWord(SigPos, "experimental");
  }

  void ParseVarSection(TItemKind Kind) {
    while (IsNameLike(W()) && (Sym(':', 1) || Sym(',', 1))) ParseNames(Kind, false);
  }

  void ParseConstSection(TItemKind Kind) {
    while (IsNameLike(W()) && (Sym('=', 1) || Sym(':', 1))) {
      const std::int32_t Item = Open(Kind, FPos);
      SetName(Item, FPos);
      ItemRef(Item).Visibility = FVisibility;
      const std::int32_t Outer = FParent;
      FParent = Item;
      Advance();
      if (Sym(':')) {
        Advance();
        ParseTypeExpression(Item, '=');
      }
      if (Sym('=')) {
        Advance();
        SkipValue();
      }
      SkipHints();
      if (Sym(';')) Advance();
      FParent = Outer;
      Close(Item);
    }
  }

  void ParseLabels() {
    Advance();
    while (W() == wName || W() == wNumber) {
      const std::int32_t Item = Open(TItemKind::Label, FPos);
      SetName(Item, FPos);
      Advance();
      Close(Item);
      if (!Sym(',')) break;
      Advance();
    }
    if (Sym(';')) Advance();
  }

  void ParseTypeSection() {
    for (;;) {
      if (Sym('[')) {
        SkipBrackets();
        continue;
      }
      if (W() == wGeneric && IsNameLike(W(1))) Advance();
      if (IsNameLike(W()) && (Sym('=', 1) || Sym('<', 1))) {
        ParseTypeDeclaration();
        continue;
      }
      return;
    }
  }

  // "Name [<params>] = type;" with FPos on Name.
  void ParseTypeDeclaration() {
    const bool Generic = FPos > 0 && At(FPos - 1).Word == wGeneric;
    const std::int32_t Item = Open(TItemKind::Type, Generic ? FPos - 1 : FPos);
    const std::int32_t Outer = FParent;
    FParent = Item;
    SetName(Item, FPos);
    ItemRef(Item).Visibility = FVisibility;
    Advance();
    if (Sym('<')) {
      ItemRef(Item).Flags |= ifGeneric;
      SkipAngles();
    }
    if (Generic) ItemRef(Item).Flags |= ifGeneric;
    if (Sym('=')) {
      Advance();
      ParseTypeBody(Item);
    } else {
      SkipToSemicolon();
    }
    FParent = Outer;
    Close(Item);
  }

  // "<T, U: class>" after a generic's name.
  // Type parameters and their constraints ("<T: class, constructor; U>"),
  // at FPos on "<": passed over when their ">" follows within reach with
  // nothing between that a parameter list cannot hold, else only the "<"
  // (a comparison in broken code).
  void SkipAngles() {
    constexpr std::size_t Reach = 64;
    int Depth = 0;
    for (std::size_t I = 0; I < Reach; ++I) {
      const TWord Word = W(I);
      if (Sym('<', I)) {
        ++Depth;
      } else if (Sym('>', I)) {
        if (--Depth == 0) {
          for (std::size_t Step = 0; Step <= I; ++Step) Advance();
          return;
        }
      } else if (!(IsNameLike(Word) || Word == wClass || Word == wRecord || Word == wConstructor ||
                   Word == wInterface || Sym(',', I) || Sym(';', I) || Sym(':', I) || Sym('.', I))) {
        break;
      }
    }
    Advance();
  }

  // The type after "Name =", up to and including its ";", setting Item's kind.
  void ParseTypeBody(std::int32_t Item) {
    if (W() == wType && W(1) != wHelper) Advance();  // "type Integer": a distinct type of the same kind
    while (W() == wPacked || W() == wBitpacked) Advance();
    const std::size_t Word = FPos;
    switch (W()) {
    case wClass:
      Advance();
      if (Sym(';')) {
        ItemRef(Item).Kind = TItemKind::Class;
        ItemRef(Item).Flags |= ifForward;
        break;
      }
      if (W() == wOf) {
        ItemRef(Item).Kind = TItemKind::ClassReference;
        Advance();
        const std::size_t First = FPos;
        SkipToSemicolonKeeping();
        ItemRef(Item).Detail = Span(First, FPos - 1);
        if (Sym(';')) Advance();
        SkipHintsAfter();
        return;
      }
      if (W() == wHelper) {
        ParseHelper(Item, Word);
        return;
      }
      ItemRef(Item).Kind = TItemKind::Class;
      while (W() == wAbstract || W() == wSealed) Advance();
      ParseClassLike(Item, Word, TBlockKind::Class, false);
      return;
    case wObject:
      Advance();
      ItemRef(Item).Kind = TItemKind::Object;
      while (W() == wAbstract || W() == wSealed) Advance();
      ParseClassLike(Item, Word, TBlockKind::Class, false);
      return;
    case wInterface:
    case wDispinterface:
      Advance();
      ItemRef(Item).Kind = TItemKind::Interface;
      if (Sym(';')) {
        ItemRef(Item).Flags |= ifForward;
        break;
      }
      ParseClassLike(Item, Word, TBlockKind::Class, true);
      return;
    case wRecord:
      Advance();
      if (W() == wHelper) {
        ParseHelper(Item, Word);
        return;
      }
      ItemRef(Item).Kind = TItemKind::Record;
      ParseMembersBody(Item, Word, TBlockKind::Record);
      if (Sym(';')) Advance();
      SkipHintsAfter();
      return;
    case wType:  // "type helper for Integer"
      Advance();
      ParseHelper(Item, Word);
      return;
    case wSymbol:
      if (Sym('(')) {
        ParseEnum(Item);
        break;
      }
      SkipTypeRest(Item);
      break;
    case wProcedure:
    case wFunction:
    case wReference:
      SkipProceduralType();
      return;
    default: SkipTypeRest(Item); break;
    }
    if (Sym(';')) Advance();
    SkipHintsAfter();
  }

  void SkipHintsAfter() {
    while (IsHintStart()) {
      Advance();
      while (W() == wString) Advance();
      if (Sym(';')) Advance();
    }
  }
  bool IsHintStart() const { return (W() == wDirective || W() == wLibrary) && IsHint(FPos) && !Sym('=', 1) && !Sym(':', 1); }

  void SkipToSemicolonKeeping() {
    while (!AtEnd() && !Sym(';') && !IsSectionBoundary(W())) {
      if (Sym('(') || Sym('[')) {
        SkipBrackets();
        continue;
      }
      Advance();
    }
  }

  // Alias, pointer, set, array, subrange, specialization: up to the ";"
  // (not consumed); an array of records gets its fields.
  void SkipTypeRest(std::int32_t Item) {
    ItemRef(Item).Kind = TItemKind::Type;
    ParseTypeExpression(Item, ';');
  }

  // A type after ":" or "=" up to Stop, ";", ")" or "end" at the outside
  // (none consumed). Records, objects and classes inside it are read with
  // their members as children of Owner.
  void ParseTypeExpression(std::int32_t Owner, char Stop) {
    if (W() == wProcedure || W() == wFunction || W() == wReference) {
      SkipProceduralTypeHeading();
      return;
    }
    while (!AtEnd()) {
      if (Sym(Stop) || Sym(';') || Sym(')') || Sym(']')) return;
      if (Sym('(') || Sym('[')) {
        SkipBrackets();
        continue;
      }
      if (W() == wRecord || W() == wObject) {
        const std::size_t Word = FPos;
        Advance();
        if (Owner >= 0) {
          const std::int32_t Outer = FParent;
          FParent = Owner;
          ParseMembersBody(Owner, Word, TBlockKind::Record);
          FParent = Outer;
        } else {
          SkipToEnd(Word, TBlockKind::Record);
        }
        continue;
      }
      if (W() == wEnd || (IsSectionBoundary(W()) && W() != wClass) || W() == wProperty) return;
      Advance();
    }
  }

  // "procedure(A: Integer) of object", "reference to function: T", up to
  // its ";" and directives.
  void SkipProceduralType() {
    SkipProceduralTypeHeading();
    if (Sym(';')) Advance();
    // "TProc = procedure; stdcall;"
    while ((W() == wDirective || (IsNameLike(W()) && Sym(';', 1))) && !Sym('=', 1) && !Sym(':', 1) &&
           !Sym(',', 1)) {
      Advance();
      SkipToSemicolon();
    }
  }
  void SkipProceduralTypeHeading() {
    if (W() == wReference) {
      Advance();
      if (EqualsWord(FPos, "to")) Advance();
    }
    if (W() == wProcedure || W() == wFunction) Advance();
    if (Sym('(')) SkipBrackets();
    if (Sym(':')) {
      Advance();
      while (IsNameLike(W()) || Sym('.') || W() == wString) {
        Advance();
        if (Sym('<')) SkipAngles();
      }
    }
    if (W() == wOf && W(1) == wObject) {
      Advance();
      Advance();
    }
    if (EqualsWord(FPos, "is") && EqualsWord(FPos + 1, "nested")) {
      Advance();
      Advance();
    }
  }

  void ParseEnum(std::int32_t Item) {
    ItemRef(Item).Kind = TItemKind::Enum;
    const std::int32_t Pair = OpenPair(TBlockKind::Paren, FPos);
    Advance();
    while (!AtEnd()) {
      if (IsNameLike(W())) {
        const std::int32_t Value = Open(TItemKind::EnumValue, FPos);
        SetName(Value, FPos);
        Advance();
        if (Sym('=') || Sym(':')) {
          Advance();
          while (!AtEnd() && !Sym(',') && !Sym(')') && !Sym(';') && !IsSectionBoundary(W())) {
            if (Sym('(') || Sym('[')) SkipBrackets();
            else Advance();
          }
        }
        Close(Value);
      }
      if (Sym(',')) {
        Advance();
        continue;
      }
      if (Sym(')')) {
        ClosePair(Pair, FPos);
        Advance();
        // "(a, b)..c" would be a subrange; rare enough to read as the enum it starts with.
        break;
      }
      if (!IsNameLike(W())) break;
    }
    SkipToSemicolonKeeping();
  }

  void ParseHelper(std::int32_t Item, std::size_t Word) {
    ItemRef(Item).Kind = TItemKind::Helper;
    Advance();  // "helper"
    if (Sym('(')) SkipBrackets();
    if (W() == wFor) {
      Advance();
      const std::size_t First = FPos;
      while (IsNameLike(W()) || Sym('.')) Advance();
      if (Sym('<')) SkipAngles();
      if (FPos > First) ItemRef(Item).Detail = Span(First, FPos - 1);
    }
    ParseMembersBody(Item, Word, TBlockKind::Class);
    if (Sym(';')) Advance();
    SkipHintsAfter();
  }

  // After "class", "object" or "interface": ancestors, a GUID, and the
  // body unless ";" follows at once.
  void ParseClassLike(std::int32_t Item, std::size_t Word, TBlockKind Block, bool IsInterface) {
    // "class external 'java.lang' name 'StringBuffer'"
    if (W() == wExternal) {
      Advance();
      while (W() == wString || (W() == wDirective && EqualsWord(FPos, "name"))) Advance();
    }
    if (Sym('(')) {
      const std::size_t Open = FPos;
      SkipBrackets();
      if (FPos > Open + 2) ItemRef(Item).Detail = Span(Open + 1, FPos - 2);
    }
    if (IsInterface && Sym('[')) SkipBrackets();
    if (Sym(';')) {
      // "TFoo = class;" declares ahead; "EFoo = class(Exception);" is whole.
      if (ItemRef(Item).Detail.empty() && !IsInterface) ItemRef(Item).Flags |= ifForward;
      Advance();
      SkipHintsAfter();
      return;
    }
    ParseMembersBody(Item, Word, Block);
    if (Sym(';')) Advance();
    SkipHintsAfter();
  }

  // A type's members up to its "end" (consumed), the pair opened at Word.
  void ParseMembersBody(std::int32_t Item, std::size_t Word, TBlockKind Block) {
    const std::int32_t Pair = OpenPairBefore(Block, Word);
    if (FDepth >= MaxDepth) {
      SkipToEndFrom(Pair);
      return;
    }
    const TDeeper Deeper(FDepth);
    const TVisibility OuterVisibility = FVisibility;
    FVisibility = TVisibility::Default;
    const std::int32_t Outer = FParent;
    FParent = Item;
    while (!AtEnd()) {
      if (W() == wEnd) {
        ClosePair(Pair, FPos);
        Advance();
        break;
      }
      if (EndsTypeBody()) break;  // unclosed: the pair stays open
      const std::size_t Before = FPos;
      ParseMember(Item);
      if (FPos == Before) Advance();
    }
    FParent = Outer;
    FVisibility = OuterVisibility;
  }

  // Words no type body holds: what follows a class left unclosed.
  bool EndsTypeBody() const {
    switch (W()) {
    case wImplementation: case wInitialization: case wFinalization: case wBegin: case wUses: case wAsm:
    case wTry: case wRepeat: case wUntil: case wResourcestring: case wLabel: case wExports:
      return true;
    case wProcedure: case wFunction: case wConstructor: case wDestructor:
      return IsQualifiedHeading(1);
    case wClass: return IsRoutineWord(W(1)) && IsQualifiedHeading(2);
    case wInterface: return true;
    default: return false;
    }
  }
  // A dotted name at Ahead ("TFoo.Bar", "TList<T>.Add"): the heading of a
  // method's body, unless "=" follows it (a method resolution clause,
  // "function IUnknown._AddRef = ObjAddRef;", which stands in a class).
  bool IsQualifiedHeading(std::size_t Ahead) const {
    std::size_t I = Ahead;
    bool Dotted = false;
    for (int Parts = 0; Parts < 8; ++Parts) {
      if (!IsNameLike(W(I))) return false;
      ++I;
      if (Sym('<', I)) {
        const std::size_t Limit = I + 16;
        while (I < Limit && !Sym('>', I) && !Sym(';', I) && W(I) != wEof) ++I;
        if (!Sym('>', I)) return false;
        ++I;
      }
      if (!Sym('.', I)) break;
      Dotted = true;
      ++I;
    }
    return Dotted && !Sym('=', I);
  }
  bool Sym(char C, int Ahead) const {
    if (Ahead >= 0) return Sym(C, static_cast<std::size_t>(Ahead));
    if (FPos < static_cast<std::size_t>(-Ahead)) return false;
    const TSig& Sig = At(FPos + Ahead);
    return Sig.Word == wSymbol && Sig.Sym == C;
  }

  // One member of a type (or of a fragment's class when Item is 0 at the
  // top level).
  void ParseMember(std::int32_t Item) {
    if (IsNameLike(W()) && (Sym(':', 1) || Sym(',', 1))) {
      ParseNames(TItemKind::Field, false);
      return;
    }
    bool ClassMember = false;
    if (W() == wClass) {
      ClassMember = true;
      Advance();
    }
    switch (W()) {
    case wStrict: case wPrivate: case wProtected: case wPublic: case wPublished: case wAutomated:
      if (!ClassMember) {
        TakeVisibility();
        return;
      }
      break;
    case wProcedure: case wFunction: case wConstructor: case wDestructor: case wOperator:
      if (W() == wOperator && !StartsOperatorHeading()) break;
      ParseRoutine(-1, true, FVisibility, ClassMember);
      return;
    case wProperty: ParseProperty(ClassMember); return;
    case wVar:
    case wThreadvar:
      Advance();
      while (IsNameLike(W()) && (Sym(':', 1) || Sym(',', 1))) ParseNames(TItemKind::Field, ClassMember);
      return;
    case wConst: Advance(); ParseConstSection(TItemKind::Constant); return;
    case wType: Advance(); ParseTypeSection(); return;
    case wCase: ParseVariantPart(Item); return;
    case wGeneric:
      Advance();
      return;
    default: break;
    }
    if (Sym('(') || Sym('[')) {
      SkipBrackets();
      return;
    }
    if (Sym(';')) {
      Advance();
      return;
    }
    if (ClassMember) return;
    Advance();
  }

  void TakeVisibility() {
    bool Strict = false;
    if (W() == wStrict) {
      Strict = true;
      Advance();
    }
    switch (W()) {
    case wPrivate: FVisibility = Strict ? TVisibility::StrictPrivate : TVisibility::Private; break;
    case wProtected: FVisibility = Strict ? TVisibility::StrictProtected : TVisibility::Protected; break;
    case wPublic: FVisibility = TVisibility::Public; break;
    case wPublished: FVisibility = TVisibility::Published; break;
    case wAutomated: FVisibility = TVisibility::Automated; break;
    default: return;
    }
    Advance();
  }

  // "case [Tag:] Type of  label: (fields); ..." inside a record, up to the
  // record's "end" or the ")" of an outer variant (neither consumed).
  void ParseVariantPart(std::int32_t Item) {
    Advance();
    if (IsNameLike(W()) && Sym(':', 1)) {
      const std::int32_t Tag = Open(TItemKind::Field, FPos);
      SetName(Tag, FPos);
      ItemRef(Tag).Visibility = FVisibility;
      Advance();
      Advance();
      Close(Tag);
    }
    while (!AtEnd() && W() != wOf && !Sym(';') && W() != wEnd) Advance();
    if (W() != wOf) return;
    Advance();
    while (!AtEnd()) {
      if (W() == wEnd || Sym(')')) return;
      // The labels: constants up to ":".
      while (!AtEnd() && !Sym(':') && W() != wEnd && !Sym(')') && !Sym(';')) {
        if (Sym('(') || Sym('[')) SkipBrackets();
        else Advance();
      }
      if (!Sym(':')) {
        if (Sym(';')) {
          Advance();
          continue;
        }
        return;
      }
      Advance();
      if (!Sym('(')) return;
      const std::int32_t Pair = OpenPair(TBlockKind::Paren, FPos);
      Advance();
      while (!AtEnd() && !Sym(')') && W() != wEnd) {
        const std::size_t Before = FPos;
        if (IsNameLike(W()) && (Sym(':', 1) || Sym(',', 1))) ParseNames(TItemKind::Field, false);
        else if (W() == wCase && FDepth < MaxDepth) {
          const TDeeper Deeper(FDepth);
          ParseVariantPart(Item);
        }
        else if (Sym(';')) Advance();
        if (FPos == Before) break;
      }
      if (!Sym(')')) return;
      ClosePair(Pair, FPos);
      Advance();
      if (Sym(';')) Advance();
    }
  }

  void ParseProperty(bool ClassMember) {
    const std::size_t Start = ClassMember ? FPos - 1 : FPos;
    Advance();
    if (!IsNameLike(W())) return;
    const std::int32_t Property = Open(TItemKind::Property, Start);
    SetName(Property, FPos);
    ItemRef(Property).Visibility = FVisibility;
    if (ClassMember) ItemRef(Property).Flags |= ifClassMember;
    Advance();
    SkipToSemicolon(true);
    // "property Items[I: Integer]: T read Get; default;"
    while (W() == wDefault && Sym(';', 1)) {
      Advance();
      Advance();
    }
    SkipHintsAfter();
    Close(Property);
  }
  // ---- Routines.

  // At "class", "procedure", "function", ...; InType: a heading inside a
  // type (a method). Parent: the item to nest under, -1 for FParent.
  void ParseRoutine(std::int32_t Parent, bool InType, TVisibility Visibility, bool ClassMember = false) {
    const std::size_t Start = ClassMember && FPos > 0 && At(FPos - 1).Word == wClass ? FPos - 1 : FPos;
    if (W() == wClass) {
      ClassMember = true;
      Advance();
    }
    const TWord Word = W();
    Advance();
    const std::int32_t Outer = FParent;
    if (Parent >= 0) FParent = Parent;
    const std::int32_t Item = Open(InType ? TItemKind::Method : TItemKind::Routine, Start);
    // From here on, what is made (a directive in its heading too) is its own.
    FParent = Item;
    TStructureItem& Routine = ItemRef(Item);
    Routine.Word = RoutineWordOf(Word);
    Routine.Visibility = InType ? Visibility : TVisibility::Default;
    if (ClassMember) Routine.Flags |= ifClassMember;
    if (Start > 0 && At(Start - 1).Word == wGeneric) Routine.Flags |= ifGeneric;
    ReadRoutineName(Item, Word == wOperator);
    if (ItemRef(Item).Name.empty() && Item + 1 == static_cast<std::int32_t>(FResult.FItems.size())) {
      // A routine word with no name: an anonymous method in a fragment of statements.
      FResult.FItems.pop_back();
      FParent = Outer;
      return;
    }
    if (Sym('(')) ParseParameters();
    if (Sym(':')) {
      Advance();
      // The result's type; an operator may name its result first ("operator + (a, b: T) r: T").
      ParseTypeExpression(-1, ';');
    } else if (Word == wOperator && IsNameLike(W()) && Sym(':', 1)) {
      Advance();
      Advance();
      ParseTypeExpression(-1, ';');
    }
    if (Sym('=')) SkipToSemicolonKeeping();  // "procedure IFoo.Bar = MyBar;"
    if (Sym(';')) Advance();
    ReadDirectives(Item);
    FParent = Outer;

    const std::uint8_t Flags = ItemRef(Item).Flags;
    const bool DeclarationOnly = InType || FSection == TSection::Interface || (Flags & (ifForward | ifExternal)) != 0 ||
                                 !BodyFollows(Item);
    if (DeclarationOnly) {
      // A heading with no body in a fragment with no section of its own:
      // a member of a class that another file opens, if the fragment
      // shows any sign of being one (Finish decides), else a declaration.
      if (!InType && !FHasHeader && FSection == TSection::None && (Flags & (ifForward | ifExternal)) == 0 &&
          ItemRef(Item).Parent < 0) {
        ItemRef(Item).Visibility = FVisibility;
        FBareHeadings.push_back(Item);
      }
      Close(Item);
      return;
    }
    ParseRoutineBody(Item);
  }

  void ReadRoutineName(std::int32_t Item, bool Operator) {
    TStructureItem& Routine = ItemRef(Item);
    if (Operator && !IsNameLike(W())) {
      // An operator symbol, possibly of two tokens (":=", "<=", "**").
      const std::size_t First = FPos;
      while (W() == wSymbol && !Sym('(') && !Sym(';')) Advance();
      if (FPos > First) {
        Routine.Name = Span(First, FPos - 1);
        Routine.NameAt = PlaceOf(First);
      } else if (W() == wIn) {
        SetName(Item, FPos);
        Advance();
      }
      return;
    }
    if (!IsNameLike(W()) && W() != wIn) return;
    const std::size_t First = FPos;
    std::size_t NameSig = FPos;
    std::size_t ScopeEnd = 0;
    bool Qualified = false;
    Advance();
    for (;;) {
      std::size_t PartEnd = FPos - 1;
      if (Sym('<')) {
        SkipAngles();
        PartEnd = FPos - 1;
        ItemRef(Item).Flags |= ifGeneric;
      }
      if (Sym('.') && IsNameLike(W(1))) {
        ScopeEnd = PartEnd;
        Qualified = true;
        Advance();
        NameSig = FPos;
        Advance();
        continue;
      }
      break;
    }
    SetName(Item, NameSig);
    if (Qualified) ItemRef(Item).Scope = Span(First, ScopeEnd);
  }

  void ParseParameters() {
    const std::int32_t Pair = OpenPair(TBlockKind::Paren, FPos);
    Advance();
    bool WantName = true;
    while (!AtEnd() && !Sym(')')) {
      if (WantName && (W() == wConst || W() == wVar || EqualsWord(FPos, "out") || EqualsWord(FPos, "constref"))) {
        if (IsNameLike(W(1)) || W(1) == wSymbol) {
          // "const" as a modifier, unless it is the name itself ("var: Integer" is not Pascal).
          if (!(Sym(':', 1) || Sym(',', 1))) {
            Advance();
            continue;
          }
        }
      }
      if (Sym('[')) {  // an attribute
        SkipBrackets();
        continue;
      }
      if (WantName && (IsNameLike(W()) || (W() > wSymbol && (Sym(':', 1) || Sym(',', 1))))) {
        const std::int32_t Parameter = Open(TItemKind::Parameter, FPos);
        SetName(Parameter, FPos);
        Advance();
        Close(Parameter);
        if (Sym(',')) {
          Advance();
          continue;
        }
        WantName = false;
        continue;
      }
      if (Sym(':')) {
        Advance();
        ParseTypeExpression(-1, '=');
        continue;
      }
      if (Sym('=')) {
        Advance();
        SkipValue();
        continue;
      }
      if (Sym(';')) {
        WantName = true;
        Advance();
        continue;
      }
      if (Sym('(')) {
        SkipBrackets();
        continue;
      }
      if (IsSectionBoundary(W()) && W() != wConst && W() != wVar && !Sym(':', 1) && !Sym(',', 1))
        return;  // unclosed: the pair stays open
      Advance();
    }
    if (Sym(')')) {
      ClosePair(Pair, FPos);
      Advance();
    }
  }

  // After a heading's ";": "virtual; abstract;", "external 'lib' name 'x';",
  // "message WM_PAINT;", "[public, alias: 'x'];", "extdecl;".
  void ReadDirectives(std::int32_t Item) {
    for (;;) {
      if (Sym('[')) {
        if (W(1) == wExternal) ItemRef(Item).Flags |= ifExternal;  // "[external name 'x']"
        SkipBrackets();
        if (Sym(';')) Advance();
        continue;
      }
      const TWord Word = W();
      const bool Known = Word == wDirective || Word == wForward || Word == wExternal || Word == wAbstract ||
                         Word == wPublic || Word == wLibrary || Word == wSealed;
      if (!(Known || (IsNameLike(Word) && Sym(';', 1)))) return;
      if (Sym(':', 1) || Sym(',', 1) || Sym('=', 1)) return;
      if (Word == wForward) ItemRef(Item).Flags |= ifForward;
      if (Word == wExternal) ItemRef(Item).Flags |= ifExternal;
      // "public" in a class is a visibility word unless a name or ";" follows.
      if (Word == wPublic && !(Sym(';', 1) || EqualsWord(FPos + 1, "name"))) return;
      Advance();
      while (!AtEnd() && !Sym(';')) {
        if (IsSectionBoundary(W()) || W() == wEnd) return;
        if (Sym('(') || Sym('[')) SkipBrackets();
        else Advance();
      }
      if (Sym(';')) Advance();
    }
  }

  // Whether the heading just read has its body after it.
  bool BodyFollows(std::int32_t Item) {
    const bool Implementation = FSection == TSection::Implementation || FHasHeader || !ItemRef(Item).Scope.empty();
    switch (W()) {
    case wBegin: case wAsm: return true;
    case wVar: case wConst: case wType: case wLabel: case wThreadvar: case wResourcestring:
      // Local declarations; in a fragment with no section of its own, maybe
      // sections of a list of declarations.
      return Implementation || LooksLikeBody(FPos, 0);
    default:
      // Headings in a row: a nested routine when the one after has a body
      // of its own, else a list of declarations ("procedure match_init;"
      // before "function longest_match(...); forward;").
      return LooksLikeBody(FPos, NestedHeadings);
    }
  }

  // How deep LooksLikeBody follows nested routines' headings.
  static constexpr int NestedHeadings = 3;

  // Whether what stands at Pos is a routine's body: "begin" or "asm", or
  // declaration sections that a "begin" or "asm" ends before any word of
  // a list of declarations; or, Levels > 0, a nested routine whose heading
  // has a body after it. Looks no further than the ring holds.
  bool LooksLikeBody(std::size_t Pos, int Levels) const {
    const std::size_t Limit = FPos + LookAhead - 2;
    switch (At(Pos).Word) {
    case wBegin: case wAsm: return true;
    case wVar: case wConst: case wType: case wLabel: case wThreadvar: case wResourcestring:
      for (std::size_t P = Pos + 1; P < Limit; ++P) {
        const TWord Word = At(P).Word;
        if (Word == wBegin || Word == wAsm) return true;
        if (IsRoutineWord(Word) || Word == wClass) return Levels > 0 && LooksLikeBody(P, Levels);
        if (Word == wEnd || Word == wProperty || IsVisibilityWord(Word) || Word == wImplementation ||
            Word == wInterface || Word == wInitialization || Word == wEof)
          return false;
      }
      return false;
    case wClass:
      if (!IsRoutineWord(At(Pos + 1).Word)) return false;
      [[fallthrough]];
    case wProcedure: case wFunction: case wConstructor: case wDestructor: case wOperator:
      return Levels > 0 && HeadingAheadHasBody(Pos, Levels - 1);
    default: return false;
    }
  }

  // Whether the heading at Pos (a routine word, or "class" before one) is
  // followed by a body.
  bool HeadingAheadHasBody(std::size_t Pos, int Levels) const {
    const std::size_t Limit = FPos + LookAhead - 2;
    auto IsSym = [&](std::size_t P, char C) { return At(P).Word == wSymbol && At(P).Sym == C; };
    // Past the ";" that ends what starts at P, over brackets; Limit when none.
    auto PastSemicolon = [&](std::size_t P) {
      int Depth = 0;
      for (; P < Limit && At(P).Word != wEof; ++P) {
        if (IsSym(P, '(') || IsSym(P, '[')) ++Depth;
        else if ((IsSym(P, ')') || IsSym(P, ']')) && Depth > 0) --Depth;
        else if (IsSym(P, ';') && Depth == 0) return P + 1;
      }
      return Limit;
    };
    std::size_t P = Pos + (At(Pos).Word == wClass ? 2 : 1);
    // A method's body is one, whatever follows.
    if (IsNameLike(At(P).Word) && IsSym(P + 1, '.')) return true;
    P = PastSemicolon(P);
    while (P < Limit) {
      const TWord Word = At(P).Word;
      if (Word == wForward || Word == wExternal || (IsSym(P, '[') && At(P + 1).Word == wExternal)) return false;
      const bool Directive = Word == wDirective || Word == wAbstract || Word == wLibrary ||
                             (IsNameLike(Word) && IsSym(P + 1, ';'));
      if (!Directive && !IsSym(P, '[')) break;
      P = PastSemicolon(P + 1);
    }
    return P < Limit && LooksLikeBody(P, Levels);
  }

  // Local declarations and nested routines, then the block.
  void ParseRoutineBody(std::int32_t Item) {
    const TDeeper Deeper(FDepth);
    const std::int32_t Outer = FParent;
    FParent = Item;
    const TVisibility OuterVisibility = FVisibility;
    FVisibility = TVisibility::Default;
    while (!AtEnd()) {
      const std::size_t Before = FPos;
      switch (W()) {
      case wVar:
      case wThreadvar: Advance(); ParseVarSection(TItemKind::Variable); break;
      case wConst: Advance(); ParseConstSection(TItemKind::Constant); break;
      case wResourcestring: Advance(); ParseConstSection(TItemKind::ResourceString); break;
      case wType: Advance(); ParseTypeSection(); break;
      case wLabel: ParseLabels(); break;
      case wBegin:
      case wAsm: {
        ItemRef(Item).Flags |= ifBody;
        ParseStatements(OpenPair(W() == wBegin ? TBlockKind::Begin : TBlockKind::Asm, FPos));
        if (Sym(';')) Advance();
        FParent = Outer;
        FVisibility = OuterVisibility;
        Close(Item);
        return;
      }
      case wClass:
      case wProcedure: case wFunction: case wConstructor: case wDestructor: case wOperator:
        if ((W() == wClass && !IsRoutineWord(W(1))) || FDepth >= MaxDepth ||
            (W() == wOperator && !StartsOperatorHeading()) || IsQualifiedHeading(W() == wClass ? 2 : 1))
          break;  // a qualified heading is the next method: this one has no body
        ParseRoutine(-1, false, TVisibility::Default, false);
        break;
      default: break;
      }
      if (FPos == Before) break;  // no body: broken or a declaration after all
    }
    FParent = Outer;
    FVisibility = OuterVisibility;
    Close(Item);
  }

  // ---- Statements and their block pairs.

  // From the opener at FPos (whose pair is Base; -1 for the statement part
  // of an initialization or finalization section, which no word opens)
  // until the "end" that closes it (consumed), or the words no statement
  // holds (not consumed).
  void ParseStatements(std::int32_t Base) {
    std::vector<TOpenBlock>& Stack = FStack;
    const std::size_t Bottom = Stack.size();
    if (Base >= 0) {
      Stack.push_back({Base, FResult.FBlocks[Base].Kind});
      Advance();
    }
    auto PopTo = [&](std::size_t Keep) {
      while (Stack.size() > Keep) Stack.pop_back();
    };
    while (!AtEnd()) {
      const TWord Word = W();
      switch (Word) {
      case wBegin: Stack.push_back({OpenPair(TBlockKind::Begin, FPos), TBlockKind::Begin}); break;
      case wTry: Stack.push_back({OpenPair(TBlockKind::Try, FPos), TBlockKind::Try}); break;
      case wCase: Stack.push_back({OpenPair(TBlockKind::Case, FPos), TBlockKind::Case}); break;
      case wAsm: Stack.push_back({OpenPair(TBlockKind::Asm, FPos), TBlockKind::Asm}); break;
      case wRecord: Stack.push_back({OpenPair(TBlockKind::Record, FPos), TBlockKind::Record}); break;
      case wRepeat: Stack.push_back({OpenPair(TBlockKind::Repeat, FPos), TBlockKind::Repeat}); break;
      case wEnd: {
        std::size_t I = Stack.size();
        while (I > Bottom && (Stack[I - 1].Kind == TBlockKind::Repeat || Stack[I - 1].Kind == TBlockKind::Paren ||
                              Stack[I - 1].Kind == TBlockKind::Bracket))
          --I;
        if (I > Bottom) {
          ClosePair(Stack[I - 1].Pair, FPos);
          PopTo(I - 1);
          if (Stack.size() == Bottom) {
            Advance();
            return;
          }
        } else if (Base < 0) {
          // The unit's final "end": this section is over.
          PopTo(Bottom);
          return;
        }
        // An "end" that closes nothing here.
        break;
      }
      case wUntil: {
        std::size_t I = Stack.size();
        while (I > Bottom && (Stack[I - 1].Kind == TBlockKind::Paren || Stack[I - 1].Kind == TBlockKind::Bracket)) --I;
        if (I > Bottom && Stack[I - 1].Kind == TBlockKind::Repeat) {
          ClosePair(Stack[I - 1].Pair, FPos);
          PopTo(I - 1);
          if (Stack.size() == Bottom && Base >= 0) {
            Advance();
            return;
          }
        }
        break;
      }
      case wSymbol:
        if (Sym('(') || Sym('[')) {
          const bool Paren = Sym('(');
          Stack.push_back({OpenPair(Paren ? TBlockKind::Paren : TBlockKind::Bracket, FPos),
                           Paren ? TBlockKind::Paren : TBlockKind::Bracket});
        } else if (Sym(')') || Sym(']')) {
          const TBlockKind Want = Sym(')') ? TBlockKind::Paren : TBlockKind::Bracket;
          if (Stack.size() > Bottom && Stack.back().Kind == Want) {
            ClosePair(Stack.back().Pair, FPos);
            Stack.pop_back();
          }
        }
        break;
      case wImplementation: case wInitialization: case wFinalization: case wInterface: case wType:
      case wResourcestring: case wExports: case wUses:
        if (Word == wInterface && Sym('=', -1)) break;
        PopTo(Bottom);
        return;
      case wClass:
      case wProcedure: case wFunction: case wConstructor: case wDestructor:
        // A named heading: the block was never closed. An anonymous
        // method ("procedure (X: T) begin ... end") goes on.
        if (Word == wClass ? IsRoutineWord(W(1)) : IsNameLike(W(1)) && !Sym(':', 2) && !Sym('=', 2)) {
          PopTo(Bottom);
          return;
        }
        break;
      default: break;
      }
      Advance();
    }
    PopTo(Bottom);
  }

  // A type body skipped without its members, past the depth limit.
  void SkipToEnd(std::size_t Word, TBlockKind Kind) { SkipToEndFrom(OpenPair(Kind, Word)); }
  void SkipToEndFrom(std::int32_t Pair) {
    int Depth = 1;
    while (!AtEnd()) {
      if (W() == wRecord || W() == wClass || W() == wObject || W() == wInterface || W() == wCase || W() == wBegin ||
          W() == wTry || W() == wAsm)
        ++Depth;
      else if (W() == wEnd && --Depth == 0) {
        ClosePair(Pair, FPos);
        Advance();
        return;
      } else if (W() == wImplementation) {
        return;
      }
      Advance();
    }
  }

  // ---- Pairs of declarations and bodies.

  static std::string LowerText(std::string_view Text) {
    std::string Lowered(Text);
    for (char& C : Lowered) C = static_cast<char>(Lower(static_cast<unsigned char>(C)));
    return Lowered;
  }

  // "TOuter<T>.TInner" as its parts without blanks, comments and type parameters.
  static std::vector<std::string_view> ScopeParts(std::string_view Scope) {
    std::vector<std::string_view> Parts;
    std::size_t I = 0;
    int Angles = 0;
    while (I < Scope.size()) {
      const unsigned char C = static_cast<unsigned char>(Scope[I]);
      if (C == '<') ++Angles;
      else if (C == '>') --Angles;
      else if (Angles == 0 && (IsIdentifierChar(C) || C >= 128 || C == '&')) {
        const std::size_t Begin = I;
        while (I < Scope.size() && (IsIdentifierChar(static_cast<unsigned char>(Scope[I])) ||
                                    static_cast<unsigned char>(Scope[I]) >= 128 || Scope[I] == '&'))
          ++I;
        Parts.push_back(Scope.substr(Begin, I - Begin));
        continue;
      }
      ++I;
    }
    return Parts;
  }

  void LinkCounterparts();

  TTokenFeed FFeed;
  std::span<const TTokenView> FBatch;  // the feed's tokens not yet filtered
  bool FDirectiveSince = false;
  std::vector<TSig>& FRing = ScanRing;
  std::size_t FFilled = 0;       // records made so far; the next one's position
  std::size_t FNextTok = 0;      // the index of the next token to filter
  bool FDone = false;            // every token filtered
  TPlace FEndOfText{0, 1};
  std::size_t FPos = 0;
  std::vector<TDirective> FDirectives;
  std::size_t FNextDirective = 0;
  std::vector<std::int32_t> FRegions;
  std::vector<TOpenBlock> FStack;

  TUnitStructure FResult;
  std::int32_t FParent = -1;
  std::int32_t FHeader = -1;
  std::int32_t FOpenSection = -1;
  TSection FSection = TSection::None;
  TVisibility FVisibility = TVisibility::Default;
  bool FHasHeader = false;
  int FDepth = 0;  // types, records and routines being read inside each other
  // A fragment's headings without bodies, and whether the fragment has
  // fields, properties or visibility words of a class.
  std::vector<std::int32_t> FBareHeadings;
  bool FMembersOfAClass = false;
  bool FIsPackage = false;
};

void TStructureScan::LinkCounterparts() {
  std::vector<TStructureItem>& Items = FResult.FItems;
  const auto Count = static_cast<std::int32_t>(Items.size());
  auto Link = [&](std::int32_t A, std::int32_t B) {
    Items[A].Counterpart = B;
    Items[B].Counterpart = A;
  };
  // The direct children of Parent named Name that Accept takes, first one wins.
  auto FindChild = [&](std::int32_t Parent, std::string_view Name, auto Accept) -> std::int32_t {
    for (std::int32_t I = Parent + 1; I < Items[Parent].SubtreeEnd; I = std::max(I + 1, Items[I].SubtreeEnd))
      if (Items[I].Parent == Parent && Accept(Items[I]) && EqualNoCase(Items[I].Name, Name)) return I;
    return -1;
  };

  std::unordered_map<std::string, std::vector<std::int32_t>> TopTypes, TopRoutines;
  for (std::int32_t I = 0; I < Count; ++I) {
    const TStructureItem& Item = Items[I];
    if (Item.Parent >= 0 || Item.Name.empty()) continue;
    if (IsTypeKind(Item.Kind)) TopTypes[LowerText(Item.Name)].push_back(I);
    else if (Item.Kind == TItemKind::Routine && Item.Scope.empty()) TopRoutines[LowerText(Item.Name)].push_back(I);
  }

  // "TFoo = class;" and the declaration that completes it.
  for (std::int32_t I = 0; I < Count; ++I) {
    TStructureItem& Item = Items[I];
    if (!IsTypeKind(Item.Kind) || (Item.Flags & ifForward) == 0 || Item.Counterpart >= 0) continue;
    if (Item.Parent < 0) {
      const auto Found = TopTypes.find(LowerText(Item.Name));
      if (Found == TopTypes.end()) continue;
      for (const std::int32_t Other : Found->second)
        if (Other > I && (Items[Other].Flags & ifForward) == 0 && Items[Other].Counterpart < 0) {
          Link(I, Other);
          break;
        }
    } else {
      const std::int32_t Parent = Item.Parent;
      for (std::int32_t J = I + 1; J < Items[Parent].SubtreeEnd; J = std::max(J + 1, Items[J].SubtreeEnd))
        if (Items[J].Parent == Parent && IsTypeKind(Items[J].Kind) && (Items[J].Flags & ifForward) == 0 &&
            EqualNoCase(Items[J].Name, Item.Name)) {
          Link(I, J);
          break;
        }
    }
  }

  auto CompleteType = [&](const std::vector<std::int32_t>& Candidates) -> std::int32_t {
    for (const std::int32_t Candidate : Candidates)
      if ((Items[Candidate].Flags & ifForward) == 0) return Candidate;
    return Candidates.empty() ? -1 : Candidates.front();
  };
  const auto IsType = [](const TStructureItem& Item) { return IsTypeKind(Item.Kind) && (Item.Flags & ifForward) == 0; };
  for (std::int32_t I = 0; I < Count; ++I) {
    TStructureItem& Item = Items[I];
    if (Item.Kind != TItemKind::Routine || Item.Counterpart >= 0) continue;
    if (!Item.Scope.empty()) {
      // A method's body: its class, through the classes it is nested in.
      const std::vector<std::string_view> Parts = ScopeParts(Item.Scope);
      if (Parts.empty()) continue;
      const auto Found = TopTypes.find(LowerText(Parts[0]));
      if (Found == TopTypes.end()) continue;
      std::int32_t Type = CompleteType(Found->second);
      for (std::size_t P = 1; P < Parts.size() && Type >= 0; ++P) Type = FindChild(Type, Parts[P], IsType);
      if (Type < 0) continue;
      const std::int32_t Declaration = FindChild(Type, Item.Name, [](const TStructureItem& Member) {
        return Member.Kind == TItemKind::Method && Member.Counterpart < 0;
      });
      if (Declaration >= 0) Link(Declaration, I);
      continue;
    }
    if (Item.Parent >= 0 || (Item.Flags & ifBody) == 0) continue;
    // A free routine's body and its heading in the interface or its forward declaration.
    const auto Found = TopRoutines.find(LowerText(Item.Name));
    if (Found == TopRoutines.end()) continue;
    for (const std::int32_t Other : Found->second) {
      if (Other >= I) break;
      if ((Items[Other].Flags & (ifBody | ifExternal)) == 0 && Items[Other].Counterpart < 0) {
        Link(Other, I);
        break;
      }
    }
  }
}

TUnitStructure ScanStructure(std::span<const TTokenView> Tokens) { return TStructureScan(TTokenFeed(Tokens)).Run(); }

TUnitStructure ScanStructure(const TSourceText& Source) {
  // A form declares nothing; its "object" and "end" are no Pascal's.
  if (Source.Dialect().Dialect == TDialect::Form) {
    TUnitStructure Structure;
    Structure.FSource = Source;
    return Structure;
  }
  TUnitStructure Structure = TStructureScan(TTokenFeed(Source)).Run();
  Structure.FSource = Source;
  return Structure;
}
