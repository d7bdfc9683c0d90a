#pragma once
// The token stream as text, for tooling and for checking the tokenizer from
// outside: one line per token, end-of-line tokens included,
//   LINE <TAB> COLUMN <TAB> KIND <TAB> TEXT <LF>
// LINE and COLUMN in decimal as the tokenizer gives them, KIND the
// enumerator's name, TEXT with "\\", "\t", "\r", "\n" and "\xHH" (lowercase)
// for every other byte below 32, byte 127 and bytes 128..255.

#include <ostream>
#include <string>
#include <string_view>

#include "tokenizer/DelphiParse.h"

// Tokens are taken while the tokenizer is not at its end, as the HTML writer
// takes them, so a document without lines gives no output at all.
// Throws EStreamError when the stream does not take every byte.
void WriteTokens(const TSourceText& Source, std::ostream& Stream);

// Appends Text to Out in the escaped form above.
void AppendEscapedTokenText(std::string& Out, std::string_view Text);
