#include "export/FileSink.h"

#include "files/FileError.h"
#include "files/WriteAll.h"

void TFileSink::Deliver(std::string_view Bytes) {
  if (const int Error = WriteAll(FFd, Bytes); Error != 0) throw EStreamError(FName, ErrnoReason(Error));
}
