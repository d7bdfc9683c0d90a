#pragma once
// Every output format of tintwell-export, one row each: its name after -f,
// the extension of the files -d writes, its lines in --help, the layout
// options it honours and what writes it. The command line, the help, the
// batch's output names, the layout checks and the conversion all read this
// table, so a new format is its writer in export/ and one row here.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/DocumentOptions.h"
#include "export/DocumentWriter.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

class TByteSink;
struct TStructureFormat;

// What a format's writer is made from.
struct TFormatRequest {
  const TSourceText& Source;
  const std::string& Title;            // the page's title, where it has one
  const TStyleTable& Styles;
  const TDocumentOptions& Options;
};

struct TOutputFormat {
  std::string_view Name;          // after -f
  std::string_view Extension;     // of the outputs of -d, with its dot
  // Its lines in --help's list of formats; a "\n" continues it on a line
  // of its own.
  std::string_view Description;
  // --help lists the formats by this number, in the table's order where
  // two have the same.
  unsigned HelpOrder = 0;
  unsigned Layout = 0;            // the TLayoutOption bits it honours

  // One of these writes it.
  // A document of head, lines and tail, written in pieces by several
  // threads when it is large (export/DocumentWriter.h).
  std::unique_ptr<TDocumentWriter> (*Document)(const TFormatRequest& Request) = nullptr;
  // Pages laid out from the top, in one piece; the text comes with its
  // line table. Writes all of it and flushes; returns what it had to
  // change of the text, as TDocumentWriter::Warnings does.
  std::vector<TWriteWarning> (*Pages)(const TFormatRequest& Request, TByteSink& Sink) = nullptr;
  // The declarations of every input gathered into one output
  // (cli/StructureExport.h).
  const TStructureFormat* Structure = nullptr;
};

// In the order that messages list them; html, the default, first.
std::span<const TOutputFormat> OutputFormats();
const TOutputFormat& DefaultOutputFormat();
// The format named Name after -f, or null.
const TOutputFormat* FindOutputFormat(std::string_view Name);
