// Reads a PNG through libpng. The library reports errors by a long jump, so every step that
// calls it lives in a function that sets the jump target and holds no objects with
// destructors; everything with a destructor lives in the reader object around them.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>
#include <new>

#include "codecs/common/buffered_read_source.h"
#include "codecs/common/decode_budget.h"
#include "codecs/photo/png/png.h"
#include "platform/core/exception.h"
#include "platform/core/stream_reader.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

// Deflate expands at most about 1,032 times; an image that needs far more filtered bytes
// than the rest of the stream could hold is refused before anything is allocated for it.
constexpr TDecodeBudget kFilteredRowsBudget{.expansion = 1032, .overhead = 1 << 20, .floor = 0};

// libpng's own size of one read of image data.
constexpr Int64 kImageDataReadSize = 8192;

struct TPngReadIo {
  TStream* stream = nullptr;
  TProgressRec* progress = nullptr;
  Int64 left = 0;  // bytes the library may still read
  // The image data ends before its chunk does: the library is asked for no more than is
  // left, so that the rows the data holds are decoded before the read fails.
  bool data_cut = false;
};

struct TPngReadable {
  Int64 length = 0;
  bool data_cut = false;
};

// The library allocates (and clears) a buffer of the length a chunk states before it reads
// the chunk's data, so a damaged length would cost that much memory before the short read
// fails. The stream is therefore shown to the library only up to the first chunk, other
// than image data (which is inflated piece by piece), that claims more bytes than the
// stream holds: the read then fails at the same chunk, without the allocation. Answers the
// bytes from the position to that point, the position being restored, and whether image
// data is cut short.
TPngReadable ReadableLength(TStream& stream) {
  const Int64 start = stream.Position();
  TStreamReader in(stream);
  const Int64 total = in.Remaining();
  in.Skip(std::min<Int64>(8, total));  // the signature
  for (;;) {
    const Int64 at = in.Position();
    uint32_t length = 0;
    char type[4] = {};
    if (!in.U32BE(length) || !in.Bytes(type, 4)) break;
    if (!in.Has(Int64(length) + 4)) {
      in.Seek(start);
      if (std::memcmp(type, "IDAT", 4) != 0) return {at - start, false};
      return {total, true};
    }
    in.Skip(Int64(length) + 4);
  }
  in.Seek(start);
  return {total, false};
}

void PngReadError(png_structp png, png_const_charp message) {
  static_cast<TPngReadIo*>(png_get_error_ptr(png))->progress->Fail(std::string("PNG: ") + message);
  png_longjmp(png, 1);
}

void PngReadWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep data, size_t length) {
  TPngReadIo* io = static_cast<TPngReadIo*>(png_get_io_ptr(png));
  Int64 got = -1;
  if (Int64(length) <= io->left) {
    try {
      got = io->stream->Read(data, Int64(length));
    } catch (const Exception& e) {
      io->progress->Fail(std::string("PNG: ") + e.what());
    }
  }
  if (got != Int64(length)) png_error(png, "the file ends early");
  io->left -= got;
  if (io->data_cut) png_set_compression_buffer_size(png, size_t(std::clamp<Int64>(io->left, 1, kImageDataReadSize)));
}

// A bKGD value as an 8-bit sample of a file with the given depth.
Byte BackgroundSample(png_uint_16 v, int depth, bool gray) {
  if (depth == 16) return Byte(v >> 8);
  if (gray && depth < 8) return Byte(std::min<int>(v, (1 << depth) - 1) * 255 / ((1 << depth) - 1));
  return Byte(v);
}

