#include "export/TokenList.h"

#include <array>
#include <string>

#include "export/TokenWriter.h"

namespace {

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

template <class TAppend>
void SplitEscapedTokenText(std::string_view Text, TAppend&& Append) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::size_t Plain = 0; // start of the run of bytes not yet appended
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto B = static_cast<unsigned char>(Text[I]);
    const char Escape = EscapeTable[B];
    if (Escape == 0) continue;
    if (I > Plain) Append(Text.substr(Plain, I - Plain));
    Plain = I + 1;
    if (Escape == 'x') {
      const char Code[4] = {'\\', 'x', Hex[B >> 4], Hex[B & 15]};
      Append(std::string_view(Code, 4));
    } else {
      const char Code[2] = {'\\', Escape};
      Append(std::string_view(Code, 2));
    }
  }
  if (Text.size() > Plain) Append(Text.substr(Plain));
}

class TTokenListWriter {
public:
  explicit TTokenListWriter(TByteSink& Sink) : FSink(Sink) {}

  void Token(const TTokenView& Token) {
    FSink.Append(std::to_string(Token.Line));
    FSink.Put('\t');
    FSink.Append(std::to_string(Token.Column));
    FSink.Put('\t');
    FSink.Append(TokenKindName(Token.Kind));
    FSink.Put('\t');
    SplitEscapedTokenText(Token.Text, [&](std::string_view Bytes) { FSink.Append(Bytes); });
    FSink.Put('\n');
  }
  void EndLine(const TTokenView& Token, bool) { this->Token(Token); }
  void Finish() {}

private:
  TByteSink& FSink;
};
static_assert(TokenWriter<TTokenListWriter>);

} // namespace

std::string EscapeTokenText(std::string_view Text) {
  std::string Result;
  SplitEscapedTokenText(Text, [&](std::string_view Bytes) { Result.append(Bytes); });
  return Result;
}

void WriteTokenList(const TSourceText& Source, TByteSink& Sink) {
  TTokenListWriter Writer(Sink);
  FeedTokens(Source, Writer);
  Sink.Flush();
}
