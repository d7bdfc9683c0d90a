/*
 * Turns the numbered values of one settings section into a list of encoding and file pairs, newest
 * first; a lookup walks that list, and a store rebuilds it with the new choice in front and writes
 * the whole section back.
 */
#include "app/EncodingChoices.h"

#include <utility>
#include <vector>

#include "styles/IniFile.h"
#include "tokenizer/SourceEncoding.h"

namespace {

struct TChoice {
  const TSourceEncoding* Encoding;
  std::string File;
};

std::vector<TChoice> ReadChoices(const TIniSnapshot& Ini) {
  std::vector<TChoice> Choices;
  for (unsigned N = 1; N <= MaxEncodingChoices; ++N) {
    const std::string Value = Ini.ReadString(EncodingsSection, std::to_string(N), "");
    const std::size_t Blank = Value.find(' ');
    // The first blank ends the key, so a file name may hold blanks: in "windows-1251 /a b.pas" the
    // key is 12 characters and the name starts at index 13.
    if (Blank == std::string::npos || Blank + 1 == Value.size()) continue;
    if (const TSourceEncoding* Encoding = FindSourceEncoding(std::string_view(Value).substr(0, Blank)))
      Choices.push_back({Encoding, Value.substr(Blank + 1)});
  }
  return Choices;
}

} // namespace

const TSourceEncoding* ChosenEncoding(const TIniSnapshot& Ini, const std::string& File) {
  for (const TChoice& Choice : ReadChoices(Ini))
    if (Choice.File == File) return Choice.Encoding;
  return nullptr;
}

void StoreEncodingChoice(TIniFile& Ini, const std::string& File, const TSourceEncoding* Encoding) {
  // Nothing to forget: a file never given a choice leaves the file as it is.
  if (Encoding == nullptr && ChosenEncoding(Ini.Load(), File) == nullptr) return;
  TIniUpdate Batch(Ini);
  std::vector<TChoice> Choices;
  if (Encoding) Choices.push_back({Encoding, File});
  for (TChoice& Choice : ReadChoices(Ini.Load()))
    if (Choice.File != File && Choices.size() < MaxEncodingChoices) Choices.push_back(std::move(Choice));
  // All 16 keys are written, those past the list with an empty value, so that no entry of a longer
  // list stays behind.
  for (unsigned N = 1; N <= MaxEncodingChoices; ++N) {
    const std::string Value =
        N <= Choices.size() ? std::string(Choices[N - 1].Encoding->Key) + " " + Choices[N - 1].File : std::string();
    Ini.WriteString(EncodingsSection, std::to_string(N), Value);
  }
  Batch.Commit();
}
