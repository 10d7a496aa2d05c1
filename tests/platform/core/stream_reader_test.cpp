/*
 * Checks that TStreamReader decodes numbers in either byte order and refuses reads that pass the
 * end of its stream. The tests move through small in-memory streams with known bytes, so each
 * result depends on the position left by the read or seek before it.
 */
#include "platform/core/stream_reader.h"

#include <gtest/gtest.h>

TEST(TStreamReader, ReadsBothByteOrders) {
  const Byte data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x80, 0x3F, 0x80, 0x00, 0x00};
  TPxMemStream s(data, sizeof data);
  TStreamReader r(s);
  uint16_t w;
  uint32_t d;
  uint64_t q;
  int16_t sw;
  float f;
  ASSERT_TRUE(r.U16LE(w));
  EXPECT_EQ(w, 0x3412);
  ASSERT_TRUE(r.U16BE(w));
  EXPECT_EQ(w, 0x5678);
  ASSERT_TRUE(r.U32LE(d));
  EXPECT_EQ(d, 0xF0DEBC9Au);
  ASSERT_TRUE(r.BE(sw));
  EXPECT_EQ(sw, 0x0180);
  // Goes back to the bytes 01 80, just read as 0x0180, to read them in the other order as a
  // negative number.
  ASSERT_TRUE(r.Seek(8));
  ASSERT_TRUE(r.LE(sw));
  EXPECT_EQ(sw, int16_t(0x8001));
  ASSERT_TRUE(r.Seek(10));
  ASSERT_TRUE(r.BE(f));
  EXPECT_EQ(f, 1.0f);
  EXPECT_TRUE(r.Ok());
  // The float ended at byte 14, the end of the data.
  EXPECT_FALSE(r.LE(q)) << "only 0 bytes left";
  EXPECT_EQ(q, 0u) << "a failed read leaves 0, not garbage";
  EXPECT_TRUE(r.Failed());
}

TEST(TStreamReader, ChecksLengthsBeforeAllocating) {
  std::vector<Byte> data(100, 7);
  TPxMemStream s(data.data(), Int64(data.size()));
  TStreamReader r(s);
  ASSERT_TRUE(r.Skip(40));
  EXPECT_EQ(r.Remaining(), 60);
  struct Case { Int64 length; bool ok; };
  // From position 40 of 100, 60 bytes just fit and 61 do not. The block starts with one byte, so a
  // size of 0 shows that a refusal empties it. The last case succeeds after refusals, so a failure
  // does not stop later reads.
  for (Case c : {Case{60, true}, {61, false}, {-1, false}, {Int64(1) << 62, false}, {0, true}}) {
    ASSERT_TRUE(r.Seek(40));
    std::vector<Byte> block{1};
    EXPECT_EQ(r.Block(block, c.length), c.ok) << c.length;
    EXPECT_EQ(block.size(), c.ok ? size_t(c.length) : 0u);
    EXPECT_EQ(r.Position(), c.ok ? 40 + c.length : 40) << "a refused length reads nothing";
  }
  EXPECT_FALSE(r.Has(61));
  EXPECT_FALSE(r.Skip(200));
  EXPECT_FALSE(r.Seek(101));
  EXPECT_FALSE(r.Seek(-1));
  ASSERT_TRUE(r.Seek(100));
  EXPECT_EQ(r.Remaining(), 0);
}

TEST(TStreamReader, WorksOverABufferedFileSource) {
  std::vector<Byte> data(20000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = Byte(i);
  TPxMemStream src(data.data(), Int64(data.size()));
  src.SetPosition(1000);
  TPxBufferedReadStream b(src, 8192, true);
  TStreamReader r(b);
  // The source stood at 1000 when it was wrapped, so the reader's position 0 is source byte 1000.
  // That leaves 19000 bytes, and position 18990 is data[19990].
  EXPECT_EQ(r.Size(), 19000);
  std::string text;
  ASSERT_TRUE(r.Seek(18990));
  ASSERT_TRUE(r.Block(text, 10));
  EXPECT_EQ(Byte(text[0]), data[19990]);
  EXPECT_FALSE(r.Block(text, 1));
  EXPECT_TRUE(text.empty());
}
