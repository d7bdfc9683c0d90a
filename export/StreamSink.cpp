/*
 * Writes bytes to a standard stream, turning its failure exceptions and failed states alike into
 * EStreamError.
 */
#include "export/StreamSink.h"

#include <ios>

void TStreamSink::Deliver(std::string_view Bytes) {
  try {
    FStream.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  } catch (const std::ios_base::failure&) {
    throw EStreamError(FName);
  }
  if (!FStream) throw EStreamError(FName);
}
