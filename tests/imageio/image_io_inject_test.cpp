// The I/O object's metadata injections into existing files and streams: the file is rewritten
// whole or not at all, the end of work is signalled (also when the file cannot be read), the
// abort flag stays clear, and exiftool reads back what was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imageio/io/image_io.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::MustRun;

class ImageIOInject : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WritePnm(dir_.file("src.ppm"), jpegtest::TestPicture(64, 48));
    MustRun("cjpeg -outfile " + Quote(photo_) + " " + Quote(dir_.file("src.ppm")));
    MustRun(std::string(bwtest::kConvert) + " " + Quote(dir_.file("src.ppm")) + " " + Quote(dir_.file("one.tif")));
    MustRun(std::string(bwtest::kConvert) + " " + Quote(dir_.file("src.ppm")) + " " + Quote(dir_.file("src.ppm")) +
            " " + Quote(tiff_));
    io_->OnFinishWork = [this](void*) { ++finished_; };
    io_->Params().SetEXIF_HasEXIFData(true);
    io_->Params().SetEXIF_Make("Other");
    io_->Params().IPTC_Info().AddStringItem(2, 25, "word");
  }

  std::string Tags(const std::string& args, const std::string& file) {
    return bwtest::Run("exiftool -s3 " + args + " " + Quote(file)).out;
  }

  bwtest::TempDir dir_;
  const std::string photo_ = dir_.file("photo.jpg");
  const std::string tiff_ = dir_.file("pages.tif");
  std::unique_ptr<TPxImageIO> io_ = std::make_unique<TPxImageIO>();
  int finished_ = 0;
};

TEST_F(ImageIOInject, JpegFilesAreRewrittenAndTheEndIsSignalled) {
  ASSERT_TRUE(io_->InjectJpegEXIF(photo_));
  ASSERT_TRUE(io_->InjectJpegIPTC(photo_));
  EXPECT_EQ(Tags("-Make -IPTC:Keywords", photo_), "Other\nword\n");
  EXPECT_EQ(finished_, 2);
  EXPECT_THROW(io_->InjectJpegEXIF(dir_.file("missing.jpg")), EFOpenError);
  EXPECT_THROW(io_->InjectJpegIPTC(dir_.file("missing.jpg")), EFOpenError);
  EXPECT_EQ(finished_, 4) << "the end of work comes also when the file cannot be read";
  EXPECT_FALSE(io_->Aborting());

  // A damaged file answers False and stays as it was.
  std::vector<uint8_t> broken = bwtest::ReadFileBytes(photo_);
  broken.insert(broken.begin() + 2, {0xFF, 0x05});
  bwtest::WriteFileBytes(photo_, broken);
  EXPECT_FALSE(io_->InjectJpegEXIF(photo_));
  EXPECT_FALSE(io_->InjectJpegIPTC(photo_));
  EXPECT_EQ(bwtest::ReadFileBytes(photo_), broken);
  EXPECT_FALSE(io_->Aborting());
}

TEST_F(ImageIOInject, StreamFormsReadFromThePositionAndLeaveTheRestOfTheOutput) {
  const std::vector<uint8_t> jpeg = bwtest::ReadFileBytes(photo_);
  using TStreamInject = std::function<bool(TStream&, TStream&)>;
  const std::pair<const char*, TStreamInject> cases[] = {
      {"EXIF", [this](TStream& in, TStream& out) { return io_->InjectJpegEXIFStream(in, out); }},
      {"IPTC", [this](TStream& in, TStream& out) { return io_->InjectJpegIPTCStream(in, out); }},
  };
  for (const auto& [name, inject] : cases) {
    TMemoryStream in, out;
    const std::vector<uint8_t> lead(100, 0x55);
    in.WriteBuffer(lead.data(), 100);
    in.WriteBuffer(jpeg.data(), Int64(jpeg.size()));
    in.SetPosition(100);
    // An output holding more than will be written: the bytes past the written end stay.
    const std::vector<uint8_t> old(jpeg.size() * 3, 0x77);
    out.WriteBuffer(old.data(), Int64(old.size()));
    out.SetPosition(0);
    ASSERT_TRUE(inject(in, out)) << name;
    const Int64 written = out.Position();
    EXPECT_EQ(out.Size(), Int64(old.size())) << name;
    EXPECT_EQ(out.Memory()[out.Size() - 1], 0x77) << name;
    const std::string file = dir_.file(std::string(name) + ".jpg");
    bwtest::WriteFileBytes(file, std::vector<uint8_t>(out.Memory(), out.Memory() + written));
    EXPECT_EQ(Tags("-Make -IPTC:Keywords", file), std::string(name) == "EXIF" ? "Other\n" : "word\n") << name;
  }
  EXPECT_EQ(finished_, 0) << "the stream forms signal nothing";
}

TEST_F(ImageIOInject, TiffPagesTakeTheExifInPlaceToAFileAndInAStream) {
  // Page 1 of the two-page file, in place; page 0 of a one-page file into another file; and
  // from stream to stream.
  ASSERT_TRUE(io_->InjectTIFFEXIF(tiff_, 1));
  EXPECT_EQ(Tags("-IFD1:Make", tiff_), "Other\n");
  EXPECT_EQ(bwtest::Run("tiffinfo " + Quote(tiff_) + " | grep -c '=== TIFF directory'").out, "2\n");

  const std::string copy = dir_.file("copy.tif");
  const std::vector<uint8_t> one = bwtest::ReadFileBytes(dir_.file("one.tif"));
  ASSERT_TRUE(io_->InjectTIFFEXIF(dir_.file("one.tif"), copy, 0));
  EXPECT_EQ(Tags("-Make", copy), "Other\n");
  EXPECT_EQ(bwtest::ReadFileBytes(dir_.file("one.tif")), one) << "the input stays";

  TMemoryStream in, out;
  in.WriteBuffer(one.data(), Int64(one.size()));
  in.SetPosition(0);
  ASSERT_TRUE(io_->InjectTIFFEXIF(in, out, 0));
  const std::string streamed = dir_.file("streamed.tif");
  bwtest::WriteFileBytes(streamed, std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size()));
  EXPECT_EQ(Tags("-Make", streamed), "Other\n");

  // A page the file does not have: False, and the file as it was.
  const std::vector<uint8_t> before = bwtest::ReadFileBytes(tiff_);
  EXPECT_FALSE(io_->InjectTIFFEXIF(tiff_, 5));
  EXPECT_EQ(bwtest::ReadFileBytes(tiff_), before);
  EXPECT_EQ(finished_, 0);
}

}  // namespace
