#pragma once
// LaTeX document of a Pascal source: the text in a fancyvrb Verbatim
// environment whose command characters are the backslash and the braces,
// each token run in xcolor's \textcolor (with \colorbox where the style's
// background differs from the default's), \textbf and \textit. The whole
// document is set in TeX Gyre Cursor (package tgcursor, Debian's tex-gyre):
// a monospace family with real bold and italic faces in Type 1 outlines.
//
// Whatever pdflatex cannot take is replaced: backslashes and braces by
// their commands, tabs by blanks (to stops of 8 columns unless TabWidth
// says otherwise), control characters by their caret form. The document is
// UTF-8 (Windows-1252 text is converted); characters beyond what the T1
// font encoding and textcomp give (Latin-1 and the rest of Windows-1252)
// become "?", since LaTeX stops at a character it has no glyph for; the
// writer's Warnings name their lines (export/ReplacedChars.h). The
// hidden characters of a UTF-8 source (tokenizer/HiddenChars.h) are written
// as their marks, "<U+202E>", unless Options.HiddenMarks is off.

#include <memory>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "export/DocumentOptions.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

// Writes the whole document (with Options.Fragment the Verbatim environment
// alone, for a document that loads fancyvrb and xcolor, and a typewriter
// font with a bold face for the bold styles) to Sink and flushes
// it; lines end in LF. Of Options only Fragment, TabWidth and HiddenMarks
// apply.
void WriteLatex(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
                const TDocumentOptions& Options = {});

// The same document as a document writer, for writing its body in pieces.
std::unique_ptr<TDocumentWriter> LatexDocument(const TSourceText& Source, const TStyleTable& Styles,
                                               const TDocumentOptions& Options = {});

// Tab stops when no width is asked for: TeX has none of its own.
inline constexpr unsigned LatexTabWidth = 8;
