// Decoding a source: whatever the bytes and the encoding, the text is valid
// UTF-8, every byte that did not decode is counted, the line named for the
// first lies in the text, and decoding in parts by threads gives the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  // The first byte names the encoding, or none.
  const auto Encodings = SourceEncodings();
  const std::size_t Pick = Data[0] % (Encodings.size() + 1);
  const TSourceEncoding* Named = Pick == 0 ? nullptr : &Encodings[Pick - 1];
  const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);

  constexpr std::size_t Spare = 16;
  const TDecodedSource Decoded = DecodeSource(Bytes, Named, Spare);
  FUZZ_CHECK(Decoded.Report.BadBytes <= Bytes.size());
  if (!Decoded.Buffer) {
    // Bytes that stand were not found bad.
    FUZZ_CHECK(Decoded.Report.BadBytes == 0);
    return 0;
  }
  FUZZ_CHECK(Decoded.Report.Encoding != nullptr);
  const std::string_view Text(Decoded.Buffer.get(), Decoded.Size);
  FUZZ_CHECK(IsValidUtf8(Text));
  if (Decoded.Report.BadBytes > 0) {
    FUZZ_CHECK(Text.find("\xEF\xBF\xBD") != std::string_view::npos);
    FUZZ_CHECK(Decoded.Report.FirstBadLine <= CountBreaks(Text));
  }
  const TDecodedSource Parts = DecodeSource(Bytes, Named, Spare, 3, 7);
  FUZZ_CHECK(Parts.Buffer && std::string_view(Parts.Buffer.get(), Parts.Size) == Text);
  FUZZ_CHECK(Parts.Report.BadBytes == Decoded.Report.BadBytes);
  FUZZ_CHECK(Parts.Report.FirstBadLine == Decoded.Report.FirstBadLine);
  // The spare bytes are there to be read (the sanitizer would say if not).
  unsigned Sum = 0;
  for (std::size_t I = 0; I < Spare; ++I) Sum += static_cast<unsigned char>(Decoded.Buffer[Decoded.Size + I]);
  (void)Sum;
  return 0;
}
