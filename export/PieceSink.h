#pragma once
// Where the pieces of a large document are written (export/PieceExport.h):
// blocks of a sink's size from a pool, cut from huge-page slabs, which a
// piece's sink fills in place and which go back to the pool once the
// output has their bytes.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "export/ByteSink.h"
#include "files/HugePages.h"

// Blocks of a sink's size that pieces' outputs are gathered in. A block goes
// back to the pool once the sink has its bytes, so that after the first
// pieces no output costs a page fault: fresh memory for every piece took a
// third of a -j 8 conversion in page faults (bench/exporter_side_by_side.py
// --split).
//
// Kernel: the blocks are cut from huge-page slabs, measured the same way.
// The pieces ahead of the sink hold their whole output, five times a
// piece's text in a token listing; filled for the first time in 4 KiB
// pages, the blocks of a -j 8 listing of 200 MB to /dev/null cost 70,000
// page faults and twice the system time (200 against 90 ms; 113 against
// 83 ms of wall time).
class TBlockPool {
public:
  TBlockPool() = default;
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;
  ~TBlockPool();

  // A block of TByteSink::BlockSize bytes. Throws std::bad_alloc.
  char* Take();
  // Never fails, since room for every block made was reserved: a piece's
  // sink gives its block back in its destructor.
  void Give(char* Block) noexcept;
  // The bytes of the blocks taken and not given back.
  std::size_t BytesOut();

private:
  static constexpr std::size_t SlabBytes = 4 * HugePageBytes;
  // Under AddressSanitizer every block is an allocation of its own, so that
  // a writer running past its block's end is caught there.
  static const bool SlabsWanted;
  static constexpr std::size_t SlabBlocks = SlabBytes / TByteSink::BlockSize;
  static_assert(SlabBytes % TByteSink::BlockSize == 0);

  std::mutex FLock;
  std::vector<char*> FFree;
  std::vector<char*> FSlabs;
  char* FCut = nullptr; // the slab's next block
  char* FSlabEnd = nullptr;
  std::vector<std::unique_ptr<char[]>> FOwned; // where no slab could be mapped
  std::size_t FMade = 0; // blocks, all of which FFree has room for
  std::size_t FOut = 0;  // blocks taken and not given back
};

struct TOutputBlock {
  char* Bytes; // the pool's
  std::size_t Size = 0;
};

// A piece's output as a chain of pool blocks. The writer fills them in
// place: copying each into a pool block cost a tenth of the threads' time
// in a -j 8 token listing (bench/exporter_side_by_side.py --split).
class TPieceSink final : public TByteSink {
public:
  // Throws std::bad_alloc.
  TPieceSink(TBlockPool& Pool, std::vector<TOutputBlock>& Blocks);
  ~TPieceSink() override;

  // Hands Blocks to Sink's destination in order, after what is pending
  // there, and gives them back to Pool: as they are, not copied into the
  // sink's block, which cost the one thread that sends them a tenth of a
  // -j 8 conversion to /dev/null (bench/exporter_side_by_side.py --split).
  // Throws what the sink throws; the blocks not sent stay in Blocks.
  static void Send(std::vector<TOutputBlock>& Blocks, TBlockPool& Pool, TByteSink& Sink);

protected:
  void Deliver(std::string_view Bytes) override;

private:
  // Goes on in Fresh (a pool block, or null at the end) and returns the
  // block it was filling.
  char* Trade(char* Fresh);

  TBlockPool& FPool;
  std::vector<TOutputBlock>& FBlocks;
};

