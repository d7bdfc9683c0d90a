#pragma once
// The characters of a document's tokens, for writers whose output is UTF-8
// text whatever the document's own encoding: printable ASCII goes through
// in whole runs, every other character (control characters, anything
// beyond ASCII) is handed over decoded. A UTF-8 character cut between two
// tokens is handed over once, when its last byte is seen.

#include <cstddef>
#include <string_view>

#include "export/ByteSearch.h"
#include "export/TextEncoding.h"

class TCharacterStream {
public:
  explicit TCharacterStream(TTextEncoding Encoding) : FUtf8(Encoding == TTextEncoding::Utf8) {}

  // Calls Plain(Run) for each run of bytes 0x20..0x7E and tabs, and
  // Other(Code) for each other character, in their order in Text.
  //
  // Kernel: the runs found 16 bytes at a time, measured by core_bench's
  // WriteLatex and WriteAnsi: the texts that come here are the few that
  // hold a byte to convert, and they are the long ones (comments), in
  // which that byte is rare.
  template <class TPlain, class TOther>
  void Split(std::string_view Text, TPlain&& Plain, TOther&& Other) {
    const char* Run = Text.data();
    const char* const End = Run + Text.size();
    for (const char* P = Run;; ++P) {
      P = FindUnprintableOrAnyOf<>(P, End);
      if (P == End) break;
      const auto Byte = static_cast<unsigned char>(*P);
      if (Byte == '\t') continue;
      if (P > Run) Plain(std::string_view(Run, static_cast<std::size_t>(P - Run)));
      Run = P + 1;
      Feed(Byte, Other);
    }
    if (End > Run) Plain(std::string_view(Run, static_cast<std::size_t>(End - Run)));
  }

  // One byte that is neither printable ASCII nor a tab: Other(Code) once
  // its character is complete.
  template <class TOther>
  void Feed(unsigned char Byte, TOther&& Other) {
    if (Byte < 0x80) Other(char32_t(Byte));
    else if (!FUtf8) Other(Cp1252ToUtf16(Byte));
    else if (char32_t Code; FReader.Feed(Byte, Code)) Other(Code);
  }

private:
  bool FUtf8;
  TUtf8Reader FReader;
};
