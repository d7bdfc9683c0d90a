/*
 * Collects output in a 64 KiB buffer and hands it to the descriptor when the buffer fills, on a
 * sync, or directly for large chunks. Every write goes through Send, whose first error sticks and
 * stops later ones. Destruction does not flush, so a sync must come first.
 */
#include "files/FdStreamBuf.h"

#include <cstring>
#include <string_view>

#include "files/WriteAll.h"

namespace {

constexpr std::size_t BufferSize = 64 * 1024;
// Chunks this large skip the buffer: the HTML writer hands over a whole page.
constexpr std::streamsize DirectWriteSize = 64 * 1024;

} // namespace

TFdStreamBuf::TFdStreamBuf(int Fd) : FFd(Fd), FBuffer(new char[BufferSize]) {
  setp(FBuffer.get(), FBuffer.get() + BufferSize);
}

bool TFdStreamBuf::Send(const char* Data, std::size_t Count) {
  if (FErrorNumber == 0) FErrorNumber = WriteAll(FFd, std::string_view(Data, Count));
  return FErrorNumber == 0;
}

// Pending is taken before setp, which moves pptr back to the start; the buffer is thus emptied
// even when Send fails.
bool TFdStreamBuf::FlushBuffer() {
  const std::size_t Pending = static_cast<std::size_t>(pptr() - pbase());
  setp(FBuffer.get(), FBuffer.get() + BufferSize);
  return Pending == 0 || Send(FBuffer.get(), Pending);
}

TFdStreamBuf::int_type TFdStreamBuf::overflow(int_type Ch) {
  if (!FlushBuffer()) return traits_type::eof();
  if (traits_type::eq_int_type(Ch, traits_type::eof())) return traits_type::not_eof(Ch);
  *pptr() = traits_type::to_char_type(Ch);
  pbump(1);
  return Ch;
}

std::streamsize TFdStreamBuf::xsputn(const char* Data, std::streamsize Count) {
  if (Count <= epptr() - pptr()) {
    std::memcpy(pptr(), Data, static_cast<std::size_t>(Count));
    pbump(static_cast<int>(Count));
    return Count;
  }
  if (!FlushBuffer()) return 0;
  if (Count >= DirectWriteSize) return Send(Data, static_cast<std::size_t>(Count)) ? Count : 0;
  // Count is below 64 KiB here, so it fits the buffer just emptied.
  std::memcpy(pptr(), Data, static_cast<std::size_t>(Count));
  pbump(static_cast<int>(Count));
  return Count;
}

int TFdStreamBuf::sync() { return FlushBuffer() ? 0 : -1; }
