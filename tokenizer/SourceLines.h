#pragma once
// Loading a source file into lines. CR LF, LF and CR alone each end a line;
// a break at the very end of the text adds no empty line, and an empty text
// has no lines. Every other byte is kept as it stands, NUL included.

#include <string>
#include <string_view>

#include "files/FileError.h"
#include "files/ReadFile.h"
#include "tokenizer/DelphiParse.h"
#include "tokenizer/SourceText.h"

// One string per line of FindLines(Text).
TStrings SplitLines(std::string_view Text);

// Reads the whole file at Path and splits it with SplitLines. Pipes and
// devices are read to their end, up to SourceSizeLimit (files/ReadFile.h).
// Throws EFOpenError when it cannot be opened (missing, no access, a folder)
// and EReadError when reading it fails part way or it is too large.
TStrings LoadLines(const std::string& Path);

// The same lines without a string per line: the file's bytes read once into
// one buffer and split in place. Same errors as LoadLines. The fast path for
// the writers and the view. Kinds: the viewer takes regular files only, so
// that a FIFO or a device cannot hold it up before its window appears.
TSourceText LoadSource(const std::string& Path, TFileKinds Kinds = TFileKinds::AnyReadable);
