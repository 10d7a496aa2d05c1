#include "codecs/more/raw/raw_decoders.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "codecs/more/raw/raw_bands.h"

namespace {

// A product of the library's loops as a 16-bit value: truncated towards zero and clipped,
// as the library does, and white where the product is beyond any integer (a damaged file's
// scale), where the library's conversion is undefined.
inline uint16_t Clip16(float v) {
  if (v >= 65535.0f) return 65535;
  return v > 0 ? uint16_t(v) : 0;
}

}  // namespace

void RawAdviseLargePages(void* block, size_t bytes) {
  // Only the whole 2 MB stretches inside the block.
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  const uintptr_t start = (uintptr_t(block) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (uintptr_t(block) + bytes) & ~(kLarge - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

TRawDecoders::TRawDecoders() : LibRaw(LIBRAW_OPTIONS_NONE) { set_dataerror_handler(&TRawDecoders::OnDataError, this); }

void TRawDecoders::OnDataError(void* self, const char*, int offset) {
  // The library tells the end of the file by offset -1, other damage by where it lies; it
  // decodes on past the latter as well as it can.
  if (offset < 0) static_cast<TRawDecoders*>(self)->sensor_data_cut_ = true;
}

bool TRawDecoders::AdviseSensorPages() {
  if (sensor_advised_) return true;
  void* sensor = imgdata.rawdata.raw_alloc;
  if (!sensor) return false;
  // At least one 16-bit value per pixel of the sensor, whatever else the buffer holds.
  RawAdviseLargePages(sensor, size_t(imgdata.sizes.raw_width) * size_t(imgdata.sizes.raw_height) * 2);
  sensor_advised_ = true;
  return true;
}

void TRawDecoders::copy_bayer(unsigned short cblack[4], unsigned short* dmaxp) {
  // The working image has just been made, cleared by the kernel and not yet touched: this
  // copy is the first write to its pages.
  if (imgdata.image)
    RawAdviseLargePages(imgdata.image, size_t(imgdata.sizes.iheight) * size_t(imgdata.sizes.iwidth) * 8);
  LibRaw::copy_bayer(cblack, dmaxp);
}

void TRawDecoders::scale_colors_loop(float scale_mul[4]) {
  const libraw_colordata_t& c = imgdata.color;
  // A black level still to take off goes the library's own way: the decoders subtract it
  // while unpacking in every case this program asks for.
  if (c.cblack[0] || c.cblack[1] || c.cblack[2] || c.cblack[3] || (c.cblack[4] && c.cblack[5])) {
    LibRaw::scale_colors_loop(scale_mul);
    return;
  }
  const int height = imgdata.sizes.iheight, width = imgdata.sizes.iwidth;
  uint16_t* values = imgdata.image[0];
  ForEachRawBand(height, RawRowBands(height), [&](int, int y0, int y1) {
    uint16_t* v = values + size_t(y0) * size_t(width) * 4;
    uint16_t* end = values + size_t(y1) * size_t(width) * 4;
    for (; v < end; v += 4)
      for (int k = 0; k < 4; ++k) {
        v[k] = Clip16(float(v[k]) * scale_mul[k]);
      }
  });
}

void TRawDecoders::lin_interpolate_loop(int* code, int size) {
  // Each pixel reads its neighbours' own colour, which no pixel writes, and writes only its
  // own other colours: rows are independent.
  const int height = imgdata.sizes.height, width = imgdata.sizes.width, colors = imgdata.idata.colors;
  uint16_t(*image)[4] = imgdata.image;
  const int rows = height - 2;
  if (rows <= 0) return;
  ForEachRawBand(rows, RawRowBands(rows), [&](int, int r0, int r1) {
    for (int row = 1 + r0; row < 1 + r1; ++row)
      for (int col = 1; col < width - 1; ++col) {
        uint16_t* pix = image[row * width + col];
        int* ip = code + ((((row % size) * 16) + (col % size)) * 32);
        int sum[4] = {0, 0, 0, 0};
        for (int i = *ip++; i--; ip += 3) sum[ip[2]] += pix[ip[0]] << ip[1];
        for (int i = colors; --i; ip += 2) pix[ip[0]] = uint16_t(sum[ip[0]] * ip[1] >> 8);
      }
  });
}

void TRawDecoders::convert_to_rgb_loop(float out_cam[3][4]) {
  const int height = imgdata.sizes.height, width = imgdata.sizes.width, colors = imgdata.idata.colors;
  const bool raw_color = libraw_internal_data.internal_output_params.raw_color != 0;
  int(*histogram)[LIBRAW_HISTOGRAM_SIZE] = libraw_internal_data.output_data.histogram;
  if (!histogram) {
    LibRaw::convert_to_rgb_loop(out_cam);
    return;
  }
  std::memset(histogram, 0, sizeof(int) * LIBRAW_HISTOGRAM_SIZE * 4);
  uint16_t* values = imgdata.image[0];
  std::mutex merge;
  ForEachRawBand(height, RawRowBands(height), [&](int, int y0, int y1) {
    std::vector<int> own(size_t(LIBRAW_HISTOGRAM_SIZE) * 4);
    uint16_t* end = values + size_t(y1) * size_t(width) * 4;
    for (uint16_t* img = values + size_t(y0) * size_t(width) * 4; img < end; img += 4) {
      if (!raw_color) {
        float out[3] = {0, 0, 0};
        for (int c = 0; c < colors; ++c) {
          out[0] += out_cam[0][c] * img[c];
          out[1] += out_cam[1][c] * img[c];
          out[2] += out_cam[2][c] * img[c];
        }
        for (int c = 0; c < 3; ++c) img[c] = Clip16(out[c]);
      }
      for (int c = 0; c < colors; ++c) ++own[size_t(c) * LIBRAW_HISTOGRAM_SIZE + (img[c] >> 3)];
    }
    std::lock_guard lock(merge);
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < LIBRAW_HISTOGRAM_SIZE; ++i) histogram[c][i] += own[size_t(c) * LIBRAW_HISTOGRAM_SIZE + size_t(i)];
  });
}
