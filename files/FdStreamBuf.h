#pragma once
// The writers' std::ostream over a file descriptor it does not own, buffered.

#include <memory>
#include <streambuf>

// A failed write makes the stream fail (so the writers raise their stream
// error) and keeps the system's error number for the message.
class TFdStreamBuf : public std::streambuf {
public:
  explicit TFdStreamBuf(int Fd);
  TFdStreamBuf(const TFdStreamBuf&) = delete;
  TFdStreamBuf& operator=(const TFdStreamBuf&) = delete;

  // errno of the first failed write; 0 while none failed.
  int ErrorNumber() const { return FErrorNumber; }

protected:
  int_type overflow(int_type Ch) override;
  std::streamsize xsputn(const char* Data, std::streamsize Count) override;
  int sync() override;

private:
  bool FlushBuffer();
  bool Send(const char* Data, std::size_t Count);

  int FFd;
  int FErrorNumber = 0;
  std::unique_ptr<char[]> FBuffer; // not zeroed: a batch makes one per file
};
