/*
 * Checks that LoadHourGlass throws while its picture is missing from the program's folder, and
 * gives a square bitmap of the asked size once the picture is there.
 */
#include "app/hourglass.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "imageio/io/image_io.h"
#include "platform/core/exception.h"
#include "platform/pximage/bitmap.h"
#include "tests/app/config_folder.h"

namespace {

TEST(HourGlass, LoadedBesideTheProgramAndScaledToASquare) {
  bwtest::ConfigFolder config;
  const std::string file = TOptions::GetOptions()->AppPath() + "HourGlass.bmp";
  // The test writes and later removes this very file, so it stops here if one exists already.
  ASSERT_FALSE(std::filesystem::exists(file));
  TPxBitmap bitmap;
  EXPECT_THROW(LoadHourGlass(bitmap, 32), Exception);

  // The source is 40 by 20, so a 32 by 32 result shows that its proportions are not kept.
  QImage picture(40, 20, QImage::Format_RGB888);
  picture.fill(QColor(10, 200, 30));
  ASSERT_TRUE(picture.save(QString::fromStdString(file), "BMP"));
  {
    // The placeholder is read by the BMP reader of the image layer, which is built.
    TPxBitmap probe;
    auto io = TPxImageIO::CreateFromBitmap(&probe);
    io->LoadFromFile(file);
    EXPECT_FALSE(io->Aborting()) << io->LastFailureReason();
    EXPECT_FALSE(probe.IsEmpty());
  }
  // An exception is caught and turned into a failure, so that the file is still removed below.
  try {
    LoadHourGlass(bitmap, 32);
    EXPECT_EQ(bitmap.Width(), 32);
    EXPECT_EQ(bitmap.Height(), 32);
  } catch (const Exception& e) {
    ADD_FAILURE() << e.Message();
  }
  std::filesystem::remove(file);
}

}  // namespace
