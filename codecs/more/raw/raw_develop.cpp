#include "codecs/more/raw/raw_develop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "codecs/more/raw/raw_bands.h"

namespace {

struct TProgressBridge {
  const std::function<bool(int)>* Report;
  bool Cancelled = false;
};

// The decoders ask between their stages; the caller's answer may cancel.
int DecodersProgress(void* data, LibRaw_progress stage, int, int) {
  auto* bridge = static_cast<TProgressBridge*>(data);
  int percent = -1;
  if (stage == LIBRAW_PROGRESS_PRE_INTERPOLATE) percent = 70;
  else if (stage == LIBRAW_PROGRESS_CONVERT_RGB) percent = 85;
  const bool go_on = (*bridge->Report)(percent);
  if (!go_on) bridge->Cancelled = true;
  return go_on ? 0 : 1;
}

constexpr int kHistogramBins = 8192;

// The brightness value of a pixel: the length of its colour vector, clipped to 16 bits.
inline uint16_t Brightness(const uint16_t* px) {
  const float r = px[0], g = px[1], b = px[2];
  return uint16_t(std::min(65535.0f, std::sqrt(r * r + g * g + b * b)));
}

// One output row through the tone table, the layout fixed for the whole row so the loop
// carries no choice per pixel.
template <TRawRowLayout Layout>
void ToneRow(const uint16_t (*px)[4], int width, const float* table, float top, uint8_t* out) {
  for (int x = 0; x < width; ++x, ++px) {
    const float factor = table[(*px)[3]];
    uint32_t v[3];
    for (int c = 0; c < 3; ++c) {
      // A negative or undefined product (a brightness below zero asked for) is black.
      const float s = float((*px)[c]) * factor;
      v[c] = s > 0 ? uint32_t(std::min(top, s)) : 0;
    }
    if constexpr (Layout == TRawRowLayout::kBgr8) {
      out[0] = uint8_t(v[2]);
      out[1] = uint8_t(v[1]);
      out[2] = uint8_t(v[0]);
      out += 3;
    } else if constexpr (Layout == TRawRowLayout::kRgb8) {
      for (uint32_t s : v) *out++ = uint8_t(s);
    } else if constexpr (Layout == TRawRowLayout::kRgb16Host) {
      for (uint32_t s : v) {
        const uint16_t w = uint16_t(s);
        std::memcpy(out, &w, 2);
        out += 2;
      }
    } else {
      for (uint32_t s : v) {
        *out++ = uint8_t(s >> 8);
        *out++ = uint8_t(s);
      }
    }
  }
}

}  // namespace

std::string RawCameraName(const LibRaw& Decoders) {
  const libraw_iparams_t& id = Decoders.imgdata.idata;
  return std::string(id.make) + " " + id.model + " " + Decoders.imgdata.color.model2;
}

void RawOutputSize(LibRaw& Decoders, const TRawDevelopOptions& Options, int& Width, int& Height) {
  const libraw_image_sizes_t& s = Decoders.imgdata.sizes;
  const bool half = Options.HalfSize && Decoders.imgdata.idata.filters != 0;
  Width = half ? (s.width + 1) / 2 : s.width;
  Height = half ? (s.height + 1) / 2 : s.height;
}

