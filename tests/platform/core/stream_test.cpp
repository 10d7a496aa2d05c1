/*
 * Exercises the stream classes over plain memory, real files in temporary directories and the
 * Linux device /dev/full. One pattern runs through the tests: bytes from Counting go in through
 * one stream and are compared after coming back through another stream, a direct file read or
 * Release. Read and Write answer how many bytes they moved, while ReadBuffer and WriteBuffer raise
 * when the count falls short, and both sides of that contract are checked. The buffered streams
 * work on top of another stream and share its position, so several tests close them in an inner
 * scope before looking at the source or destination again.
 */
#include "platform/core/stream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <numeric>
#include <random>

#include "tests/support/test_support.h"

namespace {

// The sum wraps to a byte. Since 256 * 7 is a multiple of 256, the i / 256 term alone makes
// neighbouring 256-byte blocks differ: index 0 gives 0 and index 256 gives 1. Data shifted by a
// whole 8192-byte buffer therefore differs by 32 in each byte and cannot pass for the right data.
std::vector<Byte> Counting(size_t n) {
  std::vector<Byte> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = Byte(i * 7 + i / 256);
  return v;
}

std::string ContentsOf(const std::string& path) {
  const auto bytes = bwtest::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(TStream, ReadAnswersShortCountAndReadBufferRaises) {
  const auto data = Counting(10);
  TPxMemStream s(data.data(), Int64(data.size()));
  Byte buf[16];
  // Of 10 bytes, 4 are left from position 6, so a request for 16 answers 4 and the next one
  // answers 0.
  s.SetPosition(6);
  EXPECT_EQ(s.Read(buf, 16), 4);
  EXPECT_EQ(buf[0], data[6]);
  EXPECT_EQ(s.Read(buf, 16), 0);
  s.SetPosition(6);
  try {
    // Asks for one byte more than the 4 that remain, the smallest request that has to raise.
    s.ReadBuffer(buf, 5);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

TEST(TStream, SeekBeforeStartAnswersMinusOneAndKeepsPosition) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  TPxMemStream p(m.Memory(), 6);
  bwtest::TempDir dir;
  TPxWideFileStream f(dir.file("s.bin"), fmCreate);
  f.WriteBuffer("abcdef", 6);
  TStream* streams[] = {&m, &p, &f};
  for (TStream* s : streams) {
    s->SetPosition(3);
    // From 3, a step of -4 would land on -1, and -7 from the end of 6 bytes lands there too. Both
    // are refused, and the position check below shows that neither attempt moved the stream.
    EXPECT_EQ(s->Seek(-4, soCurrent), -1);
    EXPECT_EQ(s->Seek(-7, soEnd), -1);
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(s->Seek(-2, soEnd), 4);
    EXPECT_EQ(s->Seek(10, soBeginning), 10) << "past the end is allowed";
    Byte b;
    EXPECT_EQ(s->Read(&b, 1), 0);
  }
}

TEST(TMemoryStream, GrowsFillsGapsAndKeepsPositionOnSetSize) {
  TMemoryStream m;
  // Moving past the end of an empty stream does not change its contents; the write that follows
  // makes it 6 bytes long and has to clear bytes 0 to 3.
  m.SetPosition(4);
  m.WriteBuffer("xy", 2);
  ASSERT_EQ(m.Size(), 6);
  EXPECT_EQ(std::vector<Byte>(m.Memory(), m.Memory() + 6), (std::vector<Byte>{0, 0, 0, 0, 'x', 'y'}));
  // The write left the position at 6, which no longer exists in 3 bytes. Growing to 100 afterwards
  // must not move it again.
  m.SetSize(3);
  EXPECT_EQ(m.Position(), 3) << "a position past the new end moves to it";
  m.SetSize(100);
  EXPECT_EQ(m.Position(), 3);
  const auto big = Counting(100000);
  m.SetPosition(0);
  m.WriteBuffer(big.data(), Int64(big.size()));
  EXPECT_EQ(m.Size(), 100000);
  // Release hands over the contents and leaves an empty stream, so the size is read before this
  // call and once more after it.
  EXPECT_EQ(m.Release(), big);
  EXPECT_EQ(m.Size(), 0);
}

TEST(TMemoryStream, ReservedRoomTakesWritesWithoutMovingTheContents) {
  TMemoryStream s;
  const Byte head[3] = {1, 2, 3};
  s.Write(head, 3);
  ASSERT_TRUE(s.Reserve(1 << 20));
  // Taken after Reserve, because making room may itself move the block. From here on the address
  // has to hold: 3 + 200 * 4096 = 819203 bytes fit in the 1048576 reserved.
  const Byte* before = s.Memory();
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(std::vector<Byte>(before, before + 3), std::vector<Byte>({1, 2, 3}));
  const std::vector<Byte> block(4096, 7);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(s.Write(block.data(), Int64(block.size())), Int64(block.size()));
  EXPECT_EQ(s.Memory(), before);
  EXPECT_EQ(s.Size(), 3 + 200 * 4096);
  // Room the machine cannot give is refused; the stream goes on as it was.
  EXPECT_FALSE(s.Reserve(std::numeric_limits<Int64>::max()));
  EXPECT_EQ(s.Size(), 3 + 200 * 4096);
  EXPECT_EQ(s.Memory()[0], 1);
  EXPECT_EQ(s.Write(head, 3), 3);
}

TEST(TMemoryStream, SavesAndLoadsFiles) {
  bwtest::TempDir dir;
  const auto data = Counting(70000);
  TMemoryStream m;
  m.WriteBuffer(data.data(), Int64(data.size()));
  m.SaveToFile(dir.file("m.bin"));
  EXPECT_EQ(bwtest::ReadFileBytes(dir.file("m.bin")), data);
  TMemoryStream back;
  back.LoadFromFile(dir.file("m.bin"));
  // Loading leaves the stream at the start, ready to be read without a seek.
  EXPECT_EQ(back.Position(), 0);
  EXPECT_EQ(back.Release(), data);
}

TEST(TStream, CopyFromWithZeroCopiesTheWholeSource) {
  const auto data = Counting(200000);
  TPxMemStream src(data.data(), Int64(data.size()));
  // A count of 0 means the whole source, so this position must be ignored; copying from here would
  // give 199000 bytes instead of 200000.
  src.SetPosition(1000);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 0), Int64(data.size()));
  EXPECT_EQ(dst.Release(), data);
  // Leaves 10 bytes, so an explicit count of 11 cannot be met and raises instead of copying less.
  src.SetPosition(199990);
  TMemoryStream part;
  EXPECT_THROW(part.CopyFrom(src, 11), EReadError);
}

TEST(TPxMemStream, ReadsCallerMemoryWithoutCopyAndRefusesWrites) {
  std::vector<Byte> data = {1, 2, 3};
  TPxMemStream s(data.data(), 3);
  EXPECT_EQ(s.Memory(), data.data());
  // Changed after the stream was made; reading 9 back shows that the stream looks at the caller's
  // memory, which must therefore outlive it.
  data[1] = 9;
  Byte buf[3];
  s.ReadBuffer(buf, 3);
  EXPECT_EQ(buf[1], 9);
  EXPECT_EQ(s.Write(buf, 1), 0);
  EXPECT_THROW(s.WriteBuffer(buf, 1), EWriteError);
  EXPECT_THROW(s.SetSize(1), EStreamError);
}

// ---- files

TEST(TPxWideFileStream, OpenErrorsCarryTheFileNameAndSystemMessage) {
  bwtest::TempDir dir;
  // The folder "none" does not exist, so even create mode fails and the three modes share the same
  // system message.
  const std::string missing = dir.file("none/x.jpg");
  struct Case { Word mode; const char* text; };
  for (Case c : {Case{fmOpenRead | fmShareDenyWrite, "Cannot open file \"%s\". No such file or directory"},
                 Case{fmOpenReadWrite, "Cannot open file \"%s\". No such file or directory"},
                 Case{fmCreate, "Cannot create file \"%s\". No such file or directory"}}) {
    char expected[512];
    snprintf(expected, sizeof expected, c.text, missing.c_str());
    try {
      TPxWideFileStream f(missing, c.mode);
      FAIL() << "opened " << missing;
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), expected);
      // Compares both ways: create mode must raise EFCreateError, and the open modes must raise
      // something else.
      EXPECT_EQ(c.mode == fmCreate, dynamic_cast<const EFCreateError*>(&e) != nullptr);
    }
  }
}

