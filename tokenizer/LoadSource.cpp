#include "tokenizer/LoadSource.h"

#include "files/Names.h"
#include "tokenizer/FormLexer.h"

namespace {

TSourceText SplitText(TFileBuffer Bytes, std::size_t Size, TLineTable Table) {
  if (Table == TLineTable::Skipped) return TSourceText::WithoutLineTable(std::move(Bytes), Size);
  return TSourceText(std::move(Bytes), Size);
}

} // namespace

TSourceText LoadSource(const std::string& Path, TFileKinds Kinds, TLineTable Table, unsigned Threads) {
  return LoadSourceAs(Path, nullptr, Kinds, Table, Threads).Text;
}

TLoadedSource LoadSourceAs(const std::string& Path, const TSourceEncoding* Encoding, TFileKinds Kinds,
                           TLineTable Table, unsigned Threads) {
  TFileBytes File = ReadWholeFile(Path, Kinds, SourceSizeLimit, TSourceText::Padding, Threads);
  // Shown as text it would be a screen of control bytes; the IDEs convert
  // it to the text form this program reads.
  if (IsFormName(Path) && IsBinaryForm({File.Buffer.get(), File.Size}))
    throw EFOpenError(Path, "A binary form (TPF0); convert it to text first");
  TDecodedSource Decoded = DecodeSource({File.Buffer.get(), File.Size}, Encoding, TSourceText::Padding, Threads);
  if (!Decoded.Buffer) return {SplitText(std::move(File.Buffer), File.Size, Table), Decoded.Report, File.Size};
  // The file's bytes go before the lines are found, so that a large file
  // is not held twice for longer than the decoding takes.
  File.Buffer.reset();
  return {SplitText(std::move(Decoded.Buffer), Decoded.Size, Table), Decoded.Report, File.Size};
}
