#pragma once
// A destination that takes bytes at offsets as well as in order, from
// several threads at once: a large document's pieces are then copied to
// their places by the threads that wrote them (export/PieceExport.h) rather
// than appended one after another by one thread. A sink that may be such a
// destination is a TPlaceable too.
//
// Offsets count from where the sink's next byte would go when Placement was
// asked; the sink takes no bytes in order until Finish.

#include <cstdint>
#include <span>
#include <string_view>

class TPlacedOutput {
public:
  virtual ~TPlacedOutput() = default;

  // Makes room for [Offset, Offset + Size), after every range reserved
  // before it; from one thread. Throws EStreamError ("No space left on
  // device").
  virtual void Reserve(std::uint64_t Offset, std::uint64_t Size) = 0;
  // Stores Parts, one after the other, from Offset: a reserved range, which
  // no other call of Place covers; from any thread. Throws EStreamError.
  virtual void Place(std::uint64_t Offset, std::span<const std::string_view> Parts) = 0;
  // The placed bytes end at Size, after every Place has returned; the sink
  // takes bytes in order again after them. Throws EStreamError.
  virtual void Finish(std::uint64_t Size) = 0;

protected:
  TPlacedOutput() = default;
};

// A sink (a TByteSink) whose destination may take bytes at offsets.
class TPlaceable {
public:
  // The same destination taking bytes at offsets, or null when it cannot.
  // Asked with nothing pending in the sink; the result lives as long as
  // the sink.
  virtual TPlacedOutput* Placement() = 0;

protected:
  TPlaceable() = default;
  ~TPlaceable() = default;
};