TEST(TPxWideFileStream, AFolderIsNotAFile) {
  bwtest::TempDir dir;
  try {
    // Linux lets open() succeed on a directory for reading, so the refusal cannot be left to that
    // call alone.
    TPxWideFileStream f(dir.path().string(), fmOpenRead | fmShareDenyWrite);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + dir.path().string() + "\". Is a directory");
  }
}

TEST(TPxWideFileStream, CreateTruncatesAndReadWriteKeepsContents) {
  bwtest::TempDir dir;
  const std::string name = dir.file("f.bin");
  bwtest::WriteFileText(name, "0123456789");
  {
    TPxWideFileStream f(name, fmOpenReadWrite);
    EXPECT_EQ(f.Size(), 10);
    // Writing two bytes at 2 replaces "23" and leaves the rest, so the length stays 10.
    f.SetPosition(2);
    f.WriteBuffer("ab", 2);
  }
  EXPECT_EQ(ContentsOf(name), "01ab456789");
  {
    TPxWideFileStream f(name, fmCreate);
    EXPECT_EQ(f.Size(), 0);
    f.WriteBuffer("new", 3);
    f.SetPosition(0);
    char buf[3];
    f.ReadBuffer(buf, 3);  // create mode also reads
    EXPECT_EQ(std::string(buf, 3), "new");
  }
  EXPECT_EQ(ContentsOf(name), "new");
}

