/*
 * Reads a file into one buffer with room for the zeros TSourceText writes past the end, then moves
 * it over.
 */
#include "tokenizer/SourceLines.h"

TSourceText LoadSource(const std::string& Path, TFileKinds Kinds, TLineTable Table, unsigned Threads) {
  TFileBytes File = ReadWholeFile(Path, Kinds, SourceSizeLimit, TSourceText::Padding, Threads);
  if (Table == TLineTable::Skipped) return TSourceText::WithoutLineTable(std::move(File.Buffer), File.Size);
  return TSourceText(std::move(File.Buffer), File.Size);
}