class TPngReader {
 public:
  TPngReader(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress, bool preview)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress), preview_(preview) {
    io_.stream = &stream;
    io_.progress = &progress;
  }
  ~TPngReader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }

  void Run() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io_, PngReadError, PngReadWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
      progress_.Fail("PNG: the library could not be set up (out of memory)");
      return;
    }
    if (!ReadInfo()) return;
    FillParams();
    if (preview_) return;
    if (!Plausible()) {
      progress_.Fail(ExceedsFileReason("PNG", width_, height_));
      return;
    }
    if (!Allocate()) {
      progress_.Fail(NoMemoryReason("PNG", width_, height_));
      return;
    }
    if (!ReadRows()) return;
    if (!progress_.Aborted() && !ReadEnd()) return;
    if (native_ && color_type_ == PNG_COLOR_TYPE_PALETTE) ApplyPaletteTransparency();
  }

 private:
  bool ReadInfo() {
    const TPngReadable readable = ReadableLength(stream_);
    io_.left = readable.length;
    io_.data_cut = readable.data_cut;
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_read_fn(png_, &io_, PngReadData);
    png_read_info(png_, info_);
    png_get_IHDR(png_, info_, &width_, &height_, &depth_, &color_type_, &interlace_, nullptr, nullptr);
    file_channels_ = png_get_channels(png_, info_);
    native_ = params_.IsNativePixelFormat && (depth_ == 8 || depth_ == 16) &&
              (color_type_ == PNG_COLOR_TYPE_GRAY || color_type_ == PNG_COLOR_TYPE_PALETTE);
    // One-bit pixels stay packed unless a transparent colour needs them as colour and alpha.
    packed_ = depth_ == 1 && !png_get_valid(png_, info_, PNG_INFO_tRNS);
    if (native_) {
      if (depth_ == 16) png_set_swap(png_);
    } else if (!packed_) {
      if (color_type_ == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png_);
      if (color_type_ == PNG_COLOR_TYPE_GRAY && depth_ < 8) png_set_expand_gray_1_2_4_to_8(png_);
      if (depth_ == 16) png_set_strip_16(png_);
      if (depth_ < 8) png_set_packing(png_);
      if (color_type_ == PNG_COLOR_TYPE_GRAY || color_type_ == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png_);
      png_set_bgr(png_);
      png_set_tRNS_to_alpha(png_);
    }
    passes_ = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    channels_ = png_get_channels(png_, info_);
    rowbytes_ = png_get_rowbytes(png_, info_);
    return true;
  }

  void FillParams() {
    TStringList& keys = params_.fPNG_TextKeys;
    TStringList& values = params_.fPNG_TextValues;
    keys.Clear();
    values.Clear();
    png_textp text = nullptr;
    const int count = png_get_text(png_, info_, &text, nullptr);
    for (int i = 0; i < count; ++i) {
      keys.Add(Latin1ToUtf8(text[i].key ? text[i].key : ""));
      const std::string_view value(text[i].text ? text[i].text : "",
                                   text[i].compression >= PNG_ITXT_COMPRESSION_NONE ? text[i].itxt_length : text[i].text_length);
      // International text chunks hold UTF-8 already.
      values.Add(text[i].compression >= PNG_ITXT_COMPRESSION_NONE ? std::string(value) : Latin1ToUtf8(value));
    }

    png_color_16p background = nullptr;
    if (png_get_bKGD(png_, info_, &background) && background) {
      const bool gray = !(color_type_ & PNG_COLOR_MASK_COLOR);
      const int depth = color_type_ == PNG_COLOR_TYPE_PALETTE ? 8 : depth_;
      params_.fPNG_Background = TRGB{BackgroundSample(background->blue, depth, gray),
                                     BackgroundSample(background->green, depth, gray),
                                     BackgroundSample(background->red, depth, gray)};
    }

    params_.SetImageCount(1);
    params_.fWidth = params_.fOriginalWidth = Integer(width_);
    params_.fHeight = params_.fOriginalHeight = Integer(height_);
    params_.fBitsPerSample = depth_;
    params_.fSamplesPerPixel = file_channels_;

    png_uint_32 res_x = 0, res_y = 0;
    int unit = 0;
    if (!png_get_pHYs(png_, info_, &res_x, &res_y, &unit) || unit != PNG_RESOLUTION_METER) res_x = res_y = 0;
    const Integer dpi_x = Integer(Round(res_x * 0.0254));
    const Integer dpi_y = Integer(Round(res_y * 0.0254));
    const TPxGlobalSettings& global = PxGlobalSettings();
    params_.SetDpiX(dpi_x ? dpi_x : global.DefaultDPIX);
    params_.SetDpiY(dpi_y ? dpi_y : global.DefaultDPIY);

    params_.FreeColorMap();
    png_colorp palette = nullptr;
    int entries = 0;
    if (color_type_ == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png_, info_, &palette, &entries)) {
      for (int i = 0; i < entries; ++i)
        params_.fColorMap.push_back(TRGB{palette[i].blue, palette[i].green, palette[i].red});
    }
    params_.fPNG_Interlaced = interlace_ != PNG_INTERLACE_NONE;
  }

  bool Plausible() {
    const Int64 file_row = (Int64(width_) * depth_ * file_channels_ + 7) / 8 + 1;
    const Int64 remaining = std::max<Int64>(0, stream_.Size() - stream_.Position());
    return FitsDecodeBudget(file_row * Int64(height_), remaining, kFilteredRowsBudget);
  }

  bool Allocate() {
    const int w = int(width_), h = int(height_);
    TPxPixelFormat pf = px24RGB;
    if (packed_ && color_type_ != PNG_COLOR_TYPE_PALETTE) pf = px1g;
    else if (native_ && color_type_ == PNG_COLOR_TYPE_PALETTE) pf = px8p;
    else if (native_) pf = depth_ == 8 ? px8g : px16g;
    if (!bitmap_.Allocate(w, h, pf)) return false;
    if (pf == px8p) {
      for (int i = 0; i < params_.ColorMapCount() && i < 256; ++i) bitmap_.SetPalette(i, params_.fColorMap[size_t(i)]);
      bitmap_.SetPaletteUsed(1 << depth_);
    }
    const size_t image_rows = passes_ > 1 ? size_t(h) : 1;
    if (channels_ == 4) {
      bitmap_.AlphaChannel();
      bitmap_.SetFull(false);
      rows_.assign(size_t(rowbytes_) * image_rows, 0);
    } else if (color_type_ == PNG_COLOR_TYPE_PALETTE && packed_) {
      // Interlaced passes add pixels to the packed rows, so those rows are kept whole.
      rows_.assign(size_t(rowbytes_) * image_rows, 0);
      const TRGB* map = params_.ColorMap();
      const int n = params_.ColorMapCount();
      color0_ = n > 0 ? map[0] : TRGB{};
      color1_ = n > 1 ? map[1] : color0_;
    } else if (size_t(rowbytes_) > size_t(bitmap_.RowLen())) {
      return false;
    }
    return true;
  }

  bool ReadRows() {
    if (setjmp(png_jmpbuf(png_))) return false;
    const int h = int(height_);
    progress_.per1 = 100.0 / (double(h) * passes_);
    progress_.val = 0;
    for (int pass = 0; pass < passes_; ++pass) {
      Integer last = -1;
      for (int y = 0; y < h; ++y) {
        ReadRow(y);
        ++progress_.val;
        const Integer per = Integer(Trunc(progress_.per1 * progress_.val));
        if (per != last && progress_.fOnProgress) {
          progress_.Report(per);
          last = per;
        }
        if (progress_.Aborted()) return true;
      }
    }
    return true;
  }

  void ReadRow(int y) {
    Byte* line = bitmap_.GetScanLine(y);
    const int w = int(width_);
    if (rows_.empty()) {
      png_read_row(png_, line, nullptr);
      return;
    }
    Byte* row = rows_.data() + (passes_ > 1 ? size_t(y) * rowbytes_ : 0);
    png_read_row(png_, row, nullptr);
    if (channels_ == 4) {
      Byte* alpha = bitmap_.AlphaChannel().GetScanLine(y);
      for (int x = 0; x < w; ++x, row += 4, line += 3) {
        line[0] = row[0];
        line[1] = row[1];
        line[2] = row[2];
        alpha[x] = row[3];
      }
    } else {
      for (int x = 0; x < w; ++x, line += 3)
        std::memcpy(line, (row[x >> 3] & (0x80 >> (x & 7))) ? &color1_ : &color0_, 3);
    }
  }

  bool ReadEnd() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_read_end(png_, nullptr);
    return true;
  }

  void ApplyPaletteTransparency() {
    png_bytep trans = nullptr;
    int count = 0;
    if (!png_get_tRNS(png_, info_, &trans, &count, nullptr) || !trans || count <= 0) return;
    Byte alpha_of[256];
    for (int i = 0; i < 256; ++i) alpha_of[i] = i < count ? trans[i] : 255;
    TPxBitmap& alpha = bitmap_.AlphaChannel();
    bitmap_.SetFull(false);
    for (int y = 0; y < int(height_); ++y) {
      const Byte* src = bitmap_.GetScanLine(y);
      Byte* dst = alpha.GetScanLine(y);
      for (int x = 0; x < int(width_); ++x) dst[x] = alpha_of[src[x]];
    }
  }

  TStream& stream_;
  TPxBitmap& bitmap_;
  TIOParamsVals& params_;
  TProgressRec& progress_;
  bool preview_;
  TPngReadIo io_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;

  png_uint_32 width_ = 0, height_ = 0;
  int depth_ = 0, color_type_ = 0, interlace_ = 0;
  int file_channels_ = 0, channels_ = 0, passes_ = 1;
  size_t rowbytes_ = 0;
  bool native_ = false;
  bool packed_ = false;
  std::vector<Byte> rows_;
  TRGB color0_, color1_;
};

}  // namespace

void DecodePng(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               Boolean Preview) {
  try {
    TBufferedReadSource source(Stream);
    TPngReader reader(source.Stream(), Bitmap, IOParams, Progress, Preview);
    reader.Run();
  } catch (const Exception& e) {
    Progress.Fail(std::string("PNG: ") + e.what());
  } catch (const std::bad_alloc&) {
    Progress.Fail("PNG: out of memory");
  }
}
