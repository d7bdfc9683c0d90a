#pragma once
// Delphi (Object Pascal) tokenizer: splits lines of 8-bit text into a flat
// stream of tokens, one tkEndOfLine after every line. It is the only place
// in the program that knows the language; every consumer (view, writers,
// preview) pulls its own stream from its own TTokenizer. A text in the
// dialect TDialect::Form is a form file's, read into the same stream by
// the form lexer (tokenizer/FormLexer.h) under either syntax.

#include <cstdint>
#include <string>
#include <string_view>

#include "tokenizer/SourceText.h"
#include "tokenizer/Syntax.h"
#include "tokenizer/WordPlace.h"

enum TTokenKind : std::uint8_t {
  tkIdentifier = 0,
  tkReserved = 1,
  tkAssembler = 2,
  tkString = 3,
  tkSymbol = 4,
  tkNumber = 5,
  tkComment = 6,
  tkSpace = 7,
  tkPreprocessor = 8,
  tkEndOfLine = 9,
};
inline constexpr int TokenKindCount = 10;

// "tkIdentifier" ... "tkEndOfLine".
std::string_view TokenKindName(TTokenKind Kind);


struct TToken {
  TTokenKind Kind = tkEndOfLine;
  std::string Text;      // the bytes the token covers; empty for tkEndOfLine
  std::int32_t Column = 0; // 1-based; for tkEndOfLine the line length + 1
  std::int32_t Line = 0;   // 0-based line index
};

// The same token without a copy of its bytes: Text points into the parser's
// source text and stays valid while the parser, a copy of it, or any
// TSourceText sharing its bytes lives.
struct TTokenView {
  TTokenKind Kind = tkEndOfLine;
  std::string_view Text;
  std::int32_t Column = 0;
  std::int32_t Line = 0;
};

class TTokenizer {
public:
  // Takes its own copy of Lines: later changes to the caller's list do not
  // affect the stream.
  explicit TTokenizer(const TStrings& Lines, TSyntax Syntax = TSyntax::Classic);
  // Shares Source's bytes without copying them; they never change. Reads by
  // Source.Syntax(); Modern reads the whole text once more first, to learn
  // whether it is valid UTF-8.
  explicit TTokenizer(TSourceText Source);

  // What a line end carries into the next line: the comment or multi-line
  // string left open, and the asm block with whether its last token that was
  // neither a comment nor a blank run was "@"; in the modern syntax also how
  // deep a nesting comment is, the dialect there, and the state of the
  // rules that read words by their place (tokenizer/WordPlace.h). The
  // default is a line with nothing open outside asm, as the first line of
  // a text read as Delphi starts; Carry() of a parser that has read nothing
  // is how its text starts.
  struct TCarry {
    std::uint8_t Open = 0; // 0 nothing, 1 "{" (in a form, a binary block), 2 "(*", 3 a multi-line string
    std::int32_t StringQuotes = 0; // the quotes that close the string
    bool InAsm = false;
    bool AfterAt = false;
    std::uint32_t CommentDepth = 0; // levels of a nesting comment, 0 for one that does not nest
    TDialectState Dialect;
    TWordPlace Place;
    friend bool operator==(const TCarry&, const TCarry&) = default;
  };
  // The stream of the text's lines in Data()[Begin, End) alone, as if the
  // line before Begin had carried Carry into it: the tokens of those lines,
  // numbered from line FirstLine, then Eof. Read by the same rules as
  // Whole (a copy shares its bytes), so that pieces of one document need not
  // decide its character set again. Begin and End must be line starts of
  // the text (End may be its size), Begin <= End, and FirstLine the index
  // of the line at Begin; with a line table, Begin must be that line's
  // start. For a piece of the text read from a guessed Carry, the stream is
  // the whole text's stream there exactly when the guess was right.
  TTokenizer(const TTokenizer& Whole, std::size_t Begin, std::size_t End, std::int32_t FirstLine,
                TCarry Carry);
  // What is open now; after a line's end token (or at Eof) that is what
  // the next line starts in.
  TCarry Carry() const {
    return {static_cast<std::uint8_t>(FState.Open), FState.StringQuotes, FState.InAsm, FState.AfterAt,
            FModern.CommentDepth, FModern.Dialect, FModern.Place};
  }
  // Whether the lines of Data()[Begin, End), from line FirstLine, read from
  // A and from B give the same tokens: true once both readings come to a
  // line end in the same state, with the same kinds and lengths on the way,
  // within MaxLines lines and before End (A == B is true at once). A piece of a large text
  // written from a guess need not be written again when the guess and the
  // truth differ only in what its first lines settle.
  bool SameFrom(std::size_t Begin, std::size_t End, std::int32_t FirstLine, TCarry A, TCarry B,
                std::int32_t MaxLines) const;

