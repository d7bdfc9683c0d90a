/*
 * Settles a text's encoding and decodes single characters by it. What is neither ASCII nor valid
 * UTF-8 counts as Windows-1252, so detection always gives an answer.
 */
#include "export/OutputCharset.h"

TTextEncoding DetectTextEncoding(const TSourceText& Source) {
  if (IsAsciiDocument(Source)) return TTextEncoding::Ascii;
  return IsUtf8Document(Source) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

TTextEncoding DetectTextEncoding(std::string_view Text) {
  // Tested first because ASCII is valid UTF-8 too.
  if (IsAscii(Text)) return TTextEncoding::Ascii;
  return IsValidUtf8(Text) ? TTextEncoding::Utf8 : TTextEncoding::Windows1252;
}

std::string_view CharsetName(TTextEncoding Encoding) {
  switch (Encoding) {
  case TTextEncoding::Utf8: return "utf-8";
  case TTextEncoding::Windows1252: return "windows-1252";
  case TTextEncoding::Ascii: break;
  }
  return {};
}

TDecodedChar DecodeChar(std::string_view Text, std::size_t Pos, TTextEncoding Encoding) {
  const auto Lead = static_cast<unsigned char>(Text[Pos]);
  if (Lead < 0x80 || Encoding != TTextEncoding::Utf8) return {Cp1252ToUtf16(Lead), 1};
  // No length is passed on, so Pos must be at the start of a complete sequence.
  const TCodePoint Char = DecodeUtf8(reinterpret_cast<const unsigned char*>(Text.data() + Pos));
  return {Char.Value, Char.Length};
}
