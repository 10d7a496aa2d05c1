// Writes a PNG through libpng. Everything that owns memory is prepared before the library
// runs; the library's steps live in functions that set its jump target and hold no objects
// with destructors, so its long jump on an error skips nothing that needs cleaning up.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <new>

#include "codecs/common/empty_image.h"
#include "codecs/photo/png/png.h"
#include "codecs/photo/png/png_text.h"
#include "platform/core/text.h"
#include "platform/pximage/bilevel.h"
#include "platform/pximage/pixel_convert.h"
#include "platform/pximage/quantizer.h"
#include "platform/core/exception.h"

namespace {

constexpr char kCreateError[] = "Error on creating PNG";

// The same record serves as libpng's error pointer and its I/O pointer, which is how the callbacks
// below reach the stream and the progress.
struct TPngWriteIo {
  TStream* stream = nullptr;
  TProgressRec* progress = nullptr;
};

// libpng requires that this never returns. The message is stored first, and its temporary string
// is gone before the jump lands in the setjmp of the running step, which then returns false.
void PngWriteError(png_structp png, png_const_charp message) {
  static_cast<TPngWriteIo*>(png_get_error_ptr(png))->progress->Fail(std::string("PNG: ") + message);
  png_longjmp(png, 1);
}
void PngWriteWarning(png_structp, png_const_charp) {}
// Given explicitly because libpng replaces a null flush function with its default, which takes the
// I/O pointer for a FILE.
void PngFlush(png_structp) {}

void PngWriteData(png_structp png, png_bytep data, size_t length) {
  TPngWriteIo* io = static_cast<TPngWriteIo*>(png_get_io_ptr(png));
  // An exception must not unwind through the library's C frames, so it ends here as a recorded
  // failure; the library carries on until WriteRows next tests Aborted.
  try {
    SafeStreamWrite(*io->stream, *io->progress, data, Int64(length));
  } catch (const Exception& e) {
    io->progress->Fail(std::string("PNG: ") + e.what());
  }
}

int FilterMask(TIOPNGFilter filter) {
  switch (filter) {
    case ioPNG_FILTER_SUB: return PNG_FILTER_SUB;
    case ioPNG_FILTER_PAETH: return PNG_FILTER_PAETH;
    case ioPNG_FILTER_UP: return PNG_FILTER_UP;
    case ioPNG_FILTER_AVG: return PNG_FILTER_AVG;
    case ioPNG_FILTER_ALL: return PNG_ALL_FILTERS;
    default: return PNG_FILTER_NONE;
  }
}

// Dots per inch become dots per metre: 96 gives 9600 / 2.54 = 3779.5, rounded to 3780. Negative
// values become 0.
png_uint_32 PixelsPerMetre(Integer dpi) {
  return png_uint_32(std::clamp<Int64>(Round(dpi * 100 / 2.54), 0, PNG_UINT_31_MAX));
}

enum class TRowKind { Rgb, RgbAlpha, Palette, PaletteAlpha, Gray1, Gray8, Gray16 };

// Makes one save. Prepare sets kind_, color_type_ and depth_ together, because BuildRow must
// deliver rows of the size the header announces; the Write steps then work from that state.
class TPngWriter {
 public:
  TPngWriter(TStream& stream, TPxBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             const TPxMask* mask)
      : bitmap_(bitmap), params_(params), progress_(progress), mask_(mask) {
    io_.stream = &stream;
    io_.progress = &progress;
  }
  ~TPngWriter() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }

