// IPTC datasets on the roads between formats through the I/O object: a JPEG tagged by
// exiftool saved as TIFF and as PSD, and those saved as JPEG again, each read by exiftool.
// Every dataset arrives as the source held it, the application record's version too.
#include <gtest/gtest.h>

#include <string>

#include "imageio/io/image_io.h"
#include "tests/support/camera_exif.h"
#include "tests/support/test_support.h"

namespace {

using bwtest::Quote;

std::map<std::string, std::vector<std::string>> Iptc(const std::string& path) {
  return bwtest::ExifToolGroup(bwtest::ExifToolTags(path), "[IPTC]");
}

TEST(ImageIOIptcRoads, EveryDatasetAndTheRecordVersionArriveAsTheSourceHeldThem) {
  ASSERT_TRUE(bwtest::ToolsInstalled({"exiftool", bwtest::kConvert}));
  bwtest::TempDir dir;
  const std::string source = dir.file("source.jpg");
  ASSERT_EQ(bwtest::Run(std::string(bwtest::kConvert) + " -size 40x30 gradient:red-blue " + Quote(source)).exit_code, 0);
  // The coded character set is a dataset of the envelope record, before the application's.
  ASSERT_EQ(bwtest::Run("exiftool -q -overwrite_original -IPTC:ApplicationRecordVersion=4 -IPTC:CodedCharacterSet=UTF8 "
                        "-IPTC:ObjectName=Quay -IPTC:Keywords=nets -IPTC:Keywords=rope -IPTC:By-line='A. Painter' "
                        "-IPTC:Caption-Abstract='Cr\xC3\xAApe stall' -IPTC:City=Brest -IPTC:Urgency=3 " +
                        Quote(source))
                .exit_code,
            0);
  const auto before = Iptc(source);
  ASSERT_EQ(before.at("[IPTC] ApplicationRecordVersion"), std::vector<std::string>{"4"});
  ASSERT_EQ(before.at("[IPTC] Keywords"), std::vector<std::string>{"nets, rope"});

  for (const char* format : {"tif", "psd"}) {
    SCOPED_TRACE(format);
    const std::string there = dir.file(std::string("there.") + format), back = dir.file(std::string("back-") + format + ".jpg");
    const auto saved = [](const std::string& from, const std::string& to) {
      TPxImageIO io;
      io.LoadFromFile(from);
      EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
      io.SaveToFile(to);
      EXPECT_FALSE(io.Aborting()) << io.LastFailureReason();
    };
    saved(source, there);
    EXPECT_EQ(Iptc(there), before);
    saved(there, back);
    EXPECT_EQ(Iptc(back), before);
  }
}

}  // namespace
