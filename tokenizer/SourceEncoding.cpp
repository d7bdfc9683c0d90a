#include "tokenizer/SourceEncoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <iconv.h>

#include "tokenizer/SourceText.h"
#include "tokenizer/Utf8.h"

namespace {

enum : unsigned { Unicode, Windows, Iso, Koi8, Dos, EastAsian };

constexpr TSourceEncoding Encodings[] = {
    {"utf-8", "UTF-8", "", "utf8", "UTF-8", 1, Unicode},
    {"utf-16le", "UTF-16 LE", "", "", "UTF-16LE", 2, Unicode},
    {"utf-16be", "UTF-16 BE", "", "", "UTF-16BE", 2, Unicode},
    {"windows-874", "Windows-874", "Thai", "cp874", "WINDOWS-874", 1, Windows},
    {"windows-1250", "Windows-1250", "Central European", "cp1250", "CP1250", 1, Windows},
    {"windows-1251", "Windows-1251", "Cyrillic", "cp1251", "CP1251", 1, Windows},
    {"windows-1252", "Windows-1252", "Western", "cp1252", "CP1252", 1, Windows},
    {"windows-1253", "Windows-1253", "Greek", "cp1253", "CP1253", 1, Windows},
    {"windows-1254", "Windows-1254", "Turkish", "cp1254", "CP1254", 1, Windows},
    {"windows-1255", "Windows-1255", "Hebrew", "cp1255", "CP1255", 1, Windows},
    {"windows-1256", "Windows-1256", "Arabic", "cp1256", "CP1256", 1, Windows},
    {"windows-1257", "Windows-1257", "Baltic", "cp1257", "CP1257", 1, Windows},
    {"windows-1258", "Windows-1258", "Vietnamese", "cp1258", "CP1258", 1, Windows},
    {"iso-8859-1", "ISO-8859-1", "Western", "latin1", "ISO-8859-1", 1, Iso},
    {"iso-8859-2", "ISO-8859-2", "Central European", "latin2", "ISO-8859-2", 1, Iso},
    {"iso-8859-3", "ISO-8859-3", "South European", "", "ISO-8859-3", 1, Iso},
    {"iso-8859-4", "ISO-8859-4", "North European", "", "ISO-8859-4", 1, Iso},
    {"iso-8859-5", "ISO-8859-5", "Cyrillic", "", "ISO-8859-5", 1, Iso},
    {"iso-8859-6", "ISO-8859-6", "Arabic", "", "ISO-8859-6", 1, Iso},
    {"iso-8859-7", "ISO-8859-7", "Greek", "", "ISO-8859-7", 1, Iso},
    {"iso-8859-8", "ISO-8859-8", "Hebrew", "", "ISO-8859-8", 1, Iso},
    {"iso-8859-9", "ISO-8859-9", "Turkish", "", "ISO-8859-9", 1, Iso},
    {"iso-8859-10", "ISO-8859-10", "Nordic", "", "ISO-8859-10", 1, Iso},
    {"iso-8859-11", "ISO-8859-11", "Thai", "", "ISO-8859-11", 1, Iso},
    {"iso-8859-13", "ISO-8859-13", "Baltic", "", "ISO-8859-13", 1, Iso},
    {"iso-8859-14", "ISO-8859-14", "Celtic", "", "ISO-8859-14", 1, Iso},
    {"iso-8859-15", "ISO-8859-15", "Western with the euro", "latin9", "ISO-8859-15", 1, Iso},
    {"iso-8859-16", "ISO-8859-16", "South-Eastern European", "", "ISO-8859-16", 1, Iso},
    {"koi8-r", "KOI8-R", "Russian", "", "KOI8-R", 1, Koi8},
    {"koi8-u", "KOI8-U", "Ukrainian", "", "KOI8-U", 1, Koi8},
    {"cp437", "CP437", "DOS, United States", "ibm437", "CP437", 1, Dos},
    {"cp850", "CP850", "DOS, Western", "ibm850", "CP850", 1, Dos},
    {"cp852", "CP852", "DOS, Central European", "ibm852", "CP852", 1, Dos},
    {"cp866", "CP866", "DOS, Cyrillic", "ibm866", "CP866", 1, Dos},
    {"shift_jis", "Shift_JIS", "Japanese, Windows-932", "cp932 windows-31j sjis", "CP932", 1, EastAsian},
    {"gbk", "GBK", "Chinese Simplified, Windows-936", "cp936", "CP936", 1, EastAsian},
    {"euc-kr", "EUC-KR", "Korean, Windows-949", "cp949 uhc", "CP949", 1, EastAsian},
    {"big5", "Big5", "Chinese Traditional, Windows-950", "cp950", "CP950", 1, EastAsian},
};

constexpr std::string_view Replacement = "\xEF\xBF\xBD"; // U+FFFD

// Lower-case ASCII letters and digits only: "Windows-1251", "windows_1251"
// and "WINDOWS 1251" are one name.
std::string Folded(std::string_view Name) {
  std::string Out;
  for (const char C : Name) {
    if (C == '-' || C == '_' || C == ' ') continue;
    Out.push_back(C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C);
  }
  return Out;
}

const TSourceEncoding& ByKey(std::string_view Key) {
  for (const TSourceEncoding& Encoding : Encodings)
    if (Encoding.Key == Key) return Encoding;
  throw std::logic_error("no encoding " + std::string(Key));
}

// The decoded text as it grows, with Spare bytes kept free after it.
class TOutput {
public:
  TOutput(std::size_t Capacity, std::size_t Spare)
      : FBuffer(AllocateFileBuffer(Capacity + Spare)), FCapacity(Capacity), FSpare(Spare) {}

