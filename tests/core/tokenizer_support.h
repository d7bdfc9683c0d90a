#pragma once
// Helpers shared by the core tests: token streams, files of test data.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "export/ByteSink.h"
#include "tests/support/file_bytes.h"
#include "tokenizer/Tokenizer.h"

// Every token up to and including the end-of-line token of the last line,
// pulled the way the writers do: fetch, then look at Eof.
inline std::vector<TToken> TokenizeAll(const TStrings& Lines, TSyntax Syntax = TSyntax::Classic) {
  std::vector<TToken> Tokens;
  TTokenizer Parser(Lines, Syntax);
  do {
    Tokens.emplace_back();
    Parser.NextToken(Tokens.back());
  } while (!Parser.Eof());
  return Tokens;
}

// Random lines, up to 8 of up to 40 bytes, rich in the bytes and words that
// steer the tokenizer under either syntax, so that every state is reached
// often. Without AnyBytes only those bytes and words, so the text stays valid
// UTF-8.
inline constexpr std::string_view Interesting = "{}()*/$#'@.;:= \t_aeEdmsnNDA0123456789%&+-";
inline const char* const Words[] = {"asm",  "end", "END",    "@@end",  "(*",     "*)",
                                    "{$",   "//",  "''",     "begin",  "1.",     "..",
                                    "'''",  "(*$", "#$",     "1e-",    "&begin", "Gr\xC3\xB6\xC3\x9F\x65",
                                    "\xE2\x82\xAC"};

inline TStrings RandomLines(std::mt19937& Random, bool AnyBytes = true) {
  std::uniform_int_distribution<int> LineCount(0, 8), Length(0, 40), Choice(0, 9), AnyByte(0, 255);
  std::uniform_int_distribution<std::size_t> Pick(0, Interesting.size() - 1),
      PickWord(0, std::size(Words) - 1);
  TStrings Lines(LineCount(Random));
  for (std::string& Line : Lines) {
    const int Wanted = Length(Random);
    while (static_cast<int>(Line.size()) < Wanted) {
      const int What = Choice(Random);
      if (What < 5) Line += Interesting[Pick(Random)];
      else if (What < 7 || !AnyBytes) Line += Words[PickWord(Random)];
      else Line += static_cast<char>(AnyByte(Random));
    }
  }
  return Lines;
}

// Text with every From replaced by To.
inline std::string Replace(std::string_view Text, char From, std::string_view To) {
  std::string Result;
  for (const char C : Text) {
    if (C == From) Result += To;
    else Result += C;
  }
  return Result;
}

// Text's bytes as the exporter loads a file: without a line table.
inline TSourceText WithoutLineTable(const std::string& Text) {
  TFileBuffer Bytes(new char[Text.size() + TSourceText::Padding]);
  std::copy(Text.begin(), Text.end(), Bytes.get());
  return TSourceText::WithoutLineTable(std::move(Bytes), Text.size());
}

inline std::string DataPath(const std::string& Name) { return std::string(TW_TEST_DATA) + "/" + Name; }
inline std::string SamplePath() { return std::string(TW_TEST_DATA) + "/../../examples/Sample.pas"; }

// The demo unit and every tests/data/*.pas.
inline std::vector<std::string> RealSourceFiles() {
  std::vector<std::string> Paths{SamplePath()};
  for (const auto& Entry : std::filesystem::directory_iterator(TW_TEST_DATA))
    if (Entry.path().extension() == ".pas") Paths.push_back(Entry.path().string());
  std::sort(Paths.begin() + 1, Paths.end());
  return Paths;
}

// LINE<TAB>COLUMN<TAB>KIND<TAB>TEXT<LF>, TEXT with \\ \t \r \n and \xHH for
// the other control bytes, 127 and 128..255.
inline std::string FormatTokens(const std::vector<TToken>& Tokens) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string Out;
  for (const TToken& Token : Tokens) {
    Out += std::to_string(Token.Line) + '\t' + std::to_string(Token.Column) + '\t';
    Out += TokenKindName(Token.Kind);
    Out += '\t';
    for (const char Ch : Token.Text) {
      const auto C = static_cast<unsigned char>(Ch);
      if (C == '\\') Out += "\\\\";
      else if (C == '\t') Out += "\\t";
      else if (C == '\r') Out += "\\r";
      else if (C == '\n') Out += "\\n";
      else if (C < 32 || C >= 127) Out += {'\\', 'x', Hex[C >> 4], Hex[C & 15]};
      else Out += Ch;
    }
    Out += '\n';
  }
  return Out;
}

// A sink that stores at most Capacity bytes and then refuses the rest, as a
// full disk does.
class TLimitedSink : public TByteSink {
public:
  explicit TLimitedSink(std::size_t Capacity) : FCapacity(Capacity) {}
  const std::string& Stored() const { return FStored; }

protected:
  void Deliver(std::string_view Bytes) override {
    const std::size_t Taken = std::min(Bytes.size(), FCapacity - FStored.size());
    FStored.append(Bytes.substr(0, Taken));
    if (Taken < Bytes.size()) throw EStreamError("out.txt", "No space left on device");
  }

private:
  std::size_t FCapacity;
  std::string FStored;
};
