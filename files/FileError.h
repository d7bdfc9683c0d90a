#pragma once
// Errors of the file calls. what() is the message shown to the user; FileName()
// and Reason() give its two parts for callers that format their own, as the
// exporter does ("PATH: REASON").

#include <stdexcept>
#include <string>

class EFileError : public std::runtime_error {
public:
  EFileError(const std::string& Message, std::string FileName, std::string Reason);
  const std::string& FileName() const { return FFileName; }
  const std::string& Reason() const { return FReason; }

private:
  std::string FFileName;
  std::string FReason;
};

// Cannot open file "PATH". REASON   (missing, no access, a folder, not a regular file)
class EFOpenError : public EFileError {
public:
  EFOpenError(const std::string& FileName, const std::string& Reason);
};

// Cannot read file "PATH". REASON   (opened, but reading it failed or it is too large)
class EReadError : public EFileError {
public:
  EReadError(const std::string& FileName, const std::string& Reason);
};

// Cannot create file "PATH". REASON   (the output or its temporary could not be made)
class EFCreateError : public EFileError {
public:
  EFCreateError(const std::string& FileName, const std::string& Reason);
};

// Cannot write file "PATH". REASON   (created, but writing or putting it in place failed)
class EWriteError : public EFileError {
public:
  EWriteError(const std::string& FileName, const std::string& Reason);
};

// The system's text for an errno value ("No space left on device").
std::string ErrnoReason(int ErrorNumber);
