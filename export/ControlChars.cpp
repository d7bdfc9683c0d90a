#include "export/ControlChars.h"

#include "tokenizer/Utf8.h"

namespace {

// A byte outside any well-formed UTF-8 character, as "cat -v" shows a byte
// above 127: "M-" and the form of the byte without its top bit.
void AppendStrayByte(std::string& Shown, unsigned char Byte) {
  char Buffer[4];
  const char32_t Low = Byte & 0x7Fu;
  Shown.append("M-");
  if (IsControlChar(Low)) Shown.append(CaretForm(Low, Buffer));
  else Shown.push_back(static_cast<char>(Low));
}

} // namespace

std::string VisibleText(std::string_view Text) {
  std::string Shown;
  Shown.reserve(Text.size());
  const auto* const Bytes = reinterpret_cast<const unsigned char*>(Text.data());
  for (std::size_t I = 0; I < Text.size();) {
    const unsigned char Byte = Bytes[I];
    char Buffer[4];
    if (Byte < 0x80) {
      if (IsControlChar(Byte)) Shown.append(CaretForm(Byte, Buffer));
      else Shown.push_back(static_cast<char>(Byte));
      ++I;
      continue;
    }
    // A whole character, or the lead byte alone when it is cut short or
    // malformed; the bytes after it are then looked at afresh.
    const TUtf8Lead Lead = Utf8LeadOf(Byte);
    bool Whole = Lead.Need > 0 && I + static_cast<std::size_t>(Lead.Need) < Text.size();
    for (int K = 1; Whole && K <= Lead.Need; ++K) {
      const unsigned char Next = Bytes[I + static_cast<std::size_t>(K)];
      Whole = K == 1 ? Next >= Lead.Lo && Next <= Lead.Hi : Next >= 0x80 && Next <= 0xBF;
    }
    if (!Whole) {
      AppendStrayByte(Shown, Byte);
      ++I;
      continue;
    }
    const std::size_t Length = static_cast<std::size_t>(Lead.Need) + 1;
    const char32_t Code = DecodeUtf8(Bytes + I).Value;
    if (IsControlChar(Code)) Shown.append(CaretForm(Code, Buffer));
    else Shown.append(Text.substr(I, Length));
    I += Length;
  }
  return Shown;
}
