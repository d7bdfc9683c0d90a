#pragma once
// Where one conversion writes: a file replaced only when the new content is
// complete, or standard output.

#include <functional>
#include <string>

class TByteSink;

// Hands Write a sink over the file at Path (replaced atomically once Write
// returns), or over standard output when Path is empty. A failure to create,
// write or replace throws EFileError with the output's name and the system's
// reason; on any exception the file at Path is left as it was.
void WriteOutput(const std::string& Path, const std::function<void(TByteSink&)>& Write);
