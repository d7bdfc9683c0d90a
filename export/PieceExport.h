#pragma once
// A large document written by several threads: its body is cut at line
// starts into pieces, each tokenized and written into memory on a thread of
// its own from a guessed tokenizer state (nothing open, outside asm), and
// the pieces go to the sink in the order of the text; where the sink takes
// bytes at offsets (a TPlaceable, export/PlacedOutput.h), each is copied to
// its place by a thread once the pieces before it are settled. A piece whose guess
// proves wrong, because the piece before it ends inside a comment, a
// directive, a multi-line string or an asm block, is written again from the
// state that piece ends in, by a thread of its own as soon as that piece is
// done, so that the sink seldom waits for it (about one piece in ten of
// real code). The bytes are those WriteWhole writes. The pieces' blocks
// come from export/PieceSink.h; the order of the work is PieceExport.cpp's
// scheduler.

#include <algorithm>
#include <cstddef>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"

// Pieces of about this many bytes: large enough that handing one to a
// thread costs nothing next to writing it, small enough that a piece
// written twice costs little and that the pieces in memory at once (two
// per thread at most, ahead of the sink) stay a small part of the input.
// Each holds its whole output until it is sent, up to 15 times its text in
// a token listing: with pieces of 2 MiB, a -j 8 listing of pas200.pas took
// 2.1 to 2.5 times the anonymous memory of -j 1, with 1 MiB 1.7 times, as
// fast (bench/piece_memory.py, bench/exporter_side_by_side.py --split).
inline constexpr std::size_t DefaultPieceBytes = std::size_t{1} << 20;

// Writes Document to Sink as WriteWhole does, with Threads threads (1 or
// more) writing pieces of about PieceBytes, and flushes it. Throws what the
// sink throws, with nothing more taken by the sink in order after the
// failure (copies already under way to their places end first); and
// std::bad_alloc when memory runs out. Threads that cannot be had are done
// without, and when not one can, the document is written whole. The
// threads are gone when it returns or throws.
// However slow the sink, the pieces written and not yet taken by it hold
// at most PiecesAheadBytes of output, and the pieces under way at that
// moment (one per thread) theirs.
void WriteInPieces(const TDocumentWriter& Document, TByteSink& Sink, unsigned Threads,
                   std::size_t PieceBytes = DefaultPieceBytes);

// No new piece is begun while the pieces ahead of the sink hold this much:
// four times their text, two pieces per thread, and two blocks a piece at
// least, which small pieces fill with their first bytes. Counted by pieces
// alone (two per thread), a format that writes much more than its text
// held far more: a -j 8 token listing of pas200.pas to a pipe, 460 MB of
// blocks at once with pieces of 2 MiB, 2.4 times the text, since a token
// listing writes 7 times its text and over a table of numbers 15 times
// (bench/piece_memory.py).
constexpr std::size_t PiecesAheadBytes(unsigned Threads, std::size_t PieceBytes) {
  return 2 * std::size_t{Threads < 1 ? 1 : Threads} * std::max(4 * PieceBytes, 2 * TByteSink::BlockSize);
}
