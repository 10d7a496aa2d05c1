// Writing IPTC and EXIF blocks into JPEG files without touching their image data: where the
// block goes, what happens to the old one and to the rest of an APP13, files with fill bytes
// and without APP0 or APP1, IPTC blocks too long for a segment. exiftool reads the results.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagebase/metadata/iptc_info_list.h"
#include "codecs/photo/jpeg/jpeg_inject.h"
#include "imagebase/params/params.h"
#include "tests/codecs/photo/jpeg_test_files.h"
#include "tests/support/jpeg_segments.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;
using jpegtest::MustRun;

using TInject = std::function<bool(TStream&, TStream&, TProgressRec&)>;

// Runs an injector over the bytes; answers its result and the bytes it wrote.
bool Inject(const TInject& inject, const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
  TMemoryStream in, out;
  in.Write(input.data(), Int64(input.size()));
  in.SetPosition(0);
  // A plain progress record with no callback set, so injectors must work without anyone listening.
  TProgressRec progress;
  const bool result = inject(in, out, progress);
  // Taken even when the injector answers false, which lets a test check that nothing was written.
  output = out.Release();
  return result;
}

// Each test gets a new fixture with its own directory, list and params, so a test may clear or
// enlarge them without affecting the next.
class JpegInject : public ::testing::Test {
 protected:
  void SetUp() override {
    bwtest::WritePnm(dir_.file("src.ppm"), jpegtest::TestPicture(48, 32));
    MustRun("cjpeg -outfile " + Quote(plain_) + " " + Quote(dir_.file("src.ppm")));
    iptc_.AddStringItem(2, 25, "new word");
    exif_.SetEXIF_HasEXIFData(true);
    exif_.SetEXIF_Make("NewMaker");
  }

  // The file with its APP and COM markers replaced by these.
  std::vector<uint8_t> WithMarkers(const std::vector<std::pair<Byte, std::string>>& markers) {
    bwtest::JpegParts parts;
    bwtest::SplitJpeg(bwtest::ReadFileBytes(plain_), parts);
    EXPECT_TRUE(parts.ok);
    TPxMarkerList list;
    // The length is cast to 16 bits, so payloads given here must stay below 64 KB.
    for (const auto& [type, payload] : markers) list.AddMarker(type, payload.data(), Word(payload.size()));
    return bwtest::JoinJpeg(list, parts.rest);
  }

  // The APP and COM markers of a file, in order.
  std::vector<Byte> MarkerTypes(const std::vector<uint8_t>& file) {
    bwtest::JpegParts parts;
    bwtest::SplitJpeg(file, parts);
    EXPECT_TRUE(parts.ok);
    std::vector<Byte> types;
    for (int i = 0; i < parts.markers.Count(); ++i) types.push_back(parts.markers.GetMarkerType(i));
    return types;
  }

  std::string Exiftool(const std::string& args, const std::vector<uint8_t>& file) {
    // The same probe file is overwritten on each call, so results have to be compared before the
    // next one or kept as strings.
    const std::string path = dir_.file("probe.jpg");
    bwtest::WriteFileBytes(path, file);
    // The three -s options print bare values, one per line. A tag that is absent gives no line,
    // and the tests use this to show that something is gone.
    return bwtest::Run("exiftool -s -s -s " + args + " " + Quote(path), true).out;
  }

  // Holds the fixture and not a copy of the list, so changes made to the list after this call
  // still count when the injector runs.
  TInject IptcInjector() {
    return [this](TStream& in, TStream& out, TProgressRec& p) { return InjectJpegIptc(in, out, iptc_, p); };
  }
  TInject ExifInjector() {
    return [this](TStream& in, TStream& out, TProgressRec& p) { return InjectJpegExif(in, out, exif_, p); };
  }

  bwtest::TempDir dir_;
  // Built from the directory above it, so that member has to be declared first.
  const std::string plain_ = dir_.file("plain.jpg");
  TPxIPTCInfoList iptc_;
  TIOParamsVals exif_;
};

