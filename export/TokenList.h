#pragma once
// The token stream as text, for tooling and for checking the tokenizer from
// outside: one line per token, end-of-line tokens included,
//   LINE <TAB> COLUMN <TAB> KIND <TAB> TEXT <LF>
// LINE and COLUMN in decimal as the tokenizer gives them, KIND the
// enumerator's name, TEXT with "\\", "\t", "\r", "\n" and "\xHH" (lowercase)
// for every other byte below 32, byte 127 and bytes 128..255.

#include <memory>
#include <string>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "tokenizer/SourceText.h"

// Every token up to the end of the last line, so a document without lines
// gives no output at all. Flushes Sink at the end; throws what it throws.
void WriteTokenList(const TSourceText& Source, TByteSink& Sink);

// The same listing as a document writer, for writing it in pieces.
std::unique_ptr<TDocumentWriter> TokenListDocument(const TSourceText& Source);

// Text in the escaped form above.
std::string EscapeTokenText(std::string_view Text);
