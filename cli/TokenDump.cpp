#include "cli/TokenDump.h"

#include <array>
#include <charconv>

#include "export/StreamError.h"

namespace {

// Written to the stream whenever this much has gathered, so a large file
// never needs its whole listing in memory.
constexpr std::size_t FlushSize = 256 * 1024;

// 0: the byte stands for itself; otherwise the second byte of a
// backslash escape ('x' for the hexadecimal form).
constexpr std::array<char, 256> MakeEscapeTable() {
  std::array<char, 256> Table{};
  for (int B = 0; B < 32; ++B) Table[B] = 'x';
  for (int B = 127; B < 256; ++B) Table[B] = 'x';
  Table['\\'] = '\\';
  Table['\t'] = 't';
  Table['\r'] = 'r';
  Table['\n'] = 'n';
  return Table;
}
constexpr std::array<char, 256> EscapeTable = MakeEscapeTable();

void AppendNumber(std::string& Out, std::int32_t Value) {
  char Digits[16];
  auto [End, Ec] = std::to_chars(Digits, Digits + sizeof Digits, Value);
  Out.append(Digits, End);
}

void Flush(std::ostream& Stream, std::string& Pending) {
  if (!Stream.write(Pending.data(), static_cast<std::streamsize>(Pending.size())))
    throw EStreamError();
  Pending.clear();
}

} // namespace

void AppendEscapedTokenText(std::string& Out, std::string_view Text) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::size_t Plain = 0; // start of the run of bytes not yet appended
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const unsigned char B = static_cast<unsigned char>(Text[i]);
    const char Escape = EscapeTable[B];
    if (Escape == 0) continue;
    Out.append(Text.data() + Plain, i - Plain);
    Plain = i + 1;
    if (Escape == 'x') {
      const char Code[4] = {'\\', 'x', Hex[B >> 4], Hex[B & 15]};
      Out.append(Code, 4);
    } else {
      Out.push_back('\\');
      Out.push_back(Escape);
    }
  }
  Out.append(Text.data() + Plain, Text.size() - Plain);
}

void WriteTokens(const TSourceText& Source, std::ostream& Stream) {
  TDelphiParser Parser(Source);
  TTokenView Token;
  std::string Pending;
  Pending.reserve(FlushSize + 4096);
  while (!Parser.Eof()) {
    Parser.NextToken(Token);
    AppendNumber(Pending, Token.Line);
    Pending.push_back('\t');
    AppendNumber(Pending, Token.Column);
    Pending.push_back('\t');
    Pending.append(TokenKindName(Token.Kind));
    Pending.push_back('\t');
    AppendEscapedTokenText(Pending, Token.Text);
    Pending.push_back('\n');
    if (Pending.size() >= FlushSize) Flush(Stream, Pending);
  }
  Flush(Stream, Pending);
}
