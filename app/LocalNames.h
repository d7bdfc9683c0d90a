#pragma once
// File names between the program's two forms: the 8-bit names the files
// layer opens (the system's own bytes) and Qt's strings, and a name made
// absolute for what outlives the working folder.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <string>
#include <system_error>

inline QString FromLocal(const std::string& Name) { return QFile::decodeName(QByteArray::fromStdString(Name)); }
inline std::string ToLocal(const QString& Name) { return QFile::encodeName(Name).toStdString(); }

// Name made absolute against the working folder and without "." and ".."
// steps; Name itself when that cannot be done.
inline std::string AbsoluteName(const std::string& Name) {
  std::error_code Ignored;
  const std::filesystem::path Absolute = std::filesystem::absolute(Name, Ignored);
  return Absolute.empty() ? Name : Absolute.lexically_normal().string();
}
