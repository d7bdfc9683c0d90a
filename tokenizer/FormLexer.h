#pragma once
// The text form of a form file (.dfm, .lfm, .fmx): a tree of objects, each
// "object Name: TClass" (or "inherited", "inline") up to its "end", holding
// "Name.Part = value" lines. Its lexer gives the token kinds of Pascal, so
// that the view and every writer show a form as they show a unit;
// TTokenizer hands it the lines of a text whose dialect is TDialect::Form.

#include <string_view>

#include "tokenizer/Tokenizer.h"

// One token of a form's line: it covers [Pos, End).
struct TFormToken {
  const unsigned char* End;
  TTokenKind Kind;
};

// The token at Pos of the line [LineBegin, LineEnd); Pos < LineEnd, and no
// byte outside the line is read. InBinary says whether a "{" block of
// binary data is open at Pos, and becomes whether one is open after the
// token: the only state a form carries from one line to the next.
TFormToken ScanFormToken(const unsigned char* LineBegin, const unsigned char* Pos, const unsigned char* LineEnd,
                         bool& InBinary);

// The file's first bytes are those of a binary form ("TPF0"), which is no
// text to show.
bool IsBinaryForm(std::string_view Bytes);
