// CCITT data exchanged with libtiff: strips libtiff codes decode here to libtiff's own
// pixels, and strips coded here decode in libtiff to the rows given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/photo/ccitt/ccitt.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<Byte>;

// The picture's 157 rows make strips of 50, 50, 50 and 7, so both the restart at a new strip and a
// short last strip are covered.
constexpr int kRowsPerStrip = 50;

// Clears the bits past the width so that they don't count in comparisons. 411 pixels use 3 bits of
// the last byte, so 0xFF << 5 keeps 0xE0.
Bytes Masked(Bytes row, uint32_t width) {
  if (width % 8) row.back() &= Byte(0xFF << (8 - width % 8));
  return row;
}

// Every row of a page coded with compression 2, 3 or 4, decoded as the TIFF reader does.
std::vector<Bytes> DecodePage(const bwtest::MiniTiffPage& page) {
  const int width = int(page.width);
  const size_t row_bytes = page.RowBytes();
  const int fill = int(page.fill_order);
  std::vector<Bytes> rows;
  for (size_t s = 0; s < page.strips.size(); ++s) {
    const Bytes& data = page.strips[s];
    // Each strip is decoded on its own: the reference row starts white (ones) and both positions
    // at 0. The loop never writes ref afterwards, so 2-D decoding relies on DecodeFaxRow2D to
    // carry the last row in it.
    Bytes ref(row_bytes, 0xFF);
    Integer bit_pos = 0;
    size_t byte_pos = 0;
    for (uint32_t r = 0; r < page.RowsInStrip(s); ++r) {
      Bytes row(row_bytes);
      if (page.compression == 2) {
        // Rows of compression 2 start on byte boundaries, so the position moves by the bytes used;
        // the others run on in bits, and their decoders return the new bit position.
        byte_pos += size_t(DecodeMHRow(row.data(), data.data() + byte_pos, Integer(data.size() - byte_pos), width, fill));
      } else if (page.compression == 3 && !(page.t4_options & 1)) {
        bit_pos = DecodeFaxRow1D(row.data(), data.data(), Integer(data.size()), width, bit_pos, fill);
      } else {
        const bool fill_allowed = page.compression == 3 || (page.t4_options & 4);
        bit_pos = DecodeFaxRow2D(row.data(), data.data(), Integer(data.size()), width, ref.data(), bit_pos, fill,
                                 fill_allowed);
      }
      rows.push_back(Masked(row, page.width));
    }
  }
  return rows;
}

// Makes one bilevel picture and its uncompressed copy in 50-row strips, plain_, which both tests
// take as the reference. The ASSERTs in SetUp keep a test's body from running on a picture that
// couldn't be made.
class CcittLibtiff : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::ToolsInstalled({"tiffcp", bwtest::kConvert}));
    source_ = dir_.file("bilevel.tif");
    const auto r = bwtest::Run(std::string(bwtest::kConvert) +
                                   " -size 411x157 plasma:fractal -seed 6 -threshold 50% -depth 1 -type bilevel"
                                   " -compress none " + bwtest::Quote(source_),
                               true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    plain_ = Tiffcp(source_, "-c none");
    ASSERT_EQ(plain_.bits_per_sample, 1u);
    ASSERT_EQ(plain_.width, 411u);
  }

  // The counter gives each output its own name. The checks are EXPECT because ASSERT needs a
  // function returning void.
  bwtest::MiniTiffPage Tiffcp(const std::string& in, const std::string& options) {
    const std::string out = dir_.file("cp" + std::to_string(++count_) + ".tif");
    const auto r = bwtest::Run("tiffcp -r " + std::to_string(kRowsPerStrip) + " " + options + " " +
                                   bwtest::Quote(in) + " " + bwtest::Quote(out),
                               true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    bwtest::MiniTiffPage page;
    EXPECT_TRUE(bwtest::ReadMiniTiff(bwtest::ReadFileBytes(out), page)) << options;
    return page;
  }

  // The uncompressed page's rows: 1 bits are what the fax codes call black.
  std::vector<Bytes> PlainRows() const {
    std::vector<Bytes> rows;
    const size_t row_bytes = plain_.RowBytes();
    for (size_t s = 0; s < plain_.strips.size(); ++s)
      for (uint32_t r = 0; r < plain_.RowsInStrip(s); ++r) {
        const auto begin = plain_.strips[s].begin() + long(r * row_bytes);
        rows.push_back(Masked(Bytes(begin, begin + long(row_bytes)), plain_.width));
      }
    return rows;
  }

  bwtest::TempDir dir_;
  std::string source_;
  bwtest::MiniTiffPage plain_;
  int count_ = 0;
};