TEST(TPxWideFileStream, SetSizeCutsTheFileAndMovesToTheNewEnd) {
  bwtest::TempDir dir;
  TPxWideFileStream f(dir.file("s.bin"), fmCreate);
  f.WriteBuffer("0123456789", 10);
  // Position 1 still lies inside the 4 remaining bytes, yet SetSize moves it to 4. TMemoryStream
  // differs here: it keeps a position that is still valid.
  f.SetPosition(1);
  f.SetSize(4);
  EXPECT_EQ(f.Size(), 4);
  EXPECT_EQ(f.Position(), 4);
  EXPECT_EQ(ContentsOf(dir.file("s.bin")), "0123");
}

// The competing streams live in one process, so the lock has to belong to each open file. POSIX
// record locks belong to the process and would not set two streams of the same process against
// each other.
TEST(TPxWideFileStream, SharingFollowsTheOpenModes) {
  bwtest::TempDir dir;
  const std::string name = dir.file("shared.bin");
  bwtest::WriteFileText(name, "data");
  {
    TPxWideFileStream reader(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TPxWideFileStream second(name, fmOpenRead | fmShareDenyWrite)) << "others may read";
    EXPECT_THROW(TPxWideFileStream writer(name, fmOpenReadWrite), EFOpenError);
    EXPECT_THROW(TPxWideFileStream creator(name, fmCreate), EFCreateError);
  }
  EXPECT_EQ(ContentsOf(name), "data") << "a refused create must not truncate";
  {
    // Opened without a share flag, the writer keeps readers out as well.
    TPxWideFileStream writer(name, fmOpenReadWrite);
    EXPECT_THROW(TPxWideFileStream reader(name, fmOpenRead | fmShareDenyWrite), EFOpenError);
  }
  EXPECT_NO_THROW(TPxWideFileStream writer(name, fmOpenReadWrite)) << "the lock ends with the stream";
}

