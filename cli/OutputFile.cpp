/*
 * Sends one writer's bytes to standard output or to a replacement file; Flush comes before Commit,
 * so that the file is complete when it takes its place.
 */
#include "cli/OutputFile.h"

#include <unistd.h>

#include "export/FileSink.h"
#include "files/ReplaceFile.h"

void WriteOutput(const std::string& Path, const std::function<void(TByteSink&)>& Write) {
  if (Path.empty()) {
    TFileSink Sink(STDOUT_FILENO, "standard output");
    Write(Sink);
    Sink.Flush();
    return;
  }
  TReplaceFile Out(Path);
  TFileSink Sink(Out.Fd(), Path, !Out.InPlace());
  Write(Sink);
  Sink.Flush();
  Out.Commit();
}