TEST_F(CcittLibtiff, LibtiffStripsDecodeToLibtiffPixels) {
  std::vector<Bytes> expected = PlainRows();
  for (Bytes& row : expected) {
    // Inverting also sets the unused end bits, so the row is masked again.
    for (Byte& b : row) b = Byte(~b);  // decoded rows hold 1 for white
    row = Masked(row, plain_.width);
  }
  for (const char* options : {"-c g3", "-c g3:fill", "-c g3:2d", "-c g3:2d:fill", "-c g4", "-c g3:2d -f lsb2msb",
                              "-c g4 -f lsb2msb", "-c g3 -f lsb2msb"}) {
    SCOPED_TRACE(options);
    const auto page = Tiffcp(source_, options);
    ASSERT_GT(page.strips.size(), 1u);
    const auto rows = DecodePage(page);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t y = 0; y < rows.size(); ++y) ASSERT_EQ(rows[y], expected[y]) << "row " << y;
  }
}

struct OurCoder {
  const char* name;
  uint32_t compression, t4_options, fill_order;
};

TEST_F(CcittLibtiff, OurStripsDecodeInLibtiff) {
  // These rows go in with 1 as black, which the encoders take as is, while the decoders give 1 as
  // white.
  const std::vector<Bytes> rows = PlainRows();
  const int width = int(plain_.width);
  for (const OurCoder& coder : {OurCoder{"MH", 2, 0, 1}, OurCoder{"G3 2-D", 3, 1, 1}, OurCoder{"G4", 4, 0, 1},
                                OurCoder{"MH lsb", 2, 0, 2}, OurCoder{"G3 2-D lsb", 3, 1, 2},
                                OurCoder{"G4 lsb", 4, 0, 2}}) {
    SCOPED_TRACE(coder.name);
    bwtest::MiniTiffPage page = plain_;
    page.compression = coder.compression;
    page.t4_options = coder.t4_options;
    page.fill_order = coder.fill_order;
    page.rows_per_strip = kRowsPerStrip;
    page.strips.clear();
    const int fill = int(coder.fill_order);
    for (size_t first = 0; first < rows.size(); first += kRowsPerStrip) {
      TMemoryStream out;
      // Fresh for each strip, as a strip must decode without the ones before it; for G4 and G3 2-D
      // they carry the unfinished byte and the last row between calls.
      Byte pending = 0;
      Integer bits = 0;
      std::vector<Byte> prev;
      for (size_t y = first; y < std::min(rows.size(), first + kRowsPerStrip); ++y) {
        Bytes row = rows[y];
        // Padded to whole 32-bit words: (411 + 31) / 32 * 4 = 52 bytes, here the same as the
        // packed row.
        row.resize(size_t((width + 31) / 32 * 4), 0);
        if (coder.compression == 2) EncodeMHRow(row.data(), width, out, nullptr, fill);
        else if (coder.compression == 3) EncodeG3Fax2DRow(row.data(), width, out, pending, bits, prev, nullptr, fill);
        else EncodeG4FaxRow(row.data(), width, out, pending, bits, prev, nullptr, fill);
      }
      // A null row ends the strip, so that bits still waiting in pending get to the stream before
      // Release.
      if (coder.compression == 3) EncodeG3Fax2DRow(nullptr, width, out, pending, bits, prev, nullptr, fill);
      if (coder.compression == 4) EncodeG4FaxRow(nullptr, width, out, pending, bits, prev, nullptr, fill);
      page.strips.push_back(out.Release());
    }
    const std::string ours = dir_.file(std::string("ours") + std::to_string(++count_) + ".tif");
    bwtest::WriteFileBytes(ours, bwtest::WriteMiniTiff(page));
    // Asks for msb2lsb so that files coded with the low bit first come back in the bit order of
    // plain_.
    const auto back = Tiffcp(ours, "-c none -f msb2lsb");
    ASSERT_EQ(back.strips.size(), plain_.strips.size());
    EXPECT_EQ(back.strips, plain_.strips);
  }
}

}  // namespace
