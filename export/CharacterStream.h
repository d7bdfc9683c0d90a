#pragma once
// The characters of a document's tokens, for writers whose output is UTF-8
// text whatever the document's own encoding: printable ASCII goes through
// in whole runs, every other character (control characters, anything
// beyond ASCII) is handed over decoded. A UTF-8 character cut between two
// tokens is handed over once, when its last byte is seen.

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "export/OutputCharset.h"

class TCharacterStream {
public:
  explicit TCharacterStream(TTextEncoding Encoding) : FUtf8(Encoding == TTextEncoding::Utf8) {}

  // Calls Plain(Run) for each run of bytes 0x20..0x7E and tabs, and
  // Other(Code) for each other character, in their order in Text; or
  // Other(Code, Last), Last the character's last byte, where Other takes it.
  template <class TPlain, class TOther>
  void Split(std::string_view Text, TPlain&& Plain, TOther&& Other) {
    std::size_t Run = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
      const auto Byte = static_cast<unsigned char>(Text[I]);
      if ((Byte >= 0x20 && Byte < 0x7F) || Byte == '\t') continue;
      if (I > Run) Plain(Text.substr(Run, I - Run));
      Run = I + 1;
      const char* const Last = Text.data() + I;
      if (Byte < 0x80) Hand(Other, char32_t(Byte), Last);
      else if (!FUtf8) Hand(Other, Cp1252ToUtf16(Byte), Last);
      else if (char32_t Code; FReader.Feed(Byte, Code)) Hand(Other, Code, Last);
    }
    if (Text.size() > Run) Plain(Text.substr(Run));
  }

private:
  template <class TOther>
  static void Hand(TOther& Other, char32_t Code, const char* Last) {
    if constexpr (std::is_invocable_v<TOther&, char32_t, const char*>) Other(Code, Last);
    else Other(Code);
  }

  bool FUtf8;
  TUtf8Reader FReader;
};
