#pragma once
// Which characters a source file's bytes stand for, when they are not the
// 8-bit text that everything else reads as UTF-8 or else Windows-1252.
//
// A file that starts with a UTF-16 byte order mark, or one whose encoding
// the user names, is decoded to UTF-8 once, as it is loaded: from then on it
// is a UTF-8 document like any other, so the view, the search, the
// clipboard and every writer need nothing of their own for it, and the
// HTML declares utf-8 for the bytes it writes. Everything else keeps its
// bytes as they stand, so the outputs of such files do not change.
//
// The rules, in this order:
// - a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian) decides,
//   whatever encoding is named: the text after it is decoded as UTF-16;
// - a UTF-8 byte order mark decides too: the bytes stand, mark and all;
// - without a mark, a named encoding decodes the bytes (UTF-8 that is valid
//   as it stands is kept without a copy);
// - without either, the bytes stand, as they always did.
// Bytes that do not decode under the encoding (an undefined byte of a code
// page, a stray UTF-8 byte, a lone UTF-16 surrogate, the odd last byte of
// a UTF-16 text) become U+FFFD each, and the report counts them and names
// the line of the first, so that nothing vanishes silently. Decoding is
// iconv's, from the C library; only named UTF-8 is checked here, by the
// rules of tokenizer/Utf8.h, since the C library lets characters past
// U+10FFFF through, which the rest of the program would not take as UTF-8.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "files/ReadFile.h"

struct TSourceEncoding {
  // "windows-1251": what the command line, the settings file and the menu's
  // object names use; the label HTML and the WHATWG give the encoding where
  // it has one.
  std::string_view Key;
  // "Windows-1251": the status bar's and the menu's name for it.
  std::string_view Label;
  // "Cyrillic": what it is for, after the label in the menu; may be empty.
  std::string_view Script;
  // Other names it answers to, blank-separated ("cp1251").
  std::string_view Aliases;
  // The name iconv knows it by.
  const char* Iconv;
  // Bytes per code unit: 2 for UTF-16, 1 for the others, multi-byte code
  // pages included.
  unsigned Unit;
  // Entries of one group stand together in the menu, between separators.
  unsigned Group;
};

// Every encoding that can be named, in the menu's order: Unicode, the
// Windows code pages (874, 1250 to 1258), ISO-8859-1 to -16, KOI8-R and
// KOI8-U, the DOS code pages 437, 850, 852 and 866, and the East Asian
// Windows code pages 932, 936, 949 and 950.
std::span<const TSourceEncoding> SourceEncodings();

// The encoding Name stands for, in any letter case and with or without its
// hyphens, underscores and blanks: its key ("windows-1251", "utf-16le",
// "iso-8859-5"), "cpNNN" for the Windows and DOS code pages ("cp1251",
// "cp874", "cp866"), "ibmNNN" for the DOS ones, and "shift_jis", "gbk",
// "uhc" and "big5" for the East Asian ones. Null for any other name.
const TSourceEncoding* FindSourceEncoding(std::string_view Name);

// The keys of every encoding, separated by ", ", for a message.
std::string SourceEncodingKeys();

// The encodings a byte order mark names.
const TSourceEncoding& Utf8Encoding();
const TSourceEncoding& Utf16LeEncoding();
const TSourceEncoding& Utf16BeEncoding();

// What loading made of a file's bytes.
struct TDecodeReport {
  // The encoding the bytes were decoded from, or found to be (named UTF-8
  // that is valid as it stands); null when they stand as they are and their
  // content decides between UTF-8 and Windows-1252.
  const TSourceEncoding* Encoding = nullptr;
  // Bytes that did not decode. Each byte of an 8-bit or multi-byte code
  // page, and each two-byte unit of UTF-16, that did not is one U+FFFD.
  std::size_t BadBytes = 0;
  // The 0-based line of the decoded text that holds the first U+FFFD; 0
  // without one.
  std::size_t FirstBadLine = 0;
};

// "line 12: 3 bytes that are not windows-1251 are shown as U+FFFD, the
// first on this line" (line numbers from 1); empty without bad bytes.
std::string DecodeWarning(const TDecodeReport& Report);

struct TDecodedSource {
  // The decoded text, with at least Spare readable bytes after it; null when
  // the bytes stand as they are.
  TFileBuffer Buffer;
  std::size_t Size = 0;
  TDecodeReport Report;
};

// Bytes, a whole file, by the rules above. Named: the encoding the user
// chose, or null for none. Threads: how many may decode parts of a large
// text at once, each part at least PartBytes and ending after a line feed;
// the text and the report are the same whatever the number. Throws
// std::runtime_error naming the encoding when the C library cannot decode
// it.
inline constexpr std::size_t DecodePartBytes = std::size_t{8} << 20;
TDecodedSource DecodeSource(std::string_view Bytes, const TSourceEncoding* Named, std::size_t Spare,
                            unsigned Threads = 1, std::size_t PartBytes = DecodePartBytes);
