#include "tokenizer/SourceLines.h"

TSourceText LoadSource(const std::string& Path, TFileKinds Kinds) {
  TFileBytes File = ReadWholeFile(Path, Kinds, SourceSizeLimit, TSourceText::Padding);
  return TSourceText(std::move(File.Buffer), File.Size);
}
