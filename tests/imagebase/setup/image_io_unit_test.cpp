// The image layer sets itself up on its first use, whoever comes first and from any thread,
// with the codecs' defaults in place although the set-up lives below the codecs. This binary
// links the codecs and nothing above them, and nothing here runs the set-up by hand.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "imagebase/params/params.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "imagebase/setup/image_io_unit.h"
#include "platform/pximage/global_settings.h"

namespace {

struct TSeen {
  bool gif_readable = false;
  bool params_have_coders = false;
  bool colour_managed = false;
};

TSeen Look() {
  TSeen seen;
  const TPxFileFormatInfo* gif = FindFormatByType(ftGIF);
  seen.gif_readable = gif && gif->ReadFunction && gif->WriteFunction;
  const TIOParamsVals params;
  seen.params_have_coders = params.GIF_LZWDecompFunc() && params.GIF_LZWCompFunc() &&
                            params.TIFF_LZWDecompFunc() && params.TIFF_LZWCompFunc();
  seen.colour_managed = PxGlobalSettings().ConvertColorFunction && PxGlobalSettings().CmykRowToBgr;
  return seen;
}

// Must stay the first test of this binary: it is the layer's first use.
TEST(ImageIOUnit, FirstUseFromAnyEntryAndThreadFindsTheWholeLayerSetUp) {
  ASSERT_EQ(PxGlobalSettings().DefGIF_LZWDECOMPFUNC, nullptr) << "something set the layer up before its first use";
  // Each thread enters the layer through a different door at the same moment.
  const std::vector<std::function<void()>> doors = {
      [] { (void)FileFormats(); },
      [] { const TIOParamsVals params; },
      [] { (void)FindFormatByExtension("gif"); },
      [] { std::string mask; ListSupportedExtensions(true, false, false, mask); },
  };
  std::vector<TSeen> seen(doors.size() * 2);
  std::latch start(Integer(seen.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      doors[i % doors.size()]();
      seen[i] = Look();
    });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i % doors.size());
    EXPECT_TRUE(seen[i].gif_readable);
    EXPECT_TRUE(seen[i].params_have_coders);
    EXPECT_TRUE(seen[i].colour_managed);
  }
}

int g_late_runs = 0;
void LateStep(TPxGlobalSettings& settings) {
  ++g_late_runs;
  settings.MaxImageEMFSize = 12345;
}

TEST(ImageIOUnit, AStepAddedAfterTheSetUpRunsAtOnceAndOnlyOnce) {
  (void)FileFormats();
  const Integer saved = PxGlobalSettings().MaxImageEMFSize;
  EXPECT_TRUE(AddImageIOUnitStep(&LateStep));
  EXPECT_TRUE(AddImageIOUnitStep(&LateStep));
  EXPECT_EQ(g_late_runs, 1);
  EXPECT_EQ(PxGlobalSettings().MaxImageEMFSize, 12345);
  PxGlobalSettings().MaxImageEMFSize = saved;
}

}  // namespace