  // Both forms give the same stream. They overwrite all four fields of
  // Token and never fail; after the end of the text every call yields
  // tkEndOfLine with empty Text. A tkEndOfLine view is empty and points at
  // the end of its line (nullptr for an empty text).
  void NextToken(TTokenView& Token);
  void NextToken(TToken& Token);
  // Fills Tokens[0, N) with the next tokens of the same stream and returns N:
  // Count, or fewer when the end-of-line token of the last line came first
  // (it is included). Returns 0 once Eof() is true, so an empty text gives
  // nothing here. The fastest way to read the stream.
  std::size_t NextTokens(TTokenView* Tokens, std::size_t Count);
  // True once the end-of-line token of the last line has been returned
  // (at once for an empty text).
  bool Eof() const { return FState.Eof; }

private:
  // Where the lines are, and the rules for the first byte of a token; fixed
  // for the parser's life.
  struct TLines {
    const unsigned char* Base;
    const TLineSpan* Spans;
    const TLineSpan* End;
    const std::uint8_t* StartActions; // one entry per byte value
    // Without a line table (Spans and End unused), each line's end is
    // found when the scan reaches the line; the text ends at TextEnd.
    bool LineTable;
    const unsigned char* TextEnd;
    bool NoLines;
    bool Classic; // StartActions is the classic table, and the text no form
    bool Form;    // the text is a form's, read by ScanForm
  };
  // What is open at the current position and carries over line ends.
  enum TOpen : std::uint8_t { opNone, opBrace, opParen, opString };
  // The scan position, as pointers into FSource's bytes. A copy of the
  // parser shares those bytes, so its pointers stay valid when the original
  // is gone.
  struct TState {
    // A token's Column and Line as one word, Column in the low half: the
    // address of its first byte less PlaceBase (see PlaceBaseOf).
    std::uint64_t PlaceBase = 0;
    const unsigned char* Pos = nullptr;       // the next byte to scan
    const unsigned char* LineEnd = nullptr;
    const TLineSpan* NextSpan = nullptr;      // the line after the current one
    std::int32_t PosY = -1;                   // 0-based current line
    bool Eof = false;
    TOpen Open = opNone;
    bool InAsm = false;
    bool AfterAt = false;
    std::int32_t StringQuotes = 0;            // the run of quotes that closes an opString
  };
  // What only the modern scan reads and carries, kept apart so that the
  // classic scan's state stays as small as it was.
  struct TModern {
    std::uint32_t CommentDepth = 0; // levels of a nesting comment open
    TDialectState Dialect;
    TWordPlace Place;
  };
  // The scan is made once for each way the lines are found and each table
  // of first-byte actions, both fixed for the parser's life, so that neither
  // costs a test or a register per token.
  template <bool LineTable> static void NextLine(TState& State, const TLines& Lines);
  // True for a line's end, the only token after which Eof may have become
  // true, so that a loop over tokens tests Eof after no other.
  template <bool LineTable, bool Classic>
  static bool Scan(TState& State, TModern& Modern, const TLines& Lines, TTokenView& Token);
  template <bool LineTable, bool Classic> std::size_t Fill(TTokenView* Tokens, std::size_t Count);
  // The same for a form's text, whose binary block is carried as opBrace.
  template <bool LineTable> static bool ScanForm(TState& State, const TLines& Lines, TTokenView& Token);
  template <bool LineTable> std::size_t FillForm(TTokenView* Tokens, std::size_t Count);
  static void PlaceToken(TState& State, TModern& Modern, TTokenKind& Kind, const unsigned char* Start,
                         std::size_t Len);
  static TDialectState DialectAfter(TDialectState Dialect, const unsigned char* Start, std::size_t Len);

  TSourceText FSource;
  TLines FLines;
  TState FState;
  TModern FModern;
};

// Exact, case-insensitive match against the 97 reserved words; allocates nothing.
bool IsReservedWord(std::string_view Word);
// A byte that may continue an identifier: an ASCII letter, digit or "_".
bool IsIdentifierChar(unsigned char Byte);
