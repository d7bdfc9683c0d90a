#include "files/FileError.h"

#include <system_error>
#include <utility>

EFileError::EFileError(const std::string& Message, std::string FileName, std::string Reason, int ErrorNumber)
    : std::runtime_error(Message), FFileName(std::move(FileName)), FReason(std::move(Reason)),
      FErrorNumber(ErrorNumber) {}

EFOpenError::EFOpenError(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot open file \"" + FileName + "\". " + Reason, FileName, Reason) {}
EFOpenError::EFOpenError(const std::string& FileName, int ErrorNumber)
    : EFileError("Cannot open file \"" + FileName + "\". " + ErrnoReason(ErrorNumber), FileName,
                 ErrnoReason(ErrorNumber), ErrorNumber) {}

EReadError::EReadError(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot read file \"" + FileName + "\". " + Reason, FileName, Reason) {}
EReadError::EReadError(const std::string& FileName, int ErrorNumber)
    : EFileError("Cannot read file \"" + FileName + "\". " + ErrnoReason(ErrorNumber), FileName,
                 ErrnoReason(ErrorNumber), ErrorNumber) {}

EFCreateError::EFCreateError(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot create file \"" + FileName + "\". " + Reason, FileName, Reason) {}
EFCreateError::EFCreateError(const std::string& FileName, int ErrorNumber)
    : EFileError("Cannot create file \"" + FileName + "\". " + ErrnoReason(ErrorNumber), FileName,
                 ErrnoReason(ErrorNumber), ErrorNumber) {}

EWriteError::EWriteError(const std::string& FileName, const std::string& Reason)
    : EFileError("Cannot write file \"" + FileName + "\". " + Reason, FileName, Reason) {}
EWriteError::EWriteError(const std::string& FileName, int ErrorNumber)
    : EFileError("Cannot write file \"" + FileName + "\". " + ErrnoReason(ErrorNumber), FileName,
                 ErrnoReason(ErrorNumber), ErrorNumber) {}

std::string ErrnoReason(int ErrorNumber) { return std::generic_category().message(ErrorNumber); }
