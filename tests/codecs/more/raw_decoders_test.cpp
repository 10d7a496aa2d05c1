// The decoders with their loops on bands of rows give the library's own working image to the
// bit, and the same histogram, for each road through those loops.
#include "codecs/more/raw/raw_decoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "codecs/more/raw/raw_develop.h"
#include "tests/support/crw_file.h"
#include "tests/support/dng_file.h"

namespace {

// The decoders with their histogram in reach.
template <typename TDecoders>
struct THistogramOf : TDecoders {
  const int* Histogram() const {
    const auto* h = this->libraw_internal_data.output_data.histogram;
    return h ? h[0] : nullptr;
  }
};

struct TProcessed {
  std::vector<uint16_t> image;
  int width = 0, height = 0;
};

TProcessed Process(LibRaw& decoders, const std::vector<uint8_t>& file, void (*options)(libraw_output_params_t&)) {
  TProcessed out;
  EXPECT_EQ(decoders.open_buffer(const_cast<uint8_t*>(file.data()), file.size()), LIBRAW_SUCCESS);
  libraw_output_params_t& p = decoders.imgdata.params;
  p.user_qual = 0;
  p.output_color = 1;
  p.output_bps = 16;
  p.no_auto_bright = 1;
  p.user_flip = 0;
  options(p);
  EXPECT_EQ(decoders.unpack(), LIBRAW_SUCCESS);
  EXPECT_EQ(decoders.dcraw_process(), LIBRAW_SUCCESS);
  out.width = decoders.imgdata.sizes.iwidth;
  out.height = decoders.imgdata.sizes.iheight;
  if (decoders.imgdata.image)
    out.image.assign(decoders.imgdata.image[0], decoders.imgdata.image[0] + size_t(out.width) * out.height * 4);
  return out;
}

TEST(RawDecoders, GiveTheLibrarysOwnImageToTheBit) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> file;
    void (*options)(libraw_output_params_t&);
  };
  // Tall enough for several bands of rows.
  const TCase cases[] = {
      {"plain", bwtest::MakeDng({.width = 200, .height = 300}), [](libraw_output_params_t&) {}},
      {"black level", bwtest::MakeDng({.width = 200, .height = 300, .black = 256}), [](libraw_output_params_t&) {}},
      {"four colours", bwtest::MakeDng({.width = 200, .height = 300}),
       [](libraw_output_params_t& p) { p.four_color_rgb = 1; }},
      {"automatic white balance", bwtest::MakeDng({.width = 200, .height = 300}),
       [](libraw_output_params_t& p) { p.use_auto_wb = 1; }},
      {"half size", bwtest::MakeDng({.width = 200, .height = 300}), [](libraw_output_params_t& p) { p.half_size = 1; }},
      {"one band", bwtest::MakeDng({.width = 64, .height = 48}), [](libraw_output_params_t&) {}},
      {"CRW", bwtest::MakeCrw({.width = 256, .height = 192}), [](libraw_output_params_t&) {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto library = std::make_unique<THistogramOf<LibRaw>>();
    auto ours = std::make_unique<THistogramOf<TRawDecoders>>();
    const TProcessed want = Process(*library, c.file, c.options);
    const TProcessed got = Process(*ours, c.file, c.options);
    ASSERT_FALSE(want.image.empty());
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    // Not a picture of one colour: the stages had something to change.
    EXPECT_NE(std::count(want.image.begin(), want.image.end(), want.image[0]), std::ptrdiff_t(want.image.size()));
    size_t differing = 0;
    for (size_t i = 0; i < want.image.size(); ++i) differing += got.image[i] != want.image[i];
    EXPECT_EQ(differing, 0u) << "of " << want.image.size() << " values";
    // The library's histogram, which its own output uses for automatic brightness.
    ASSERT_NE(library->Histogram(), nullptr);
    ASSERT_NE(ours->Histogram(), nullptr);
    EXPECT_TRUE(std::equal(library->Histogram(), library->Histogram() + 4 * LIBRAW_HISTOGRAM_SIZE, ours->Histogram()));
  }
}

// The develop asks for each output row once, the first on the calling thread before any
// other: the caller makes its image there, and the bands write into it undisturbed.
TEST(RawDecoders, TheDevelopAsksForEachRowOnceTheFirstOnTheCallingThread) {
  // Tall enough for several bands of rows.
  const std::vector<uint8_t> file = bwtest::MakeDng({.width = 200, .height = 300});
  TRawDecoders decoders;
  ASSERT_EQ(decoders.open_buffer(const_cast<uint8_t*>(file.data()), file.size()), LIBRAW_SUCCESS);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<uint8_t> image;
  std::unique_ptr<std::atomic<int>[]> asked;
  int rows = 0, before_first = 0, first_elsewhere = 0;
  const std::string error = DevelopRaw(
      decoders, {}, TRawRowLayout::kRgb8,
      [&](int width, int height, int y) -> uint8_t* {
        if (!asked) {
          if (y != 0) ++before_first;
          rows = height;
          image.resize(size_t(width) * size_t(height) * 3);
          asked = std::make_unique<std::atomic<int>[]>(size_t(height));
        }
        if (y == 0 && std::this_thread::get_id() != caller) ++first_elsewhere;
        ++asked[size_t(y)];
        return image.data() + size_t(y) * size_t(width) * 3;
      },
      [](int) { return true; });
  ASSERT_EQ(error, "");
  ASSERT_EQ(rows, 300);
  EXPECT_EQ(before_first, 0);
  EXPECT_EQ(first_elsewhere, 0);
  for (int y = 0; y < rows; ++y) EXPECT_EQ(asked[size_t(y)].load(), 1) << "row " << y;
}

}  // namespace
