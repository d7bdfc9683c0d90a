#pragma once
// The one road from a document to bytes: the token stream of a TSourceText,
// handed token by token to a writer that appends to a TByteSink.
//
// A writer is a small class of its own; it knows its format and nothing of
// the tokenizer beyond the tokens it is given:
//
//   struct TMyWriter {
//     TMyWriter(TByteSink& Sink, ...);               // what it needs: styles, options
//     void Token(const TTokenView& Token);           // every token but a line end
//     void EndLine(const TTokenView& Token, bool Last);
//     void Finish();                                 // after the last call of either
//   };
//
// FeedTokens calls Token for each token in the order of the text and EndLine
// for the end-of-line token after each line, with Last set for the last
// line's, then Finish once. A text without lines gives only the Finish call.
// The views stay valid for the whole of FeedTokens; Token.Text of a line end
// is empty.
//
// A writer whose loop is a kernel may take whole batches instead of Token
// and EndLine:
//
//     void Tokens(std::span<const TTokenView> Batch, bool Last);
//
// gets every token, line ends included, in the order of the text; Last is
// set for the batch that ends with the last line's end. Finish follows as
// above.
//
// The highlighting formats (HTML, RTF, the terminal's, LaTeX) are such a
// writer all alike: the engine of export/FormatEngine.h over a description
// of the format; a new one of them is another such description. The token
// listing (TokenList.cpp) is a writer of its own.

#include <cstddef>
#include <span>
#include <string_view>

#include "export/ByteSearch.h"
#include "export/ByteSink.h"
#include "tokenizer/Tokenizer.h"

template <class T>
concept TokenWriter = requires(T& Writer, const TTokenView& Token, bool Last) {
  Writer.Token(Token);
  Writer.EndLine(Token, Last);
  Writer.Finish();
};

template <class T>
concept BatchTokenWriter = requires(T& Writer, std::span<const TTokenView> Batch, bool Last) {
  Writer.Tokens(Batch, Last);
  Writer.Finish();
};

// A stretch of whole lines of a document, for a writer that writes the
// body of those lines alone: their token stream, the bytes all their tokens
// lie in, the index of the first line, and whether the stretch holds the
// document's first and its last line. Every writer starts each line in the
// state it starts the document in, but for the line's number, so a writer
// made for FirstLine writes the stretch's lines as the whole document's
// writer does, and the pieces of a document, written in order, make its
// whole body.
struct TDocumentPiece {
  TTokenizer Tokens;
  std::string_view Bytes;
  std::int32_t FirstLine = 0;
  bool First = true;
  bool Last = true;
  // An excerpt's range of lines (export/Excerpt.h) that another follows: it
  // is written as a document of its own (First and Last), but its last line
  // ends as any other, so that the next range starts a line of its own.
  bool MoreFollows = false;
};

// The bytes in which every token of Source lies, in the order of the text.
inline std::string_view TokenBytes(const TSourceText& Source) {
  return {Source.Data(), Source.LinesEnd()};
}

// All of Source as one piece.
inline TDocumentPiece WholeDocument(const TSourceText& Source) {
  return {TTokenizer(Source), TokenBytes(Source), 0, true, true};
}

// The calls above for Piece's tokens: Last only for the document's last
// line, Finish only after it. Leaves Piece.Tokens at its end, where Carry()
// tells what the piece's last line carries into the next.
template <class TWriter>
  requires TokenWriter<TWriter> || BatchTokenWriter<TWriter>
void FeedTokens(TDocumentPiece& Piece, TWriter& Writer) {
  // Batches rather than one token per call: the tokenizer keeps its state
  // in registers across a batch.
  constexpr std::size_t BatchSize = 128;
  TTokenView Batch[BatchSize];
  while (const std::size_t Count = Piece.Tokens.NextTokens(Batch, BatchSize)) {
    const bool LastBatch = Piece.Last && Piece.Tokens.Eof();
    if constexpr (BatchTokenWriter<TWriter>) {
      Writer.Tokens(std::span<const TTokenView>(Batch, Count), LastBatch);
    } else {
      for (std::size_t I = 0; I < Count; ++I) {
        if (Batch[I].Kind == tkEndOfLine) Writer.EndLine(Batch[I], LastBatch && I + 1 == Count);
        else Writer.Token(Batch[I]);
      }
    }
  }
  if (Piece.Last) Writer.Finish();
}

template <class TWriter>
  requires TokenWriter<TWriter> || BatchTokenWriter<TWriter>
void FeedTokens(const TSourceText& Source, TWriter& Writer) {
  TDocumentPiece Whole = WholeDocument(Source);
  FeedTokens(Whole, Writer);
}
