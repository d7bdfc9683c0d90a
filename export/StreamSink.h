#pragma once
// A sink over a standard output stream, for callers that already hold one.

#include <ostream>
#include <string>

#include "export/ByteSink.h"

class TStreamSink : public TByteSink {
public:
  // Name is the output's name in errors; empty for an output without one.
  explicit TStreamSink(std::ostream& Stream, std::string Name = {})
      : FStream(Stream), FName(std::move(Name)) {}

protected:
  // A stream that is already failed, fails during the write or throws its
  // own exception counts as not taking the bytes.
  void Deliver(std::string_view Bytes) override;

private:
  std::ostream& FStream;
  std::string FName;
};
