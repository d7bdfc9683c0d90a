#pragma once
// RTF document of a Pascal source: one paragraph per line, token colors from
// the styles' foregrounds, bold and italic switched as the styles say.

#include <memory>
#include <string>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "export/DocumentOptions.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

// Writes the whole document to Sink and flushes it. Throws what the sink
// throws (EStreamError); what the sink's destination took by then is a
// prefix of the document.
//
// A document of ASCII alone is written byte for byte as it always was.
// Otherwise it names code page 1252 and writes each byte above 127 so that a
// reader shows the character the viewer shows: as "\'hh" when the text is
// not valid UTF-8 (and so read as Windows-1252), as "\uN" with a fallback
// when it is. The hidden characters of a UTF-8 source
// (tokenizer/HiddenChars.h) are written as their marks, "<U+202E>", unless
// Options.HiddenMarks is off.
void WriteRtf(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
              const TDocumentOptions& Options = {});

// The same document as a document writer, for writing its body in pieces.
std::unique_ptr<TDocumentWriter> RtfDocument(const TSourceText& Source, const TStyleTable& Styles,
                                             const TDocumentOptions& Options);

std::string ColorToRtf(TColor Color);   // "\redR\greenG\blueB"
std::string EscapeRtf(std::string_view Text);
