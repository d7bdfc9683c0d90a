#pragma once
// Loading a source file. CR LF, LF and CR alone each end a line;
// a break at the very end of the text adds no empty line, and an empty text
// has no lines. Every other byte is kept as it stands, NUL included.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tokenizer/DelphiParse.h"
#include "tokenizer/SourceText.h"

// A file that could not be read. what() is the message shown to the user;
// FileName() and Reason() give its two parts for callers that format their own.
class EFileError : public std::runtime_error {
public:
  EFileError(const std::string& Message, std::string FileName, std::string Reason)
      : std::runtime_error(Message), FFileName(std::move(FileName)), FReason(std::move(Reason)) {}
  const std::string& FileName() const { return FFileName; }
  const std::string& Reason() const { return FReason; }

private:
  std::string FFileName;
  std::string FReason;
};

// what(): Cannot open file "PATH". REASON   (REASON is the system's text for the error)
class EFOpenError : public EFileError {
public:
  EFOpenError(const std::string& FileName, const std::string& Reason);
};

// what(): Cannot read file "PATH". REASON   (opened, but reading it failed)
class EReadError : public EFileError {
public:
  EReadError(const std::string& FileName, const std::string& Reason);
};

// Reads the whole file at Path into one buffer and splits it in place with
// FindLines. Throws EFOpenError when it cannot be opened (missing, no
// access, a folder) and EReadError when reading it fails part way.
TSourceText LoadSource(const std::string& Path);
