#pragma once
// A document as a PDF file, on the pages of export/PageLayout.h: the styles'
// colours, bold and italics, backgrounds where a style has one, line
// numbers, the header with the title and "page N of M". The text is real
// text: each face of the monospace TrueType font is embedded whole, with a
// map back to Unicode, so that a reader can search and copy it and
// pdftotext gives the source back.

#include <string>
#include <vector>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "export/PageLayout.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

// The font files: regular, bold, italic and bold italic faces of one
// fixed-pitch family. An empty name falls back to the regular face.
struct TPdfFonts {
  std::string Regular;
  std::string Bold;
  std::string Italic;
  std::string BoldItalic;
};

// Liberation Mono (Debian's fonts-liberation) where it is installed, else
// DejaVu Sans Mono; every name empty when neither is found.
TPdfFonts FindPdfFonts();

// Writes Source to Sink and flushes it; returns a warning for the lines
// with characters the font has none of (export/ReplacedChars.h). Throws EFileError (files/FileError.h) when a font
// file cannot be read or is no font, naming it; without a regular face
// (Fonts.Regular empty) it throws EFOpenError saying which package to
// install.
std::vector<TWriteWarning> WritePdf(const TSourceText& Source, TByteSink& Sink, const std::string& Title,
                                    const TStyleTable& Styles, const TPageGeometry& Geometry = {},
                                    const TPdfFonts& Fonts = FindPdfFonts());
