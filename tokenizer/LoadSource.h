#pragma once
// Loading a source file. CR LF, LF and CR alone each end a line;
// a break at the very end of the text adds no empty line, and an empty text
// has no lines. Every other byte is kept as it stands, NUL included.

#include <string>
#include <string_view>

#include "files/FileError.h"
#include "files/ReadFile.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/SourceText.h"

// Reads the whole file at Path into one buffer and splits it in place with
// FindLines. Pipes and devices are read to their end, up to SourceSizeLimit
// (files/ReadFile.h), unless Kinds asks for regular files only: the viewer
// does, so that a FIFO or a device cannot hold it up before its window
// appears. Throws EFOpenError when it cannot be opened (missing, no access,
// a folder, a kind that Kinds excludes, a form file that is a binary form)
// and EReadError when reading it fails part way or it is too large. Table: whether the text gets its line
// table (TSourceText::WithoutLineTable). Threads: how many may read parts
// of a large file at once. A file with a UTF-16 byte order mark is
// decoded to UTF-8 (tokenizer/SourceEncoding.h).
enum class TLineTable : bool { Built, Skipped };
TSourceText LoadSource(const std::string& Path, TFileKinds Kinds = TFileKinds::AnyReadable,
                       TLineTable Table = TLineTable::Built, unsigned Threads = 1);

// The same with Encoding (null: none named) decoding a file that has no
// byte order mark, and what the decoding made of it; Threads also decode
// parts of a large one. Also throws std::runtime_error when the C library
// cannot decode Encoding.
struct TLoadedSource {
  TSourceText Text;
  TDecodeReport Decoding;
  std::size_t FileBytes = 0; // as read, before any decoding
};
TLoadedSource LoadSourceAs(const std::string& Path, const TSourceEncoding* Encoding,
                           TFileKinds Kinds = TFileKinds::AnyReadable, TLineTable Table = TLineTable::Built,
                           unsigned Threads = 1);
