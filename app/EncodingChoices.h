#pragma once
// The encodings the user chose for files in the viewer (View > Encoding),
// kept in the settings file so that a file opens again the way it was last
// read. Only a choice is kept: a file read automatically has no entry.
//
// Section "Encodings", keys "1" to "16", the most recent choice first, each
// value the encoding's key, one blank and the file's absolute name:
//   1=windows-1251 /home/me/old/Unit1.pas
// A value whose key names no encoding, or that has no name, is ignored and
// dropped at the next store; beyond 16 files the oldest choice goes.

#include <string>

class TIniFile;
class TIniSnapshot;
struct TSourceEncoding;

inline constexpr const char* EncodingsSection = "Encodings";
inline constexpr unsigned MaxEncodingChoices = 16;

// The encoding chosen for File (an absolute name, compared byte for byte),
// or null when there is none.
const TSourceEncoding* ChosenEncoding(const TIniSnapshot& Ini, const std::string& File);

// Keeps Encoding as File's choice, first in the section; null forgets the
// file's choice. Throws the INI writer's error when it cannot be stored.
void StoreEncodingChoice(TIniFile& Ini, const std::string& File, const TSourceEncoding* Encoding);
