// The built-in coders reach the global slots and, through them, every new parameters object,
// which can then hold a replacement of its own.
#include <gtest/gtest.h>

#include "codecs/photo/lzw/lzw.h"
#include "codecs/photo/lzw/lzw_install.h"
#include "imagebase/params/params.h"

namespace {

void OtherTiffEncoder(const Byte*, Integer, TStream&, void*&) {}

TEST(LzwInstall, DefaultsReachGlobalSlotsAndNewParameters) {
  const TIOParamsVals first_use;  // the layer's own set-up is done before the snapshot
  TPxGlobalSettings& settings = PxGlobalSettings();
  const TPxGlobalSettings saved = settings;
  InstallDefaultLzwCoders(settings);
  EXPECT_EQ(settings.DefGIF_LZWDECOMPFUNC, &GifLzwDecode);
  EXPECT_EQ(settings.DefGIF_LZWCOMPFUNC, &GifLzwEncode);
  EXPECT_EQ(settings.DefTIFF_LZWDECOMPFUNC, &TiffLzwDecode);
  EXPECT_EQ(settings.DefTIFF_LZWCOMPFUNC, &TiffLzwEncode);

  TIOParamsVals params;
  EXPECT_EQ(params.GIF_LZWDecompFunc(), &GifLzwDecode);
  EXPECT_EQ(params.GIF_LZWCompFunc(), &GifLzwEncode);
  EXPECT_EQ(params.TIFF_LZWDecompFunc(), &TiffLzwDecode);
  EXPECT_EQ(params.TIFF_LZWCompFunc(), &TiffLzwEncode);
  params.SetTIFF_LZWCompFunc(&OtherTiffEncoder);
  EXPECT_EQ(params.TIFF_LZWCompFunc(), &OtherTiffEncoder);
  EXPECT_EQ(settings.DefTIFF_LZWCOMPFUNC, &TiffLzwEncode);
  settings = saved;
}

}  // namespace