// Both payloads contain zero bytes, so their lengths are given explicitly; otherwise the strings
// would end at the first zero.
const std::string kJfif("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
const std::string kAdobe("Adobe\0\144\0\0\0\0\1", 12);

TEST_F(JpegInject, IptcGoesAfterTheOpeningAppSegmentsOrBeforeTheTables) {
  std::vector<uint8_t> out;
  ASSERT_TRUE(Inject(IptcInjector(), WithMarkers({{0xE0, kJfif}, {0xE2, "other"}, {0xFE, "c"}}), out));
  // The new APP13 follows the last APP segment of the opening run, here the APP2, and comes before
  // the comment.
  EXPECT_EQ(MarkerTypes(out), (std::vector<Byte>{0xE0, 0xE2, 0xED, 0xFE}));
  EXPECT_EQ(Exiftool("-IPTC:Keywords", out), "new word\n");
  ASSERT_TRUE(Inject(IptcInjector(), WithMarkers({}), out));
  EXPECT_EQ(MarkerTypes(out), (std::vector<Byte>{0xED}));
  // Bytes 0 and 1 are the start of image, so the next marker found must be the new one.
  EXPECT_EQ(out[2], 0xFF);
  EXPECT_EQ(out[3], 0xED) << "right before the first table";
  EXPECT_EQ(Exiftool("-IPTC:Keywords", out), "new word\n");
}

TEST_F(JpegInject, OnlyTheIptcResourceOfAnApp13IsReplaced) {
  const std::string marked = dir_.file("marked.jpg");
  // Works on a copy because exiftool overwrites the file in place, and the fixture's plain file is
  // still needed further down.
  std::filesystem::copy_file(plain_, marked);
  MustRun("exiftool -q -overwrite_original -IPTC:Keywords=old -Photoshop:CopyrightFlag=True "
          "-Photoshop:URL=https://example.org/ " + Quote(marked));
  std::vector<uint8_t> out;
  ASSERT_TRUE(Inject(IptcInjector(), bwtest::ReadFileBytes(marked), out));
  EXPECT_EQ(Exiftool("-IPTC:Keywords -Photoshop:CopyrightFlag -Photoshop:URL", out),
            "new word\nTrue\nhttps://example.org/\n");

  // An empty list takes the IPTC away and leaves the other resources.
  iptc_.Clear();
  ASSERT_TRUE(Inject(IptcInjector(), bwtest::ReadFileBytes(marked), out));
  EXPECT_EQ(Exiftool("-IPTC:Keywords -Photoshop:CopyrightFlag", out), "True\n");

  // An APP13 that held nothing but IPTC disappears.
  TPxIPTCInfoList old;
  old.AddStringItem(2, 25, "old");
  const std::vector<Byte> block = old.SaveToStandardBuffer(true);
  // The list is still empty from the step above, so the old block is taken out and nothing goes
  // in. With no resource left, the segment itself is dropped.
  ASSERT_TRUE(Inject(IptcInjector(), WithMarkers({{0xE0, kJfif}, {0xED, std::string(block.begin(), block.end())}}), out));
  EXPECT_EQ(MarkerTypes(out), (std::vector<Byte>{0xE0}));
}

TEST_F(JpegInject, ExifReplacesTheOldBlockAfterApp0AndKeepsXmp) {
  const std::string marked = dir_.file("marked.jpg");
  std::filesystem::copy_file(plain_, marked);
  MustRun("exiftool -q -overwrite_original -Make=OldMaker -Model=OldModel -XMP-dc:Title=title " + Quote(marked));
  const std::vector<uint8_t> input = bwtest::ReadFileBytes(marked);
  // Two APP1 segments, one for EXIF and one for XMP. They share a marker number, so the injector
  // must tell them apart by their contents.
  ASSERT_EQ(MarkerTypes(input), (std::vector<Byte>{0xE0, 0xE1, 0xE1}));
  std::vector<uint8_t> out;
  ASSERT_TRUE(Inject(ExifInjector(), input, out));
  EXPECT_EQ(MarkerTypes(out), (std::vector<Byte>{0xE0, 0xE1, 0xE1}));
  // The old model prints no line: the block is replaced as a whole and not merged with the new
  // values.
  EXPECT_EQ(Exiftool("-Make -Model -XMP-dc:Title", out), "NewMaker\ntitle\n");
  // The image data is untouched.
  EXPECT_EQ(std::vector<uint8_t>(out.end() - 200, out.end()), std::vector<uint8_t>(input.end() - 200, input.end()));
}

TEST_F(JpegInject, AFileWithoutApp0OrApp1GetsExifAfterItsStart) {
  // Once with just an Adobe APP14 and once with no APP segment. In both the EXIF must come first
  // and not behind the APP14.
  for (const auto& markers : {std::vector<std::pair<Byte, std::string>>{{0xEE, kAdobe}},
                              std::vector<std::pair<Byte, std::string>>{}}) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(Inject(ExifInjector(), WithMarkers(markers), out));
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out[3], 0xE1) << "right after the start of image";
    EXPECT_EQ(Exiftool("-Make", out), "NewMaker\n");
  }
}

