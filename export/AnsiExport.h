#pragma once
// Terminal text of a Pascal source: the token styles as SGR escape
// sequences, for a terminal or "less -R".
//
// The terminal's own colors stand for the default style: identifiers and
// blanks are written without any escape, and a style's foreground or
// background is written only where it differs from the default style's, so
// the text reads on dark and light terminals alike. Every line that ends
// in a style is reset before its line feed. The output is UTF-8 whatever the
// document's encoding (Windows-1252 text is converted), and control
// characters show in caret form, so that no byte of the source can act on
// the terminal; the hidden characters of a UTF-8 source
// (tokenizer/HiddenChars.h) show as their marks, "<U+202E>" in reverse
// video, unless Options.HiddenMarks is off.

#include <memory>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "export/DocumentOptions.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

enum class TAnsiColors {
  TrueColor, // 24-bit "38;2;R;G;B"
  Xterm256,  // the nearest of the xterm palette's 256, "38;5;N"
};

// Writes the whole text to Sink and flushes it; lines end in LF. Of Options
// only TabWidth and HiddenMarks apply. Throws what the sink throws.
void WriteAnsi(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles, TAnsiColors Colors,
               const TDocumentOptions& Options = {});

// The same text as a document writer, for writing it in pieces.
std::unique_ptr<TDocumentWriter> AnsiDocument(const TSourceText& Source, const TStyleTable& Styles,
                                              TAnsiColors Colors, const TDocumentOptions& Options = {});

// The xterm palette entry nearest to Color, 16 to 255: the 6x6x6 color cube
// and the gray ramp. Entries 0 to 15 are left out, since each terminal's
// theme redefines them. Nearness is the red-mean weighted distance, closer
// to the eye's than plain RGB distance.
int NearestXterm256(TColor Color);