TEST(TPxWideFileStream, FullDiskGivesShortWriteAndWriteBufferRaises) {
  // Writes to /dev/full fail with "no space left on device", which gives a full disk without
  // filling one.
  TPxWideFileStream full("/dev/full", fmOpenReadWrite);
  const auto data = Counting(5000);
  // Write reports the shortfall through its count, and WriteBuffer turns the same shortfall into
  // an exception.
  EXPECT_LT(full.Write(data.data(), Int64(data.size())), Int64(data.size()));
  try {
    full.WriteBuffer(data.data(), 10);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

// Files past 4 GiB keep exact positions, sizes and contents through the file stream and a
// read buffer over it, in absolute and relative positions. The file is sparse: only the
// few bytes written take disk space.
TEST(TPxWideFileStream, PositionsBeyondFourGigabytes) {
  bwtest::TempDir dir;
  // 5 GiB + 3 = 5368709123. Cut to 32 bits it would become 1073741827, so a narrow position
  // anywhere on the way shows up as a wrong result.
  const Int64 far = (Int64(5) << 30) + 3;
  TPxWideFileStream f(dir.file("big.bin"), fmCreate);
  EXPECT_EQ(f.Seek(far, soBeginning), far);
  f.WriteBuffer("xy", 2);
  EXPECT_EQ(f.Position(), far + 2);
  EXPECT_EQ(f.Size(), far + 2);
  EXPECT_EQ(f.Seek(-2, soEnd), far);
  char two[2];
  f.ReadBuffer(two, 2);
  EXPECT_EQ(std::string(two, 2), "xy");

  // One byte before the written pair, inside the hole, which reads as zero. The three bytes read
  // through the buffer are therefore a zero, x and y.
  f.SetPosition(far - 1);
  {
    TPxBufferedReadStream b(f, 8192);
    EXPECT_EQ(b.Position(), far - 1);
    EXPECT_EQ(b.Size(), far + 2);
    char three[3];
    b.ReadBuffer(three, 3);
    // The length is given explicitly because the text starts with a zero byte and would otherwise
    // count as empty.
    EXPECT_EQ(std::string(three, 3), std::string("\0xy", 3));
    // The read ended at far + 2, so stepping back by that much lands exactly on 0, a relative move
    // of more than 4 GiB.
    EXPECT_EQ(b.Seek(-(far + 2), soCurrent), 0);
  }
  f.SetPosition(Int64(3) << 30);
  {
    TPxBufferedReadStream b(f, 8192, /*relative=*/true);
    // With the start at 3 GiB the size is 2 GiB + 5 = 2147483653, just above the largest signed
    // 32-bit number, so relative positions need 64 bits as well.
    EXPECT_EQ(b.Size(), far + 2 - (Int64(3) << 30));
    EXPECT_EQ(b.Seek(-1, soEnd), far + 1 - (Int64(3) << 30));
    Byte byte;
    ASSERT_TRUE(b.ReadByte(byte));
    EXPECT_EQ(byte, 'y');
  }
  f.SetSize(far);
  EXPECT_EQ(f.Size(), far);
  EXPECT_EQ(f.Position(), far);
}

TEST(TPxTemporaryFileStream, ReadsBackAndIsDeletedWhenFreed) {
  std::string name;
  {
    TPxTemporaryFileStream t;
    // Copied out, since the name is still needed after the stream has gone and taken its file with
    // it.
    name = t.FileName();
    EXPECT_TRUE(std::filesystem::exists(name));
    const auto data = Counting(30000);
    t.WriteBuffer(data.data(), Int64(data.size()));
    t.SetPosition(0);
    std::vector<Byte> back(data.size());
    t.ReadBuffer(back.data(), Int64(back.size()));
    EXPECT_EQ(back, data);
  }
  EXPECT_FALSE(std::filesystem::exists(name));
}

// ---- buffering

TEST(TPxBufferedReadStream, MatchesItsSourceForEveryReadPattern) {
  const auto data = Counting(50000);
  TPxMemStream src(data.data(), Int64(data.size()));
  TPxBufferedReadStream b(src, 8192);
  std::vector<Byte> got;
  // Single bytes, small runs across buffer ends, and a read larger than the buffer.
  size_t sizes[] = {1, 3, 8191, 2, 9000, 1, 17, 30000};
  for (size_t n : sizes) {
    std::vector<Byte> chunk(n);
    EXPECT_EQ(b.Read(chunk.data(), Int64(n)), Int64(n));
    got.insert(got.end(), chunk.begin(), chunk.end());
  }
  // The reads above add up to 47215 bytes, so 2785 are left and this request for 5000 has to come
  // back short.
  std::vector<Byte> rest(5000);
  const Int64 tail = b.Read(rest.data(), 5000);
  EXPECT_EQ(tail, Int64(data.size() - got.size()));
  got.insert(got.end(), rest.begin(), rest.begin() + tail);
  EXPECT_EQ(got, data);
  Byte byte;
  EXPECT_FALSE(b.ReadByte(byte));
  // Back into the middle, then ReadByte across a refill.
  EXPECT_EQ(b.Seek(8190, soBeginning), 8190);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(b.ReadByte(byte));
    EXPECT_EQ(byte, data[size_t(8190 + i)]);
  }
  EXPECT_EQ(b.Position(), 8194);
  EXPECT_EQ(b.Size(), 50000);
  // A read buffer takes no writes: it answers 0, as TPxMemStream does.
  EXPECT_EQ(b.Write(&byte, 1), 0);
}

TEST(TPxBufferedReadStream, RelativePositionsCountFromTheSourcesPositionAtCreation) {
  const auto data = Counting(1000);
  TPxMemStream src(data.data(), Int64(data.size()));
  // This becomes position 0 of the relative stream: its size is 1000 - 100 = 900, and its last
  // byte, 899, is data[999].
  src.SetPosition(100);
  {
    TPxBufferedReadStream b(src, 64, /*relative=*/true);
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(b.Size(), 900);
    Byte byte;
    ASSERT_TRUE(b.ReadByte(byte));
    EXPECT_EQ(byte, data[100]);
    EXPECT_EQ(b.Seek(-1, soEnd), 899);
    ASSERT_TRUE(b.ReadByte(byte));
    EXPECT_EQ(byte, data[999]);
    EXPECT_EQ(b.Seek(-1, soBeginning), -1) << "nothing before the relative start";
    b.SetPosition(10);
    Byte buf[5];
    b.ReadBuffer(buf, 5);
    EXPECT_EQ(buf[0], data[110]);
  }
  // 100 for the start, 10 for the seek and 5 bytes read make 115, although a 64-byte buffer can
  // have fetched more than that from the source.
  EXPECT_EQ(src.Position(), 115) << "the source stays just after what was consumed";
  // Without the relative flag the same source keeps its own numbering: the stream begins at 115
  // and its size counts the 1000 bytes from the source's start.
  TPxBufferedReadStream absolute(src, 64, false);
  EXPECT_EQ(absolute.Position(), 115);
  EXPECT_EQ(absolute.Size(), 1000);
}

TEST(TPxBufferedWriteStream, WritesEverythingInOrderAcrossItsBuffer) {
  const auto data = Counting(100000);
  TMemoryStream dest;
  {
    TPxBufferedWriteStream w(dest, 8192);
    size_t pos = 0;
    // Sizes below, near and above the 8192-byte buffer. They add up to 28295, and the position has
    // to count bytes that may still wait in the buffer.
    for (size_t n : {size_t(1), size_t(100), size_t(8191), size_t(20000), size_t(3)}) {
      w.WriteBuffer(data.data() + pos, Int64(n));
      pos += n;
      EXPECT_EQ(w.Position(), Int64(pos));
    }
    w.WriteBuffer(data.data() + pos, Int64(data.size() - pos));
    EXPECT_EQ(w.Size(), Int64(data.size()));
    // Going back and patching, as writers do with headers.
    w.SetPosition(10);
    // Overwrites one byte far behind the end. Bytes still waiting must reach their own place and
    // not follow the seek to position 10.
    w.WriteBuffer("\xFF", 1);
    EXPECT_TRUE(w.Flush());
  }
  auto expected = data;
  expected[10] = 0xFF;
  EXPECT_EQ(dest.Release(), expected);
}

TEST(TPxBufferedWriteStream, FullDiskIsReportedOnAWriteAndOnFlush) {
  TPxWideFileStream full("/dev/full", fmOpenReadWrite);
  // Declared after the file stream, so it is destroyed first and its destination still exists
  // while it shuts down.
  TPxBufferedWriteStream w(full, 8192);
  const auto data = Counting(8192);
  EXPECT_EQ(w.Write(data.data(), 100), 100) << "still in the buffer";
  // With 100 bytes waiting, 8192 more exceed the buffer, so data has to go to the device and the
  // failure surfaces here.
  EXPECT_THROW(w.WriteBuffer(data.data(), 8192), EWriteError);
  EXPECT_EQ(w.Write(data.data(), 1), 0) << "later writes keep failing";
  EXPECT_FALSE(w.Flush());
}

// Random runs of reads and seeks must give the same bytes, counts and positions through the
// buffer as straight from memory.
TEST(TPxBufferedReadStream, BehavesLikeItsSourceUnderRandomReadsAndSeeks) {
  const auto data = Counting(30000);
  // A fixed seed repeats the same run each time, so the step number in a failure message can be
  // reproduced.
  std::mt19937 rng(12345);
  for (int buffer_size : {16, 1024, 8192}) {
    // Two streams over the same memory, because each keeps its own position and the buffer moves
    // that of its source.
    TPxMemStream plain(data.data(), Int64(data.size()));
    TPxMemStream src(data.data(), Int64(data.size()));
    TPxBufferedReadStream b(src, buffer_size);
    std::vector<Byte> x(20000), y(20000);
    for (int step = 0; step < 3000; ++step) {
      // 0 seeks from the start, 1 seeks from the current position, 2 reads up to 7 bytes and 3
      // reads up to 19999, which the 20000-byte arrays can hold.
      const int op = int(rng() % 4);
      if (op == 0) {
        // Reaches up to 31999, past the 30000 bytes of data, so reads that start beyond the end
        // are covered too.
        const Int64 to = Int64(rng() % 32000);
        ASSERT_EQ(b.Seek(to, soBeginning), plain.Seek(to, soBeginning));
      } else if (op == 1) {
        // Steps run from -1000 to 999. Near the start some would go below 0, and both streams must
        // then refuse alike.
        const Int64 by = Int64(rng() % 2000) - 1000;
        ASSERT_EQ(b.Seek(by, soCurrent), plain.Seek(by, soCurrent));
      } else {
        const Int64 n = op == 2 ? Int64(rng() % 8) : Int64(rng() % 20000);
        const Int64 got = b.Read(x.data(), n);
        ASSERT_EQ(got, plain.Read(y.data(), n)) << "step " << step;
        ASSERT_TRUE(std::equal(x.begin(), x.begin() + got, y.begin()));
      }
      ASSERT_EQ(b.Position(), plain.Position());
    }
  }
}