TEST_F(JpegInject, ProgressRisesWithTheInputAndEndsAtTheEndOfImage) {
  const std::vector<uint8_t> input = WithMarkers({{0xE0, kJfif}, {0xFE, "c"}});
  for (const auto& [name, inject] : {std::pair{"IPTC", IptcInjector()}, std::pair{"EXIF", ExifInjector()}}) {
    TMemoryStream in, out;
    in.Write(input.data(), Int64(input.size()));
    in.SetPosition(0);
    std::vector<Integer> seen;
    TProgressRec progress;
    // Collects each reported percentage in order. The capture is a reference, so the vector has to
    // outlive the injector call.
    progress.fOnProgress = [&seen](void*, Integer per) { seen.push_back(per); };
    ASSERT_TRUE(inject(in, out, progress)) << name;
    ASSERT_GE(seen.size(), 3u) << name;
    // Strictly rising, so reporting the same percentage twice fails as well as going backwards.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << name << ": each share once";
    EXPECT_EQ(seen.back(), 100) << name;
  }
}

TEST_F(JpegInject, FillBytesBeforeMarkersArePassedOver) {
  std::vector<uint8_t> input = WithMarkers({{0xE0, kJfif}});
  // Padding before the APP0 and before the segment after it.
  input.insert(input.begin() + 2, {0xFF, 0xFF});
  // Start of image and the two fill bytes make 4, the marker 2, its length field 2 and the payload
  // 14, which puts the next marker at 22. The fill bytes inserted before this are already counted,
  // so the order of the two inserts matters.
  const size_t after_app0 = 4 + 2 + kJfif.size() + 2;
  input.insert(input.begin() + long(after_app0), {0xFF, 0xFF, 0xFF});
  std::vector<uint8_t> out;
  ASSERT_TRUE(Inject(ExifInjector(), input, out));
  EXPECT_EQ(Exiftool("-Make", out), "NewMaker\n");
  ASSERT_TRUE(Inject(IptcInjector(), input, out));
  EXPECT_EQ(Exiftool("-IPTC:Keywords", out), "new word\n");
}

TEST_F(JpegInject, AnInvalidMarkerOrAnOversizedIptcBlockAnswersFalse) {
  std::vector<uint8_t> broken = WithMarkers({{0xE0, kJfif}});
  // 0x05 is not a marker that may stand here, so both injectors have to give up.
  broken.insert(broken.begin() + 2, {0xFF, 0x05});
  std::vector<uint8_t> out;
  EXPECT_FALSE(Inject(IptcInjector(), broken, out));
  EXPECT_FALSE(Inject(ExifInjector(), broken, out));

  const std::vector<uint8_t> good = WithMarkers({{0xE0, kJfif}});
  // A segment's length field has 16 bits and counts itself, leaving 65533 bytes for the payload.
  // 70000 cannot fit, and the block is refused whole rather than cut.
  iptc_.AddStringItem(2, 120, std::string(70000, 'x'));
  EXPECT_FALSE(Inject(IptcInjector(), good, out));
  EXPECT_TRUE(out.empty()) << "nothing written";
  // An EXIF block is written all the same, without what does not fit (see EncodeExifBlock).
  exif_.SetEXIF_UserComment(std::string(70000, 'y'));
  EXPECT_TRUE(Inject(ExifInjector(), good, out));
  // The comment is left out while the maker is still written, so a true result does not mean that
  // every field went in.
  EXPECT_EQ(Exiftool("-Make -UserComment", out), "NewMaker\n");
}

}  // namespace
