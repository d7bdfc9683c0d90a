// Reading whole files: what each kind of file gives, and the limits.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "files/FileError.h"
#include "files/ReadFile.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

struct TFailCase {
  const char* Name;
  std::string Path;              // empty: the test's folder itself
  TFileKinds Kinds;
  std::uint64_t Limit;
  bool OpenFails;                // EFOpenError, else EReadError
  std::string Reason;
};

void PrintTo(const TFailCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ReadWholeFileFails : public testing::TestWithParam<TFailCase> {};

// Each failure names the path and says why; a device that never ends stops
// at the limit instead of taking all memory.
TEST_P(ReadWholeFileFails, WithPathAndReason) {
  const TFailCase& Case = GetParam();
  TTempFolder Folder;
  Folder.Write("big.pas", std::string(5000, 'x'));
  const std::string Path = Case.Path.empty() ? Folder.Path().string()
                           : Case.Path.front() == '/' ? Case.Path
                                                      : Folder.File(Case.Path);
  try {
    ReadWholeFile(Path, Case.Kinds, Case.Limit);
    FAIL() << "no error for " << Path;
  } catch (const EFileError& E) {
    EXPECT_EQ(dynamic_cast<const EFOpenError*>(&E) != nullptr, Case.OpenFails) << E.what();
    EXPECT_EQ(E.FileName(), Path);
    EXPECT_EQ(E.Reason(), Case.Reason);
    const std::string Verb = Case.OpenFails ? "Cannot open file \"" : "Cannot read file \"";
    EXPECT_EQ(E.what(), Verb + Path + "\". " + Case.Reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadWholeFileFails,
    testing::Values(
        TFailCase{"Missing", "none.pas", TFileKinds::AnyReadable, 1 << 20, true, "No such file or directory"},
        TFailCase{"Folder", "", TFileKinds::AnyReadable, 1 << 20, true, "Is a directory"},
        TFailCase{"DeviceWhereRegularWanted", "/dev/zero", TFileKinds::RegularOnly, 1 << 20, true,
                  "Not a regular file"},
        TFailCase{"EndlessDeviceStopsAtTheLimit", "/dev/zero", TFileKinds::AnyReadable, 3 << 20, false,
                  "Larger than 3 MiB, the most that is read from one file"},
        TFailCase{"RegularFileOverTheLimit", "big.pas", TFileKinds::RegularOnly, 4999, false,
                  "Larger than 4999 bytes, the most that is read from one file"}),
    [](const testing::TestParamInfo<TFailCase>& Info) { return Info.param.Name; });

TEST(ReadWholeFile, GivesEveryByteWithRoomToSpare) {
  TTempFolder Folder;
  const std::string Bytes = "unit A;\r\n\0\xFF"s + std::string(70000, 'z');
  // Large buffers are mapped in whole 2 MiB pages: one that just fits, and
  // one whose spare bytes spill into a page of their own.
  const std::string JustFits = std::string((2u << 20) - 17, 'q') + "\xFE";
  const std::string Spills = std::string((4u << 20) - 8, 'r') + "end.";
  for (const std::string& Content : {std::string(), std::string("x"), Bytes, JustFits, Spills}) {
    const std::string Path = Folder.Write("a.pas", Content);
    const TFileBytes File = ReadWholeFile(Path, TFileKinds::RegularOnly, Content.size(), 16);
    ASSERT_EQ(File.Size, Content.size());
    EXPECT_EQ(std::string(File.Buffer.get(), File.Size), Content);
    // The spare bytes are there to be written (the sanitizer run checks).
    for (int I = 0; I < 16; ++I) File.Buffer[File.Size + I] = '\0';
  }
}

// A large file read by several threads at once: every byte in its place,
// whether the parts end on a huge page or not, with fewer parts than
// threads, and the spare bytes after it.
TEST(ReadWholeFile, LargeFileReadInPartsByThreads) {
  TTempFolder Folder;
  std::string Content((17u << 20) + 12345, '\0');
  std::uint32_t Seed = 1216;
  for (char& C : Content) C = static_cast<char>((Seed = Seed * 1103515245u + 12345u) >> 24);
  const std::string Path = Folder.Write("big.pas", Content);
  for (const unsigned Threads : {2u, 3u, 8u, 64u}) {
    const TFileBytes File = ReadWholeFile(Path, TFileKinds::RegularOnly, Content.size(), 16, Threads);
    ASSERT_EQ(File.Size, Content.size()) << Threads;
    EXPECT_TRUE(std::string_view(File.Buffer.get(), File.Size) == Content) << Threads << " threads";
    for (int I = 0; I < 16; ++I) File.Buffer[File.Size + I] = '\0';
  }
}

// Opening a FIFO must not wait for a writer: the viewer would freeze before
// its window appears, the settings loader before anything starts.
TEST(ReadWholeFile, FifoIsRefusedAtOnceWhereRegularWanted) {
  TTempFolder Folder;
  const std::string Fifo = Folder.File("pipe.pas");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  auto Done = std::async(std::launch::async, [&] {
    try {
      ReadWholeFile(Fifo, TFileKinds::RegularOnly, 1 << 20);
      return std::string("read");
    } catch (const EFOpenError& E) {
      return E.Reason();
    }
  });
  if (Done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Unblock the reader so that the test ends, failed.
    const int Fd = ::open(Fifo.c_str(), O_WRONLY);
    ::close(Fd);
    FAIL() << "the read waited for a writer";
  }
  EXPECT_EQ(Done.get(), "Not a regular file");
}

TEST(ReadWholeFile, PipeIsReadToItsEndWhereAnyKindWanted) {
  TTempFolder Folder;
  const std::string Fifo = Folder.File("pipe.pas");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  // Long enough that the buffer grows past the size where it is mapped.
  const std::string Text = std::string(3u << 20, 'p') + "end.";
  std::thread Writer([&] {
    // Opens after the reader has started, in two pieces with a pause, so the
    // reader sees a FIFO with no writer yet and then an empty pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int Fd = ::open(Fifo.c_str(), O_WRONLY);
    (void)!::write(Fd, Text.data(), 100000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!::write(Fd, Text.data() + 100000, Text.size() - 100000);
    ::close(Fd);
  });
  const TFileBytes File = ReadWholeFile(Fifo, TFileKinds::AnyReadable, 8 << 20);
  Writer.join();
  EXPECT_EQ(std::string(File.Buffer.get(), File.Size), Text);
}

// Reading in pieces: they put the file together again, each but the last
// ends after a line break, a CR LF is never split, and a line longer than
// a piece makes the buffer grow instead of splitting it.
TEST(LineChunks, PiecesEndAtLineBreaks) {
  TTempFolder Folder;
  const std::size_t Piece = TLineChunks::ChunkBytes;
  struct TCase {
    const char* Name;
    std::string Text;
  };
  const std::vector<TCase> Cases{
      {"empty", ""},
      {"one short line without a break", "end."},
      {"LF lines", [] { std::string T; while (T.size() < 3 * (256u << 10)) T += "some line\n"; return T; }()},
      // The CR of a CR LF falls on the last byte of the first read.
      {"CR LF across a read", std::string(Piece - 1, 'a') + "\r\nb\r\n" + std::string(Piece, 'c')},
      {"CR alone", std::string(Piece - 5, 'a') + "\rbbbbbbbbbb\r" + std::string(Piece, 'c') + "\r"},
      {"a line of three pieces", "x\n" + std::string(3 * Piece, 'l') + "\nend"},
  };
  TLineChunks Chunks;
  for (const TCase& Case : Cases) {
    const std::string Path = Folder.Write("f.pas", Case.Text).string();
    Chunks.Open(Path, TFileKinds::RegularOnly, SourceSizeLimit);
    std::string Joined;
    std::vector<std::string> Pieces;
    for (std::string_view Got; !(Got = Chunks.Next()).empty();) Pieces.emplace_back(Got);
    for (std::size_t I = 0; I < Pieces.size(); ++I) {
      Joined += Pieces[I];
      if (I + 1 == Pieces.size()) break;
      const char Last = Pieces[I].back();
      EXPECT_TRUE(Last == '\n' || (Last == '\r' && Pieces[I + 1].front() != '\n')) << Case.Name << " piece " << I;
    }
    EXPECT_EQ(Joined, Case.Text) << Case.Name;
    Chunks.Close();
  }
}

TEST(LineChunks, FailuresAreTheWholeFileReadersOnes) {
  TTempFolder Folder;
  TLineChunks Chunks;
  EXPECT_THROW(Chunks.Open(Folder.File("missing.pas"), TFileKinds::RegularOnly, SourceSizeLimit), EFOpenError);
  EXPECT_THROW(Chunks.Open(Folder.Path().string(), TFileKinds::RegularOnly, SourceSizeLimit), EFOpenError);
  const std::string Big = Folder.Write("big.pas", std::string(5000, 'x')).string();
  EXPECT_THROW(Chunks.Open(Big, TFileKinds::RegularOnly, 4096), EReadError);
}

} // namespace