  void Run() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io_, PngWriteError, PngWriteWarning);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) throw EInvalidGraphic(kCreateError);
    Prepare();
    // False from a step means that the library jumped. An abort makes WriteRows return true
    // instead, so the end of the file is left unwritten and nothing is raised.
    if (!WriteHeader() || !WriteRows() || (!progress_.Aborted() && !WriteEnd()))
      throw EInvalidGraphic(kCreateError);
  }

 private:
  // Chooses the working image, the colour type and depth, the palette and the text list.
  void Prepare() {
    // A depth such as 4 becomes 8 here, and the caller sees the change, since params_ is a
    // reference to its parameters.
    if (params_.fSamplesPerPixel == 1 && params_.fBitsPerSample != 1 && params_.fBitsPerSample != 8 &&
        params_.fBitsPerSample != 16)
      params_.fBitsPerSample = 8;
    const int bits = params_.fBitsPerSample;
    // BuildRow reads a mask value for every pixel of the image, so a mask smaller than the bitmap
    // is ignored as a whole.
    alpha_ = mask_ && !mask_->Full() && mask_->Width() >= bitmap_.Width() && mask_->Height() >= bitmap_.Height();
    if (bits == 1) {
      PrepareOneBit();
    } else if (params_.fSamplesPerPixel == 1) {
      PreparePalette(bits);
    } else {
      UseConverted(px24RGB);
      color_type_ = alpha_ ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
      kind_ = alpha_ ? TRowKind::RgbAlpha : TRowKind::Rgb;
      depth_ = 8;
    }
    PrepareBackground();
    PrepareText();
    const int w = work_->Width();
    if (kind_ == TRowKind::Gray16) levels_.assign(size_t(w), 0);
    // Sized now so that no row allocates while a jump target is set. For 100 pixels RgbAlpha takes
    // 400 bytes and Gray16 takes 201; Rgb and Gray1 send the image's own lines and leave this
    // buffer unused.
    row_.assign(kind_ == TRowKind::RgbAlpha ? size_t(w) * 4 : size_t(w) * std::max(1, depth_ / 8) + 1, 0);
  }

  // Leaves work_ on the caller's bitmap when the format already fits; otherwise work_ moves to the
  // owned copy, but only once the conversion has succeeded.
  void UseConverted(TPxPixelFormat pf) {
    if (bitmap_.PixelFormat() == pf) return;
    copy_ = std::make_unique<TPxBitmap>();
    if (!PxConvertBitmap(bitmap_, *copy_, pf)) throw EInvalidGraphic(kCreateError);
    work_ = copy_.get();
  }

  // A two-colour image keeps its darker colour black, so that black-and-white stays so.
  void PrepareOneBit() {
    color_type_ = PNG_COLOR_TYPE_GRAY;
    depth_ = 1;
    kind_ = TRowKind::Gray1;
    // One-bit gray has no room for alpha, so the mask is dropped.
    alpha_ = false;
    if (bitmap_.PixelFormat() == px1g) return;
    copy_ = std::make_unique<TPxBitmap>();
    TPxTwoColors two;
    if (PxTwoColorCopy(bitmap_, *copy_, two)) {
      // Sample 0 is black in a gray PNG, so the bits are inverted when colour 0 is the lighter of
      // the two.
      if (PxGrayOf(two.color0.r, two.color0.g, two.color0.b) > PxGrayOf(two.color1.r, two.color1.g, two.color1.b))
        PxInvert1Bit(*copy_);
    } else if (!PxConvertBitmap(bitmap_, *copy_, px1g)) {
      throw EInvalidGraphic(kCreateError);
    }
    work_ = copy_.get();
  }

  void PreparePalette(int bits) {
    const TPxPixelFormat pf = bitmap_.PixelFormat();
    // With alpha, BuildRow passes each line straight to the quantiser's MapRow, as it does for
    // 24-bit images without alpha. Otherwise the three formats that MapToIndexes reads directly
    // stay unconverted.
    if (alpha_ || (pf != px8p && pf != px8g && pf != px16g)) UseConverted(px24RGB);
    if (alpha_) {
      // Depths 8 and 16 both give 1 << 8 = 256, cut to 255, so that the transparent entry 0 and
      // the colours together fill exactly 256 entries.
      const int n = std::min(1 << std::min(bits, 8), 255);
      TRGB colors[256];
      quantizer_ = std::make_unique<TPxQuantizer>(*work_, colors, n);
      palette_.push_back(png_color{params_.fPNG_Background.r, params_.fPNG_Background.g, params_.fPNG_Background.b});
      for (int i = 0; i < n; ++i) palette_.push_back(png_color{colors[i].r, colors[i].g, colors[i].b});
      transparent_[0] = 0;
      color_type_ = PNG_COLOR_TYPE_PALETTE;
      kind_ = TRowKind::PaletteAlpha;
      depth_ = 8;
      return;
    }
    TRGB colors[256];
    quantizer_ = std::make_unique<TPxQuantizer>(*work_, colors, 256);
    depth_ = bits;
    if (quantizer_->Grayscale()) {
      color_type_ = PNG_COLOR_TYPE_GRAY;
      kind_ = depth_ == 16 ? TRowKind::Gray16 : TRowKind::Gray8;
    } else {
      // A 16-bit palette is impossible: the library refuses the header and the save fails.
      color_type_ = PNG_COLOR_TYPE_PALETTE;
      kind_ = TRowKind::Palette;
      for (int i = 0; i < 256; ++i) palette_.push_back(png_color{colors[i].r, colors[i].g, colors[i].b});
    }
  }

  void PrepareBackground() {
    const TRGB bg = params_.fPNG_Background;
    background_ = png_color_16{};
    if (color_type_ == PNG_COLOR_TYPE_PALETTE) {
      // With transparency entry 0 holds the background itself.
      background_.index = kind_ == TRowKind::PaletteAlpha ? 0 : Byte(quantizer_->GetRGBIndex(bg));
    } else if (color_type_ & PNG_COLOR_MASK_COLOR) {
      background_.red = bg.r;
      background_.green = bg.g;
      background_.blue = bg.b;
    } else {
      const Byte level = PxGrayOf(bg.r, bg.g, bg.b);
      // Level 200 becomes 1 at depth 1 and 200 * 257 = 51400 at depth 16; the factor 257 maps 255
      // to 65535 exactly.
      background_.gray = depth_ == 1 ? (level >= 128) : depth_ == 16 ? png_uint_16(level * 257) : level;
    }
  }

  void PrepareText() {
    const Integer n = std::min(params_.fPNG_TextKeys.Count(), params_.fPNG_TextValues.Count());
    for (Integer i = 0; i < n; ++i) {
      std::string key = PngKeyword(params_.fPNG_TextKeys[i]);
      if (key.empty()) continue;
      text_strings_.push_back(std::move(key));
      text_strings_.push_back(Utf8ToLatin1(params_.fPNG_TextValues[i]));
    }
    // A second loop, because text_ keeps raw pointers into the strings: growing text_strings_
    // could move them. Keys sit at even positions, each followed by its text.
    for (size_t i = 0; i < text_strings_.size(); i += 2) {
      png_text t{};
      t.compression = PNG_TEXT_COMPRESSION_NONE;
      t.key = text_strings_[i].data();
      t.text = text_strings_[i + 1].data();
      t.text_length = text_strings_[i + 1].size();
      text_.push_back(t);
    }
  }

  bool WriteHeader() {
    // Each step sets its own target, since jumping into a function that has already returned is
    // undefined.
    if (setjmp(png_jmpbuf(png_))) return false;
    png_set_write_fn(png_, &io_, PngWriteData, PngFlush);
    png_set_IHDR(png_, info_, png_uint_32(work_->Width()), png_uint_32(work_->Height()), depth_, color_type_,
                 params_.fPNG_Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette_.empty()) png_set_PLTE(png_, info_, palette_.data(), int(palette_.size()));
    if (kind_ == TRowKind::PaletteAlpha) png_set_tRNS(png_, info_, transparent_, 1, nullptr);
    png_set_pHYs(png_, info_, PixelsPerMetre(params_.DpiX()), PixelsPerMetre(params_.DpiY()), PNG_RESOLUTION_METER);
    png_set_filter(png_, PNG_FILTER_TYPE_BASE, FilterMask(params_.fPNG_Filter));
    png_set_bKGD(png_, info_, &background_);
    png_set_compression_level(png_, std::clamp<Integer>(params_.fPNG_Compression, 0, 9));
    if (!text_.empty()) png_set_text(png_, info_, text_.data(), int(text_.size()));
    png_write_info(png_, info_);
    // Set after the header because these affect the rows: lines hold blue first, and 16-bit
    // samples are stored low byte first, while PNG wants red and the high byte first. The palette
    // was already given in red, green, blue order.
    png_set_bgr(png_);
    if (depth_ == 16) png_set_swap(png_);
    // Yields 7 passes for Adam7 and 1 otherwise; it must precede the first row.
    passes_ = png_set_interlace_handling(png_);
    return true;
  }

  bool WriteRows() {
    if (setjmp(png_jmpbuf(png_))) return false;
    const int h = work_->Height();
    // Every pass is fed all rows and the library picks the pixels it needs, so 100 interlaced rows
    // count as 700 steps, and step 350 reports about 50 percent.
    progress_.per1 = 100.0 / (double(h) * passes_);
    progress_.val = 0;
    for (int pass = 0; pass < passes_; ++pass) {
      for (int y = 0; y < h; ++y) {
        png_write_row(png_, BuildRow(y));
        ++progress_.val;
        if (progress_.fOnProgress) progress_.Report(Integer(Trunc(progress_.per1 * progress_.val)));
        if (progress_.Aborted()) return true;
      }
    }
    return true;
  }

  bool WriteEnd() {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_write_end(png_, info_);
    return true;
  }

  // The result points either into the working image or into row_, which the next call overwrites.
  // The library copies a row before transforming it, so the image itself stays unchanged.
  const Byte* BuildRow(int y) {
    const Byte* line = work_->GetScanLine(y);
    const int w = work_->Width();
    Byte* row = row_.data();
    switch (kind_) {
      case TRowKind::Rgb:
      case TRowKind::Gray1:
        return line;
      case TRowKind::RgbAlpha: {
        const Byte* alpha = mask_->GetScanLine(y);
        for (int x = 0; x < w; ++x, line += 3, row += 4) {
          row[0] = line[0];
          row[1] = line[1];
          row[2] = line[2];
          row[3] = alpha[x];
        }
        return row_.data();
      }
      case TRowKind::PaletteAlpha: {
        const Byte* alpha = mask_->GetScanLine(y);
        quantizer_->MapRow(line, row, w);
        // Colours moved up by one to make room for entry 0: a fully opaque pixel of colour 41 is
        // written as 42. Partial alpha is lost, as even 254 selects the transparent entry.
        for (int x = 0; x < w; ++x) row[x] = alpha[x] == 255 ? Byte(row[x] + 1) : 0;
        return row;
      }
      case TRowKind::Palette:
      case TRowKind::Gray8:
        MapToIndexes(line, row, w);
        return row;
      case TRowKind::Gray16:
        MapToGray16(line, reinterpret_cast<Word*>(row), w);
        return row;
    }
    return line;
  }

  // Palette indexes, or gray levels (the quantiser's gray ramp of 256 entries is the level).
  void MapToIndexes(const Byte* line, Byte* row, int w) const {
    switch (work_->PixelFormat()) {
      case px8p:
      case px8g:
        std::memcpy(row, line, size_t(w));
        break;
      case px16g:
        // Keeps the high byte only, so 0xABCD becomes level 0xAB.
        for (int x = 0; x < w; ++x) row[x] = Byte(reinterpret_cast<const Word*>(line)[x] >> 8);
        break;
      default:
        quantizer_->MapRow(line, row, w);
        break;
    }
  }

  void MapToGray16(const Byte* line, Word* row, int w) {
    if (work_->PixelFormat() == px16g) {
      std::memcpy(row, line, size_t(w) * 2);
      return;
    }
    // Other formats go through 8-bit levels first; multiplying by 257 repeats the byte, so 0x12
    // becomes 0x1212.
    MapToIndexes(line, levels_.data(), w);
    for (int x = 0; x < w; ++x) row[x] = Word(levels_[size_t(x)] * 257);
  }

  TPxBitmap& bitmap_;
  TIOParamsVals& params_;
  TProgressRec& progress_;
  const TPxMask* mask_;
  TPngWriteIo io_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;

  std::unique_ptr<TPxBitmap> copy_;
  // Does not own its target: either the caller's bitmap or copy_.
  TPxBitmap* work_ = &bitmap_;
  std::unique_ptr<TPxQuantizer> quantizer_;
  bool alpha_ = false;
  int color_type_ = PNG_COLOR_TYPE_RGB;
  int depth_ = 8;
  int passes_ = 1;
  TRowKind kind_ = TRowKind::Rgb;
  std::vector<png_color> palette_;
  png_byte transparent_[1] = {0};
  png_color_16 background_{};
  std::vector<std::string> text_strings_;
  std::vector<png_text> text_;
  std::vector<Byte> row_;
  std::vector<Byte> levels_;
};

}  // namespace

void EncodePng(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
               const TPxMask* AlphaMask) {
  // The library would take an empty picture for an error of its own and raise.
  if (RefuseEmptyImage(Bitmap, Progress, "PNG")) return;
  // Unlike DecodePng, this lets exceptions reach the caller; the writer's destructor releases the
  // library's structures on the way out.
  TPngWriter writer(Stream, Bitmap, IOParams, Progress, AlphaMask);
  writer.Run();
}
