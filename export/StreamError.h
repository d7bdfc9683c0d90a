#pragma once
#include <ios>
#include <ostream>
#include <stdexcept>
#include <string_view>

// Raised by both writers when the output stream stores fewer bytes than given.
class EStreamError : public std::runtime_error {
public:
  EStreamError() : std::runtime_error("Stream write error") {}
};

// Writes all of Bytes or throws EStreamError: a stream that is already failed,
// fails during the write, or throws its own exception all count as short.
inline void WriteAll(std::ostream& Stream, std::string_view Bytes) {
  try {
    Stream.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  } catch (const std::ios_base::failure&) {
    throw EStreamError();
  }
  if (!Stream) throw EStreamError();
}
