#pragma once
// Where every writer's bytes go. A sink gathers them in one fixed block and
// hands the block to its destination each time it fills, so a large document
// costs few writes and the block stays in the cache however large the
// document is. A destination is a subclass that says what taking a block
// means (a file, a device, memory); the writers see only TByteSink.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "export/StreamError.h"

class TByteSink {
public:
  static constexpr std::size_t BlockSize = 64 * 1024;

  TByteSink(const TByteSink&) = delete;
  TByteSink& operator=(const TByteSink&) = delete;
  // What is still pending is dropped: the writer flushes once the document
  // is complete, and an exception on the way means it never is.
  virtual ~TByteSink() = default;

  // Both throw EStreamError when the destination refuses a block; the bytes
  // it took before are a prefix of everything appended.
  void Append(std::string_view Bytes) { AppendKernel(Bytes.data(), Bytes.size()); }
  void Put(char C) {
    if (FPos == FLimit) Flush();
    *FPos++ = C;
  }

  // Hands everything pending to the destination. Throws EStreamError.
  void Flush() {
    const auto Pending = static_cast<std::size_t>(FPos - FBlock.get());
    FPos = FBlock.get();
    if (Pending != 0) Deliver(std::string_view(FBlock.get(), Pending));
  }

protected:
  TByteSink()
      : FBlock(std::make_unique_for_overwrite<char[]>(BlockSize)), FPos(FBlock.get()),
        FLimit(FBlock.get() + BlockSize) {}

  // Takes all of Bytes (never empty) or throws EStreamError naming the
  // output and the reason. Called with a full block, with a piece larger
  // than a block, and by Flush.
  virtual void Deliver(std::string_view Bytes) = 0;

private:
  // Kernel: the buffered append, measured by core_bench's Write* and
  // Export*. Writers append a few bytes at a time (a token, a tag), where a
  // call of memcpy costs more than the copy; short pieces are copied here
  // with two overlapping loads and stores that stay inside [Data, Data + Size).
  void AppendKernel(const char* Data, std::size_t Size) {
    if (Size > static_cast<std::size_t>(FLimit - FPos)) [[unlikely]]
      return AppendLarge(Data, Size);
    char* const To = FPos;
    FPos += Size;
    if (Size >= 8 && Size <= 16) {
      std::uint64_t Head, Tail;
      std::memcpy(&Head, Data, 8);
      std::memcpy(&Tail, Data + Size - 8, 8);
      std::memcpy(To, &Head, 8);
      std::memcpy(To + Size - 8, &Tail, 8);
    } else if (Size >= 4 && Size < 8) {
      std::uint32_t Head, Tail;
      std::memcpy(&Head, Data, 4);
      std::memcpy(&Tail, Data + Size - 4, 4);
      std::memcpy(To, &Head, 4);
      std::memcpy(To + Size - 4, &Tail, 4);
    } else if (Size < 4) {
      for (std::size_t I = 0; I < Size; ++I) To[I] = Data[I];
    } else {
      std::memcpy(To, Data, Size);
    }
  }

  // Kept apart so that the common path of Append stays small enough to inline.
  void AppendLarge(const char* Data, std::size_t Size) {
    Flush();
    if (Size < BlockSize) {
      std::memcpy(FPos, Data, Size);
      FPos += Size;
    } else {
      Deliver(std::string_view(Data, Size));
    }
  }

  std::unique_ptr<char[]> FBlock;
  char* FPos;
  char* FLimit;
};

// The bytes in memory: for tests, and for callers that want a document as
// a string.
class TMemorySink : public TByteSink {
public:
  TMemorySink() = default;
  // Everything appended so far (flushes first).
  const std::string& Bytes() {
    Flush();
    return FBytes;
  }

protected:
  void Deliver(std::string_view Bytes) override { FBytes.append(Bytes); }

private:
  std::string FBytes;
};
