/*
 * Blocks go from a locked pool to a piece's sink, from there into the piece's block list, and back
 * to the pool once the destination has their bytes. A block the writer filled in place changes
 * hands by pointer; only bytes that lie elsewhere are copied. The pool must outlive the sinks and
 * lists using it, since its destructor frees the blocks' memory.
 */
#include "export/PieceSink.h"

#include <algorithm>
#include <cstring>

#include "files/AddressSanitizer.h"

const bool TBlockPool::SlabsWanted = !BuiltWithAddressSanitizer;

TBlockPool::~TBlockPool() {
  for (char* const Slab : FSlabs) UnmapHugePages(Slab, SlabBytes);
}

char* TBlockPool::Take() {
  const std::lock_guard Guard(FLock);
  if (!FFree.empty()) {
    char* const Block = FFree.back();
    FFree.pop_back();
    ++FOut;
    return Block;
  }
  // Both are null at first, so the first call gets here too.
  if (FCut == FSlabEnd) {
    char* const Slab = SlabsWanted ? MapHugePages(SlabBytes) : nullptr;
    if (Slab == nullptr) {
      // Room in FFree comes before the block counts as made, so that push_back in Give, which is
      // noexcept, never has to allocate.
      FFree.reserve(FMade + 1);
      FOwned.push_back(std::make_unique_for_overwrite<char[]>(TByteSink::BlockSize));
      ++FMade;
      ++FOut;
      return FOwned.back().get();
    }
    try {
      FFree.reserve(FMade + SlabBlocks);
      FSlabs.push_back(Slab);
    } catch (...) {
      // The slab is not in FSlabs, so the destructor would not unmap it.
      UnmapHugePages(Slab, SlabBytes);
      throw;
    }
    FMade += SlabBlocks;
    FCut = Slab;
    FSlabEnd = Slab + SlabBytes;
  }
  char* const Block = FCut;
  FCut += TByteSink::BlockSize;
  ++FOut;
  return Block;
}

void TBlockPool::Give(char* Block) noexcept {
  if (Block == nullptr) return;
  const std::lock_guard Guard(FLock);
  FFree.push_back(Block);
  --FOut;
}

std::size_t TBlockPool::BytesOut() {
  const std::lock_guard Guard(FLock);
  return FOut * TByteSink::BlockSize;
}

TPieceSink::TPieceSink(TBlockPool& Pool, std::vector<TOutputBlock>& Blocks)
    : TByteSink(TNoBlock{}), FPool(Pool), FBlocks(Blocks) {
  Trade(Pool.Take());
}

TPieceSink::~TPieceSink() { FPool.Give(Trade(nullptr)); }

char* TPieceSink::Trade(char* Fresh) {
  char* const Traded = FBlock;
  FBlock = FPos = Fresh;
  FLimit = FPos + (FPos ? BlockSize : 0);
  return Traded;
}

void TPieceSink::Send(std::vector<TOutputBlock>& Blocks, TBlockPool& Pool, TByteSink& Sink) {
  Sink.Flush();
  std::size_t Sent = 0;
  try {
    for (; Sent < Blocks.size(); ++Sent) {
      if (Blocks[Sent].Size != 0) Sink.Deliver(std::string_view(Blocks[Sent].Bytes, Blocks[Sent].Size));
      Pool.Give(Blocks[Sent].Bytes);
    }
  } catch (...) {
    // The blocks before Sent are the pool's again and must not be given back twice: if the third
    // of five fails, Sent is 2 and three stay.
    Blocks.erase(Blocks.begin(), Blocks.begin() + static_cast<std::ptrdiff_t>(Sent));
    throw;
  }
  Blocks.clear();
}

void TPieceSink::Deliver(std::string_view Bytes) {
  if (Bytes.data() == FBlock) {
    FBlocks.push_back({Trade(FPool.Take()), Bytes.size()});
    return;
  }
  // Other bytes top up the last listed block first: of 25 bytes for one with 10 free, 15 go into a
  // new block.
  while (!Bytes.empty()) {
    if (FBlocks.empty() || FBlocks.back().Size == BlockSize) FBlocks.push_back({FPool.Take(), 0});
    TOutputBlock& Last = FBlocks.back();
    const std::size_t Taken = std::min(Bytes.size(), BlockSize - Last.Size);
    std::memcpy(Last.Bytes + Last.Size, Bytes.data(), Taken);
    Last.Size += Taken;
    Bytes.remove_prefix(Taken);
  }
}

