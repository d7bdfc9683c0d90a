#pragma once
// A sink over a file descriptor that it does not own: the exporter's outputs
// and standard output, and the window's exports, each through the files unit
// (files/ReplaceFile.h gives the descriptor of a file being replaced).

#include <cstdint>
#include <memory>
#include <string>

#include "export/ByteSink.h"
#include "export/PlacedOutput.h"

class TPlacedFile;

class TFileSink : public TByteSink, public TPlaceable, private TPlacedOutput {
public:
  // Name is the output's name in errors ("standard output" for that one).
  // Owned: Fd is a file that nothing else reads or writes while the sink
  // lives (a file being replaced), so that bytes may be placed into it at
  // offsets where the file allows (files/PlacedWrite.h).
  TFileSink(int Fd, std::string Name, bool Owned = false);
  ~TFileSink() override;

  TPlacedOutput* Placement() override;

protected:
  // Every byte or EStreamError with Name and the system's reason
  // ("No space left on device"), after retrying short and interrupted writes.
  void Deliver(std::string_view Bytes) override;

private:
  void Reserve(std::uint64_t Offset, std::uint64_t Size) override;
  void Place(std::uint64_t Offset, std::span<const std::string_view> Parts) override;
  void Finish(std::uint64_t Size) override;
  void Check(int Error) const;

  int FFd;
  std::string FName;
  bool FOwned;
  std::unique_ptr<TPlacedFile> FPlaced; // while bytes are placed
  std::uint64_t FBase = 0;              // the file's position when placing began
};
