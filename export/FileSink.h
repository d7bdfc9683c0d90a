#pragma once
// A sink over a file descriptor that it does not own: the exporter's outputs
// and standard output, and the window's exports, each through the files unit
// (files/ReplaceFile.h gives the descriptor of a file being replaced).

#include <string>

#include "export/ByteSink.h"

class TFileSink : public TByteSink {
public:
  // Name is the output's name in errors ("standard output" for that one).
  TFileSink(int Fd, std::string Name) : FFd(Fd), FName(std::move(Name)) {}

protected:
  // Every byte or EStreamError with Name and the system's reason
  // ("No space left on device"), after retrying short and interrupted writes.
  void Deliver(std::string_view Bytes) override;

private:
  int FFd;
  std::string FName;
};
