#pragma once
// The writers' output: bytes gather in one fixed block that is handed to the
// stream each time it fills. A large document costs few stream writes, and
// the block stays in the cache however large the document is.

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

#include "export/StreamError.h"

class TOutputBuffer {
public:
  static constexpr std::size_t BlockSize = 64 * 1024;

  explicit TOutputBuffer(std::ostream& Stream)
      : FStream(Stream), FBlock(std::make_unique_for_overwrite<char[]>(BlockSize)), FPos(FBlock.get()),
        FLimit(FBlock.get() + BlockSize) {}
  TOutputBuffer(const TOutputBuffer&) = delete;
  TOutputBuffer& operator=(const TOutputBuffer&) = delete;
  // What is still pending is dropped: the owner calls Flush once the
  // document is complete, and an exception on the way means it never is.
  ~TOutputBuffer() = default;

  // Both throw EStreamError when the stream does not take a full block.
  void Append(std::string_view Bytes) {
    if (Bytes.size() <= static_cast<std::size_t>(FLimit - FPos)) {
      std::memcpy(FPos, Bytes.data(), Bytes.size());
      FPos += Bytes.size();
    } else {
      AppendLarge(Bytes);
    }
  }
  void Put(char C) {
    if (FPos == FLimit) Flush();
    *FPos++ = C;
  }

  // For a writer that stores whole words and keeps only part of them: at
  // least Size bytes (at most BlockSize) of room start at the returned
  // position, and Release(End) takes the bytes before End as written.
  char* Claim(std::size_t Size) {
    if (static_cast<std::size_t>(FLimit - FPos) < Size) Flush();
    return FPos;
  }
  void Release(char* End) { FPos = End; }
  // The end of the block: what Claim returns stays below it.
  char* Limit() const { return FLimit; }

  // Hands everything pending to the stream. Throws EStreamError on a short write.
  void Flush() {
    const auto Pending = static_cast<std::size_t>(FPos - FBlock.get());
    FPos = FBlock.get();
    WriteAll(FStream, std::string_view(FBlock.get(), Pending));
  }

private:
  // Kept apart so that the common path of Append stays small enough to inline.
  void AppendLarge(std::string_view Bytes) {
    Flush();
    if (Bytes.size() < BlockSize) {
      std::memcpy(FPos, Bytes.data(), Bytes.size());
      FPos += Bytes.size();
    } else {
      WriteAll(FStream, Bytes);
    }
  }

  std::ostream& FStream;
  std::unique_ptr<char[]> FBlock;
  char* FPos;
  char* FLimit;
};
