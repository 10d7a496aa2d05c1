// A TIFF whose page cannot be found (its header names no directory, or one outside the file
// or of no entries; a page index past the last) holds no picture: every road of the I/O
// object that reads it fails with the reader's reason, none reports an empty image as read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"
#include "platform/core/stream.h"
#include "tests/support/mini_tiff.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One broken file and the reason it must give. The name becomes part of a test name, so it may
// hold only letters, digits and underscores and must differ from the other rows' names.
struct NoPageFile {
  const char* name;
  Bytes bytes;
  Integer index;       // the page asked for
  const char* reason;  // part of the reason every road gives
};

// A sound file with a single 4 by 2 page, whose one strip holds 8 bytes, one for each pixel. Only
// index 0 exists in it, so asking for index 1 goes just past the end.
Bytes OnePage() {
  bwtest::MiniTiffPage page;
  page.width = 4;
  page.height = 2;
  page.strips = {Bytes(8, 0x80)};
  return bwtest::WriteMiniTiff(page);
}

// The header's last four bytes are the directory offset, in the byte order its first two letters
// name: 00 10 00 00 after II and 00 00 10 00 after MM both give 0x1000 = 4096, far beyond these 8
// bytes. In the row without entries, offset 8 is right behind the header, where a two-byte count
// of 0 stands.
const NoPageFile kFiles[] = {
    {"header_pointing_past_the_end", {'I', 'I', 42, 0, 0x00, 0x10, 0, 0}, 0,
     "TIFF: the first image directory, at offset 4096, lies outside the file"},
    {"big_endian_header_pointing_past_the_end", {'M', 'M', 0, 42, 0, 0, 0x10, 0x00}, 0,
     "TIFF: the first image directory, at offset 4096, lies outside the file"},
    {"header_naming_no_directory", {'I', 'I', 42, 0, 0, 0, 0, 0}, 0, "TIFF: the header names no image directory"},
    {"directory_of_no_entries", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
     "TIFF: the first image directory, at offset 8, holds no entries"},
    {"page_past_the_last", OnePage(), 1, "TIFF: the file holds 1 page(s); there is no page of index 1"},
};

// Each reader gets both the path and the bytes and uses the one it needs, so a single test body
// can drive files, streams and buffers.
struct Road {
  const char* name;
  bool params_only;
  std::function<void(TPxImageIO&, const std::string& path, const Bytes& bytes)> read;
};

const Road kRoads[] = {
    {"file_by_name", false, [](TPxImageIO& io, const std::string& path, const Bytes&) { io.LoadFromFile(path); }},
    {"file_as_tiff", false, [](TPxImageIO& io, const std::string& path, const Bytes&) { io.LoadFromFileTIFF(path); }},
    {"stream_as_tiff", false,
     [](TPxImageIO& io, const std::string&, const Bytes& bytes) {
       TPxMemStream stream(bytes.data(), Int64(bytes.size()));
       io.LoadFromStreamTIFF(stream);
     }},
    {"stream_of_the_tiff_format", false,
     [](TPxImageIO& io, const std::string&, const Bytes& bytes) {
       TPxMemStream stream(bytes.data(), Int64(bytes.size()));
       io.LoadFromStreamFormat(stream, ftTIFF);
     }},
    {"buffer_of_the_tiff_format", false,
     [](TPxImageIO& io, const std::string&, const Bytes& bytes) {
       io.LoadFromBuffer(bytes.data(), Integer(bytes.size()), ftTIFF);
     }},
    {"parameters_of_the_file", true,
     [](TPxImageIO& io, const std::string& path, const Bytes&) { io.ParamsFromFileFormat(path, ftTIFF); }},
    {"parameters_of_a_buffer", true,
     [](TPxImageIO& io, const std::string&, const Bytes& bytes) {
       io.ParamsFromBuffer(bytes.data(), Integer(bytes.size()), ftTIFF);
     }},
};

// Runs once for each pairing of a file with a road, 5 times 7 cases. Each case has its own fixture
// and folder, so the same file name can serve them all.
class TiffWithoutThePage : public testing::TestWithParam<std::tuple<NoPageFile, Road>> {
 protected:
  bwtest::TempDir dir;
};

TEST_P(TiffWithoutThePage, FailsWithTheReadersReason) {
  const auto& [file, road] = GetParam();
  const std::string path = dir.file("photo.tif");
  bwtest::WriteFileBytes(path, file.bytes);
  TPxImageIO io;
  // The index has to be set before the read, which takes the page to look for from these
  // parameters.
  io.Params().SetTIFF_ImageIndex(file.index);
  int finished = 0;
  // Counts the end-of-work calls: a failed read must still announce its end, and exactly once.
  io.OnFinishWork = [&](void*) { ++finished; };
  road.read(io, path, file.bytes);
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastFailureReason().find(file.reason), std::string::npos) << io.LastFailureReason();
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(io.PxBitmap()->IsEmpty());
  // A parameters-only read that fails names no format.
  if (road.params_only) {
    EXPECT_EQ(io.Params().FileType(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(FilesAndRoads, TiffWithoutThePage, testing::Combine(testing::ValuesIn(kFiles), testing::ValuesIn(kRoads)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