std::string DevelopRaw(TRawDecoders& Decoders, const TRawDevelopOptions& Options, TRawRowLayout Layout,
                       const std::function<uint8_t*(int, int, int)>& Row,
                       const std::function<bool(int)>& Progress) {
  libraw_output_params_t& p = Decoders.imgdata.params;
  p.half_size = Options.HalfSize ? 1 : 0;
  p.user_qual = 0;  // linear interpolation, whatever is asked
  p.use_auto_wb = Options.UseAutoWB ? 1 : 0;
  p.use_camera_wb = Options.UseCameraWB ? 1 : 0;
  p.four_color_rgb = Options.FourColorRGB ? 1 : 0;
  p.output_color = 1;
  p.output_bps = 16;
  p.no_auto_bright = 1;
  p.highlight = 0;
  p.user_flip = 0;
  TProgressBridge bridge{&Progress};
  Decoders.set_progress_handler(DecodersProgress, &bridge);
  int rc = Decoders.unpack();
  // The decoders stop on the end of the file with a bare input error, or go on past it.
  if (Decoders.SensorDataCut()) {
    Decoders.set_progress_handler(nullptr, nullptr);
    return "the file ends inside its sensor data (it was cut short)";
  }
  if (rc == LIBRAW_SUCCESS) {
    // The red and blue scales act on whichever white balance the decoders start from. The
    // processing starts from the colour data kept when the sensor data were read, not from
    // the copy in use, so the scales go there.
    libraw_colordata_t& color = Decoders.imgdata.rawdata.color;
    for (float* mul : {color.pre_mul, color.cam_mul}) {
      mul[0] = float(mul[0] * Options.RedScale);
      mul[2] = float(mul[2] * Options.BlueScale);
    }
    rc = Decoders.dcraw_process();
  }
  Decoders.set_progress_handler(nullptr, nullptr);
  if (bridge.Cancelled) return "cancelled";
  if (rc != LIBRAW_SUCCESS) return libraw_strerror(rc);

  const int width = Decoders.imgdata.sizes.iwidth, height = Decoders.imgdata.sizes.iheight;
  uint16_t(*image)[4] = Decoders.imgdata.image;
  if (!image || width <= 0 || height <= 0) return "the decoders delivered no image";
  const size_t pixels = size_t(width) * size_t(height);

  // The white level: the brightness that the brightest 1 % (0.5 % for Fuji's sensors) reach.
  // The fourth value of each pixel, unused once the image is RGB, keeps its brightness for the
  // tone table. Bands of rows run on threads of their own, each with its own histogram.
  const int bands = RawRowBands(height);
  auto histograms = std::vector<std::vector<uint32_t>>(size_t(bands), std::vector<uint32_t>(kHistogramBins));
  ForEachRawBand(height, bands, [&](int band, int y0, int y1) {
    std::vector<uint32_t>& histogram = histograms[size_t(band)];
    for (size_t i = size_t(y0) * size_t(width); i < size_t(y1) * size_t(width); ++i) {
      image[i][3] = Brightness(image[i]);
      ++histogram[image[i][3] >> 3];
    }
  });
  std::vector<uint32_t> histogram(kHistogramBins);
  for (const auto& h : histograms)
    for (int b = 0; b < kHistogramBins; ++b) histogram[size_t(b)] += h[size_t(b)];
  const double share = std::strcmp(Decoders.imgdata.idata.make, "FUJIFILM") == 0 ? 0.005 : 0.01;
  const double limit = share * double(pixels);
  double total = 0;
  int bin = kHistogramBins - 1;
  for (; bin > 0; --bin)
    if ((total += histogram[size_t(bin)]) > limit) break;
  const double white = bin > 0 ? double(bin) * 16 : 1;
  const bool wide = Layout == TRawRowLayout::kRgb16Host || Layout == TRawRowLayout::kRgb16BigEndian;
  const float top = wide ? 65535.0f : 255.0f;
  const double scale = Options.Bright * 442 / white * (wide ? 65535.0 / 255 : 1.0);
  std::vector<float> table(65536);
  for (int i = 1; i < 65536; ++i) table[size_t(i)] = float(std::pow(2.0 * i / white, Options.Gamma - 1) * scale);

  // The first row is asked for here, once: the caller makes its image then, before the bands
  // write into it.
  uint8_t* const first = Row(width, height, 0);
  if (!first) return "cancelled";
  std::atomic<bool> stopped{false};
  ForEachRawBand(height, bands, [&](int, int y0, int y1) {
    for (int y = y0; y < y1 && !stopped; ++y) {
      uint8_t* out = y == 0 ? first : Row(width, height, y);
      if (!out) {
        stopped = true;
        return;
      }
      const uint16_t(*px)[4] = image + size_t(y) * size_t(width);
      switch (Layout) {
        case TRawRowLayout::kBgr8: ToneRow<TRawRowLayout::kBgr8>(px, width, table.data(), top, out); break;
        case TRawRowLayout::kRgb8: ToneRow<TRawRowLayout::kRgb8>(px, width, table.data(), top, out); break;
        case TRawRowLayout::kRgb16Host: ToneRow<TRawRowLayout::kRgb16Host>(px, width, table.data(), top, out); break;
        case TRawRowLayout::kRgb16BigEndian:
          ToneRow<TRawRowLayout::kRgb16BigEndian>(px, width, table.data(), top, out);
          break;
      }
    }
  });
  if (stopped) return "cancelled";
  return {};
}
