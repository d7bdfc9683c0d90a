/*
 * Passes a sink's blocks to a descriptor in sequence, or places them at offsets from FBase,
 * turning error codes into EStreamError.
 */
#include "export/FileSink.h"

#include "files/FileError.h"
#include "files/PlacedWrite.h"
#include "files/WriteAll.h"

TFileSink::TFileSink(int Fd, std::string Name, bool Owned) : FFd(Fd), FName(std::move(Name)), FOwned(Owned) {}

// Defined here because unique_ptr needs the complete TPlacedFile to delete it.
TFileSink::~TFileSink() = default;

void TFileSink::Deliver(std::string_view Bytes) { Check(WriteAll(FFd, Bytes)); }

TPlacedOutput* TFileSink::Placement() {
  if (!FOwned || FilePosition(FFd, FBase) != 0) return nullptr;
  if (!FPlaced) FPlaced = TPlacedFile::Open(FFd, FBase);
  return FPlaced ? this : nullptr;
}

// Requires an earlier non-null Placement(); FBase 100, Offset 20 and Size 30 give Allocate 150.
void TFileSink::Reserve(std::uint64_t Offset, std::uint64_t Size) { Check(FPlaced->Allocate(FBase + Offset + Size)); }

void TFileSink::Place(std::uint64_t Offset, std::span<const std::string_view> Parts) {
  Check(FPlaced->Copy(FBase + Offset, Parts));
}

void TFileSink::Finish(std::uint64_t Size) {
  Check(FPlaced->Finish(FBase + Size));
  // A later Placement() then opens anew at the position it finds.
  FPlaced.reset();
}

void TFileSink::Check(int Error) const {
  if (Error != 0) throw EStreamError(FName, ErrnoReason(Error));
}