  char* End() { return FBuffer.get() + FSize; }
  std::size_t Room() const { return FCapacity - FSize; }
  void MovedTo(const char* NewEnd) { FSize = static_cast<std::size_t>(NewEnd - FBuffer.get()); }
  std::string_view Text() const { return {FBuffer.get(), FSize}; }

  void Reserve(std::size_t Bytes) {
    if (Room() >= Bytes) return;
    const std::size_t Capacity = std::max(FCapacity * 2, FSize + Bytes);
    TFileBuffer Larger = AllocateFileBuffer(Capacity + FSpare);
    std::memcpy(Larger.get(), FBuffer.get(), FSize);
    FBuffer = std::move(Larger);
    FCapacity = Capacity;
  }
  void Append(std::string_view Bytes) {
    Reserve(Bytes.size());
    std::memcpy(End(), Bytes.data(), Bytes.size());
    FSize += Bytes.size();
  }

  TDecodedSource Finish(const TDecodeReport& Report) { return {std::move(FBuffer), FSize, Report}; }

private:
  TFileBuffer FBuffer;
  std::size_t FCapacity;
  std::size_t FSpare;
  std::size_t FSize = 0;
};

class TConverter {
public:
  explicit TConverter(const TSourceEncoding& From) : FHandle(::iconv_open("UTF-8", From.Iconv)) {
    if (FHandle == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("this system cannot decode " + std::string(From.Label) + " (" +
                               std::strerror(errno) + ")");
  }
  ~TConverter() { ::iconv_close(FHandle); }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  // Converts what it can of In; false with errno when it stopped early.
  bool Convert(const char*& In, std::size_t& Left, TOutput& Out) {
    char* InAt = const_cast<char*>(In);
    char* OutAt = Out.End();
    std::size_t Room = Out.Room();
    const std::size_t Done = ::iconv(FHandle, &InAt, &Left, &OutAt, &Room);
    const int Error = errno;
    In = InAt;
    Out.MovedTo(OutAt);
    errno = Error;
    return Done != static_cast<std::size_t>(-1);
  }

  // Writes what the converter holds back (a code page that composes a
  // letter with the accent after it waits for that accent) and starts
  // afresh.
  void Flush(TOutput& Out) {
    for (;;) {
      Out.Reserve(16);
      char* OutAt = Out.End();
      std::size_t Room = Out.Room();
      const std::size_t Done = ::iconv(FHandle, nullptr, nullptr, &OutAt, &Room);
      Out.MovedTo(OutAt);
      if (Done != static_cast<std::size_t>(-1) || errno != E2BIG) return;
      Out.Reserve(Out.Room() + 64);
    }
  }

private:
  iconv_t FHandle;
};

void NoteBad(TDecodeReport& Report, const TOutput& Out, std::size_t Bytes) {
  // Counted once, at the first: a file full of bad bytes must not cost a
  // pass over the text for each. What was written ends just before the
  // U+FFFD, not inside a CR LF.
  if (Report.BadBytes == 0) Report.FirstBadLine = CountBreaks(Out.Text());
  Report.BadBytes += Bytes;
}

TDecodedSource DecodeWithIconv(std::string_view Bytes, const TSourceEncoding& From, std::size_t Spare) {
  TConverter Converter(From);
  // Enough for most texts at once: UTF-16 gives at most three bytes for
  // two, a code page mostly one or two for one. More is made when needed.
  TOutput Out(From.Unit == 2 ? Bytes.size() / 2 * 3 + 16 : Bytes.size() * 2 + 16, Spare);
  TDecodeReport Report{&From};
  const char* In = Bytes.data();
  std::size_t Left = Bytes.size();
  while (Left > 0) {
    Out.Reserve(16);
    if (Converter.Convert(In, Left, Out)) break;
    const int Error = errno;
    if (Error == E2BIG) {
      Out.Reserve(Out.Room() + 64);
      continue;
    }
    if (Error != EILSEQ && Error != EINVAL)
      throw std::runtime_error("cannot decode " + std::string(From.Label) + " (" + std::strerror(Error) + ")");
    // A byte (or UTF-16 unit) that does not decode, or the incomplete
    // character at the very end: one U+FFFD for it, after whatever the
    // converter still holds.
    Converter.Flush(Out);
    const std::size_t Skipped = std::min<std::size_t>(From.Unit, Left);
    NoteBad(Report, Out, Skipped);
    Out.Append(Replacement);
    In += Skipped;
    Left -= Skipped;
  }
  Converter.Flush(Out);
  return Out.Finish(Report);
}

// Named UTF-8 that is not valid: each byte that starts no well-formed
// sequence becomes U+FFFD, as the check in tokenizer/Utf8.h has them.
TDecodedSource RepairUtf8(std::string_view Bytes, std::size_t Spare) {
  TOutput Out(Bytes.size() * 3 + 16, Spare);
  TDecodeReport Report{&Utf8Encoding()};
  std::size_t Plain = 0;
  for (std::size_t At = 0; At < Bytes.size();) {
    const auto Lead = static_cast<unsigned char>(Bytes[At]);
    if (Lead < 0x80) {
      ++At;
      continue;
    }
    const TUtf8Lead Rule = Utf8LeadOf(Lead);
    bool Whole = Rule.Need > 0 && At + static_cast<std::size_t>(Rule.Need) < Bytes.size();
    for (int I = 1; Whole && I <= Rule.Need; ++I) {
      const auto Next = static_cast<unsigned char>(Bytes[At + static_cast<std::size_t>(I)]);
      Whole = I == 1 ? Next >= Rule.Lo && Next <= Rule.Hi : Next >= 0x80 && Next <= 0xBF;
    }
    if (Whole) {
      At += static_cast<std::size_t>(Rule.Need) + 1;
      continue;
    }
    Out.Append(Bytes.substr(Plain, At - Plain));
    NoteBad(Report, Out, 1);
    Out.Append(Replacement);
    Plain = ++At;
  }
  Out.Append(Bytes.substr(Plain));
  return Out.Finish(Report);
}

TDecodedSource DecodeWhole(std::string_view Bytes, const TSourceEncoding& From, std::size_t Spare) {
  return &From == &Utf8Encoding() ? RepairUtf8(Bytes, Spare) : DecodeWithIconv(Bytes, From, Spare);
}

// Where the parts of Bytes end: each just after the first line feed at or
// past its share of the text, so that no character, no CR LF and no letter
// waiting for its accent is cut. In every encoding here a line feed byte
// (unit, in UTF-16) is only ever a line feed.
std::vector<std::size_t> PartEnds(std::string_view Bytes, const TSourceEncoding& From, std::size_t Parts) {
  const bool BigEndian = &From == &Utf16BeEncoding();
  const std::size_t Unit = From.Unit;
  std::vector<std::size_t> Ends;
  std::size_t At = 0;
  for (std::size_t Part = 1; Part < Parts; ++Part) {
    std::size_t Wanted = std::max(At, Bytes.size() / Parts * Part);
    Wanted -= Wanted % Unit;
    for (At = Wanted; At + Unit <= Bytes.size(); At += Unit) {
      const bool LineFeed = Unit == 1 ? Bytes[At] == '\n'
                                      : Bytes[At + (BigEndian ? 1 : 0)] == '\n' && Bytes[At + (BigEndian ? 0 : 1)] == 0;
      if (LineFeed) break;
    }
    if (At + Unit > Bytes.size()) break;
    At += Unit;
    Ends.push_back(At);
  }
  Ends.push_back(Bytes.size());
  return Ends;
}

// Task(0) .. Task(Count - 1), each on a thread of its own as far as the
// system gives threads, the rest on the calling thread.
template <class TTask>
void RunEach(std::size_t Count, TTask&& Task) {
  std::vector<std::jthread> Workers;
  for (std::size_t Index = 0; Index < Count; ++Index) {
    try {
      Workers.emplace_back(Task, Index);
    } catch (const std::system_error&) {
      Task(Index);
    }
  }
}

// Kernel: a large text decoded in parts by several threads, measured by
// core_bench's Decode/Utf16Parallel against Decode/Utf16 on a text of 100
// million characters (200 MB of UTF-16): one thread 110 to 130 ms, eight
// 50 to 65 ms; the exporter's -j 8 token listing of the 100 MB file with
// --encoding cp1251 went from about 290 ms to 215 ms (190 ms without any
// decoding). The parts are decoded each into a buffer of its own and then
// copied together in parallel.
TDecodedSource DecodeInParts(std::string_view Bytes, const TSourceEncoding& From, std::size_t Spare,
                             std::size_t Parts) {
  const std::vector<std::size_t> Ends = PartEnds(Bytes, From, Parts);
  std::vector<TDecodedSource> Decoded(Ends.size());
  std::vector<std::exception_ptr> Errors(Ends.size());
  RunEach(Ends.size(), [&](std::size_t Part) {
    const std::size_t Start = Part == 0 ? 0 : Ends[Part - 1];
    try {
      Decoded[Part] = DecodeWhole(Bytes.substr(Start, Ends[Part] - Start), From, 0);
    } catch (...) {
      Errors[Part] = std::current_exception();
    }
  });
  for (const std::exception_ptr& Error : Errors)
    if (Error) std::rethrow_exception(Error);

  TDecodeReport Report{&From};
  std::size_t Size = 0;
  for (const TDecodedSource& Part : Decoded) {
    if (Report.BadBytes == 0 && Part.Report.BadBytes > 0) {
      // The lines before the part with the first bad byte, and only those,
      // are counted: each part ends with its last line's break.
      for (const TDecodedSource* Before = Decoded.data(); Before != &Part; ++Before)
        Report.FirstBadLine += CountBreaks({Before->Buffer.get(), Before->Size});
      Report.FirstBadLine += Part.Report.FirstBadLine;
    }
    Report.BadBytes += Part.Report.BadBytes;
    Size += Part.Size;
  }
  TFileBuffer Whole = AllocateFileBuffer(Size + Spare);
  std::vector<std::size_t> Starts(Decoded.size(), 0);
  for (std::size_t Part = 1; Part < Decoded.size(); ++Part) Starts[Part] = Starts[Part - 1] + Decoded[Part - 1].Size;
  RunEach(Decoded.size(), [&](std::size_t Part) {
    std::memcpy(Whole.get() + Starts[Part], Decoded[Part].Buffer.get(), Decoded[Part].Size);
  });
  return {std::move(Whole), Size, Report};
}

TDecodedSource Decode(std::string_view Bytes, const TSourceEncoding& From, std::size_t Spare, unsigned Threads,
                      std::size_t PartBytes) {
  const std::size_t Parts = std::min<std::size_t>(Threads, Bytes.size() / std::max<std::size_t>(PartBytes, 1));
  if (Parts <= 1) return DecodeWhole(Bytes, From, Spare);
  return DecodeInParts(Bytes, From, Spare, Parts);
}

bool StartsWith(std::string_view Bytes, std::string_view Mark) { return Bytes.substr(0, Mark.size()) == Mark; }

} // namespace

std::span<const TSourceEncoding> SourceEncodings() { return Encodings; }

const TSourceEncoding* FindSourceEncoding(std::string_view Name) {
  const std::string Wanted = Folded(Name);
  if (Wanted.empty()) return nullptr;
  for (const TSourceEncoding& Encoding : Encodings) {
    if (Folded(Encoding.Key) == Wanted) return &Encoding;
    for (std::size_t At = 0; At < Encoding.Aliases.size();) {
      const std::size_t End = std::min(Encoding.Aliases.find(' ', At), Encoding.Aliases.size());
      if (Folded(Encoding.Aliases.substr(At, End - At)) == Wanted) return &Encoding;
      At = End + 1;
    }
  }
  return nullptr;
}

std::string SourceEncodingKeys() {
  std::string Keys;
  for (const TSourceEncoding& Encoding : Encodings) {
    if (!Keys.empty()) Keys += ", ";
    Keys += Encoding.Key;
  }
  return Keys;
}

const TSourceEncoding& Utf8Encoding() { return ByKey("utf-8"); }
const TSourceEncoding& Utf16LeEncoding() { return ByKey("utf-16le"); }
const TSourceEncoding& Utf16BeEncoding() { return ByKey("utf-16be"); }

std::string DecodeWarning(const TDecodeReport& Report) {
  if (Report.BadBytes == 0 || Report.Encoding == nullptr) return {};
  const std::string Line = "line " + std::to_string(Report.FirstBadLine + 1) + ": ";
  const std::string Encoding(Report.Encoding->Label);
  if (Report.BadBytes == 1) return Line + "a byte that is not " + Encoding + " is shown as U+FFFD";
  return Line + std::to_string(Report.BadBytes) + " bytes that are not " + Encoding +
         " are shown as U+FFFD, the first on this line";
}

TDecodedSource DecodeSource(std::string_view Bytes, const TSourceEncoding* Named, std::size_t Spare,
                            unsigned Threads, std::size_t PartBytes) {
  if (StartsWith(Bytes, "\xFF\xFE")) return Decode(Bytes.substr(2), Utf16LeEncoding(), Spare, Threads, PartBytes);
  if (StartsWith(Bytes, "\xFE\xFF")) return Decode(Bytes.substr(2), Utf16BeEncoding(), Spare, Threads, PartBytes);
  if (Named == nullptr || StartsWith(Bytes, "\xEF\xBB\xBF")) return {};
  if (Named == &Utf8Encoding() && IsValidUtf8(Bytes)) return {nullptr, 0, TDecodeReport{Named}};
  return Decode(Bytes, *Named, Spare, Threads, PartBytes);
}
