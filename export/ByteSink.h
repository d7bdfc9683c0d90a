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

  // All three throw EStreamError when the destination refuses a block; the bytes
  // it took before are a prefix of everything appended.
  void Append(std::string_view Bytes) {
    if (Bytes.size() > Room()) [[unlikely]]
      return AppendLarge(Bytes);
    char* const To = FPos;
    FPos += Bytes.size();
    CopyShort(To, Bytes);
  }
  // Append(First) and then Append(Second), with one test for room and one
  // step of the position: the writers' markup and token text.
  void Append(std::string_view First, std::string_view Second) {
    if (First.size() + Second.size() > Room()) [[unlikely]] {
      Append(First);
      return Append(Second);
    }
    char* const To = FPos;
    FPos += First.size() + Second.size();
    CopyShort(To, First);
    CopyShort(To + First.size(), Second);
  }

  void Put(char C) {
    if (FPos == FLimit) Flush();
    *FPos++ = C;
  }

  // Direct stores into the block, for a writer that stores whole words and
  // keeps only part of them: at least Size bytes (at most BlockSize) of room
  // start at the returned position, and Release(End) takes the bytes before
  // End as appended. No other call may come between the two.
  char* Claim(std::size_t Size) {
    if (Room() < Size) Flush();
    return FPos;
  }
  void Release(char* End) { FPos = End; }

  // Hands everything pending to the destination. Throws EStreamError.
  void Flush() {
    const auto Pending = static_cast<std::size_t>(FPos - FBlock);
    FPos = FBlock;
    if (Pending != 0) Deliver(std::string_view(FBlock, Pending));
  }

protected:
  TByteSink() : FOwned(std::make_unique_for_overwrite<char[]>(BlockSize)), FBlock(FOwned.get()) {}

  // Takes all of Bytes (never empty) or throws EStreamError naming the
  // output and the reason. Called with a full block, with a piece larger
  // than a block, and by Flush.
  virtual void Deliver(std::string_view Bytes) = 0;

private:
  std::size_t Room() const { return static_cast<std::size_t>(FLimit - FPos); }

  // Kernel: the buffered append, measured by core_bench's Write* and
  // Export*. Writers append a few bytes at a time (a token, a tag): a call of
  // memcpy costs more than such a copy, and a loop over the bytes ends at a
  // length no branch predicts. Up to 32 bytes are copied as two overlapping
  // loads and stores of one width, all inside [Data, Data + Size) and
  // [To, To + Size): one branch per width class, none per byte. The callers
  // step the position before the copy, so that the next append does not
  // wait for it.
  static void CopyShort(char* To, std::string_view Bytes) {
    const char* const Data = Bytes.data();
    const std::size_t Size = Bytes.size();
    if (Size >= 16) {
      if (Size > 32) std::memcpy(To, Data, Size);
      else CopyEnds<16>(To, Data, Size);
    } else if (Size >= 8) {
      CopyEnds<8>(To, Data, Size);
    } else if (Size >= 4) {
      CopyEnds<4>(To, Data, Size);
    } else if (Size != 0) {
      // 1 to 3 bytes: first, middle and last cover them all.
      To[0] = Data[0];
      To[Size / 2] = Data[Size / 2];
      To[Size - 1] = Data[Size - 1];
    }
  }

  // Width <= Size <= 2 * Width: the first and the last Width bytes.
  template <std::size_t Width>
  static void CopyEnds(char* To, const char* Data, std::size_t Size) {
    char Head[Width], Tail[Width];
    std::memcpy(Head, Data, Width);
    std::memcpy(Tail, Data + Size - Width, Width);
    std::memcpy(To, Head, Width);
    std::memcpy(To + Size - Width, Tail, Width);
  }

  // Out of line, so that the common path of Append stays small enough to
  // inline into the writers' loops (core_bench's Write*).
  [[gnu::noinline]] void AppendLarge(std::string_view Bytes) {
    Flush();
    if (Bytes.size() < BlockSize) {
      std::memcpy(FPos, Bytes.data(), Bytes.size());
      FPos += Bytes.size();
    } else {
      Deliver(Bytes);
    }
  }

  // The large documents' pieces (export/PieceSink.h) are written in place
  // into blocks of their own and handed to the destination as they are:
  // their sink starts with no block rather than one it would free at once.
  friend class TPieceSink;
  struct TNoBlock {};
  explicit TByteSink(TNoBlock) : FBlock(nullptr), FPos(nullptr), FLimit(nullptr) {}

  std::unique_ptr<char[]> FOwned; // null in a piece's sink
  char* FBlock;
  char* FPos = FBlock;
  char* FLimit = FBlock + BlockSize;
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
