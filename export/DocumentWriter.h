#pragma once
// A document of one output format in its three parts: the head, which
// comes before the first line, the body of the lines, and the tail after
// the last. The body may be written a stretch of lines at a time, in any
// order and on any thread (the writer itself is never changed by writing);
// the stretches joined in the order of the text are the whole body. So a
// large document can be written by several threads (export/PieceExport.h).
//
// A writer keeps its own copies of what it was made with (the source's
// handle shares its bytes).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "export/ByteSink.h"
#include "export/TokenWriter.h"
#include "tokenizer/SourceText.h"

// A warning about a document's text; Line 0 for one that names no line.
struct TWriteWarning {
  std::size_t Line = 0; // from 1
  std::string Text;

  bool operator==(const TWriteWarning&) const = default;
};

class TDocumentWriter {
public:
  TDocumentWriter(const TDocumentWriter&) = delete;
  TDocumentWriter& operator=(const TDocumentWriter&) = delete;
  virtual ~TDocumentWriter() = default;

  const TSourceText& Source() const { return FSource; }

  // Each throws what the sink throws and flushes nothing.
  virtual void Head(TByteSink& Sink) const = 0;
  // Piece's lines (see TDocumentPiece); leaves Piece.Tokens at their end.
  virtual void Body(TByteSink& Sink, TDocumentPiece& Piece) const = 0;
  virtual void Tail(TByteSink& Sink) const = 0;
  // What the writing had to change of the text (characters the format
  // cannot hold), in the order of the text; asked once every piece is
  // written.
  virtual std::vector<TWriteWarning> Warnings() const { return {}; }

protected:
  explicit TDocumentWriter(TSourceText Source) : FSource(std::move(Source)) {}

private:
  TSourceText FSource;
};

// Head, the body in one piece and tail, then a flush.
inline void WriteWhole(const TDocumentWriter& Document, TByteSink& Sink) {
  Document.Head(Sink);
  TDocumentPiece Whole = WholeDocument(Document.Source());
  Document.Body(Sink, Whole);
  Document.Tail(Sink);
  Sink.Flush();
}
