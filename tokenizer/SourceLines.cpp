#include "tokenizer/SourceLines.h"

TStrings SplitLines(std::string_view Text) {
  TStrings Lines;
  const std::vector<TLineSpan> Spans = FindLines(Text);
  Lines.reserve(Spans.size());
  for (const TLineSpan& Span : Spans) Lines.emplace_back(Text.data() + Span.Start, Span.Length);
  return Lines;
}

TStrings LoadLines(const std::string& Path) {
  const TFileBytes File = ReadWholeFile(Path, TFileKinds::AnyReadable, SourceSizeLimit);
  return SplitLines(std::string_view(File.Buffer.get(), File.Size));
}

TSourceText LoadSource(const std::string& Path, TFileKinds Kinds) {
  TFileBytes File = ReadWholeFile(Path, Kinds, SourceSizeLimit, TSourceText::Padding);
  return TSourceText(std::move(File.Buffer), File.Size);
}
