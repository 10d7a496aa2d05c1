// Reads one frame of a GIF and counts them all. The walk always runs to the trailer, so the
// frame count covers the whole file whichever frame was wanted.
#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/photo/gif/gif.h"
#include "codecs/photo/gif/gif_blocks.h"
#include "codecs/common/buffered_read_source.h"
#include "codecs/common/decode_budget.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"
#include "platform/core/exception.h"

namespace {

// A code of 12 bits names at most 4,096 pixels, and the strings defined between two clear
// codes hold at most 4,096 x 4,097 / 2 pixels together; a frame that claims more pixels
// than its data can name is refused before its buffer is allocated. That bound alone
// judges a frame: a few hundred bytes of long runs describe a row of 65,535 pixels.
constexpr TDecodeBudget kIndexesBudget{.expansion = 2731, .overhead = 4096LL * 4097 / 2, .floor = 0};

class TGifFrameReader {
 public:
  TGifFrameReader(TStream& stream, TPxBitmap& bitmap, Integer& frame_counter, TIOParamsVals& params,
                  TProgressRec& progress, bool preview, std::unique_ptr<TPxMask>& mask,
                  bool ignore_transparency)
      : in_(stream), bitmap_(bitmap), frames_(frame_counter), params_(params), progress_(progress),
        preview_(preview), mask_(mask), ignore_transparency_(ignore_transparency),
        wanted_(params.fImageIndex) {}

  void Run() {
    progress_.Report(0);
    if (!ReadScreen()) {
      progress_.Fail("GIF: the file does not start with a GIF header");
      return;
    }
    if (in_.Remaining() == 0) progress_.Fail("GIF: the file ends after its header");
    while (!progress_.Aborted()) {
      const Byte block = ReadGifBlockByte(in_);
      if (block == kGifTrailer) break;
      if (block == kGifExtension) {
        ReadExtension();
      } else if (block == kGifImage) {
        if (!ReadImage()) break;
        ++frames_;
      }
      // Any other byte is noise between blocks.
    }
    // A file without the frame asked for holds nothing to show.
    if (progress_.Aborted() || wanted_met_) return;
    if (frames_ == 0) progress_.Fail("GIF: the file holds no image");
    else progress_.Fail(Format("GIF: the file holds %d frame(s); there is no frame of index %d", int(frames_), int(wanted_)));
  }

 private:
  bool ReadScreen() {
    TGifHeader header;
    if (!ReadGifHeader(in_, header)) return false;
    params_.fGIF_Version.assign(reinterpret_cast<const char*>(header.bytes.data()), 6);
    params_.fGIF_WinWidth = header.ScreenWidth();
    params_.fGIF_WinHeight = header.ScreenHeight();
    params_.fGIF_Ratio = header.AspectRatio();
    const TPxGlobalSettings& global = PxGlobalSettings();
    params_.SetDpiX(global.DefaultDPIX);
    params_.SetDpiY(global.DefaultDPIY);
    params_.fSamplesPerPixel = 1;
    if (header.HasGlobalTable()) {
      has_global_ = true;
      global_bits_ = (header.Packed() & 7) + 1;
      ReadGifColorTable(in_, header.GlobalTableEntries(), global_);
      if (header.BackgroundIndex() < global_.size()) params_.fGIF_Background = global_[header.BackgroundIndex()];
    }
    return true;
  }

  void ReadExtension() {
    Byte label = 0;
    if (!in_.U8(label)) return;
    if (label == kGifGraphicControl && frames_ == wanted_) {
      ReadGraphicControl();
    } else if (label == kGifComment) {
      ReadComment();
    } else {
      SkipGifSubBlocks(in_);
    }
  }

  // The block holds packed flags, the delay and the transparent index; longer blocks and
  // further sub-blocks are skipped by their real lengths.
  void ReadGraphicControl() {
    Byte length = 0;
    if (!in_.U8(length) || length == 0) return;
    Byte data[4] = {};
    const Int64 take = std::min<Int64>(length, 4);
    in_.Bytes(data, take);
    if (length > take) in_.Skip(std::min<Int64>(length - take, in_.Remaining()));
    gce_packed_ = data[0];
    gce_delay_ = Word(data[1] | data[2] << 8);
    gce_transparent_ = data[3];
    SkipGifSubBlocks(in_);
  }

  // Each sub-block is one comment, cut at its first zero byte.
  void ReadComment() {
    for (;;) {
      Byte length = 0;
      if (!in_.U8(length) || length == 0) return;
      char text[255];
      const Int64 got = std::min<Int64>(length, in_.Remaining());
      in_.Bytes(text, got);
      const size_t n = std::find(text, text + got, '\0') - text;
      if (n > 0) params_.fGIF_Comments.Add(Latin1ToUtf8(std::string_view(text, n)));
      if (got != length) return;
    }
  }

  // False ends the walk.
  bool ReadImage() {
    TGifDescriptor d;
    if (!in_.Bytes(d.bytes.data(), kGifDescriptorSize)) return false;
    std::vector<TRGB> local;
    if (d.HasLocalTable()) ReadGifColorTable(in_, d.LocalTableEntries(), local);
    if (frames_ != wanted_) {
      SkipImageData();
      return true;
    }
    wanted_met_ = true;
    return ReadWantedImage(d, local);
  }

  void SkipImageData() {
    in_.Skip(std::min<Int64>(1, in_.Remaining()));
    SkipGifSubBlocks(in_);
  }

  bool ReadWantedImage(const TGifDescriptor& d, std::vector<TRGB>& local) {
    progress_.Report(30);
    if (progress_.Aborted()) return false;
    ChooseTable(d, local);
    const int entries = int(table_->size());
    params_.fGIF_TranspColor = gce_transparent_ < entries ? (*table_)[gce_transparent_] : TRGB{};
    params_.fGIF_XPos = d.Left();
    params_.fGIF_YPos = d.Top();
    params_.fWidth = params_.fOriginalWidth = d.Width();
    params_.fHeight = params_.fOriginalHeight = d.Height();
    params_.fGIF_DelayTime = gce_delay_;
    params_.fGIF_FlagTranspColor = (gce_packed_ & 1) != 0;
    params_.fGIF_Action = TPxGIFAction((gce_packed_ >> 2) & 7);
    params_.fGIF_Interlaced = d.Interlaced();

    // A native palette frame is decoded straight into the container; the other forms
    // need the indexes apart while they are turned into pixels.
    const bool direct = !preview_ && params_.IsNativePixelFormat && !IsBlackWhite();
    std::vector<Byte> indexes;
    if (preview_) {
      SkipImageData();
    } else if (!DecodeIndexes(d, direct, indexes)) {
      return false;
    }

    params_.FreeColorMap();
    params_.fBitsPerSample = table_bits_;
    params_.fColorMap.assign(table_->begin(), table_->end());
    if (preview_) return true;

    if (direct) {
      StorePaletteFrame(d);
    } else if (!StoreFrame(d, indexes)) {
      progress_.Fail(NoMemoryReason("GIF", d.Width(), d.Height()));
      return false;
    }
    return true;
  }

  // A frame without any colour table is shown as gray levels.
  void ChooseTable(const TGifDescriptor& d, std::vector<TRGB>& local) {
    if (d.HasLocalTable()) {
      table_ = &local;
      table_bits_ = (d.bytes[8] & 7) + 1;
    } else if (has_global_) {
      table_ = &global_;
      table_bits_ = global_bits_;
    } else {
      gray_.resize(256);
      for (int i = 0; i < 256; ++i) gray_[size_t(i)] = TRGB{Byte(i), Byte(i), Byte(i)};
      table_ = &gray_;
      table_bits_ = 8;
    }
  }

  bool IsBlackWhite() const {
    return table_->size() == 2 && (*table_)[0] == TRGB{0, 0, 0} && (*table_)[1] == TRGB{255, 255, 255};
  }

  // Into the container (px8p, rows still packed without padding) when direct, else into
  // indexes.
  bool DecodeIndexes(const TGifDescriptor& d, bool direct, std::vector<Byte>& indexes) {
    const Int64 pixels = Int64(d.Width()) * d.Height();
    Byte code_size = 0;
    const Int64 start = in_.Position();
    const bool has_code_size = in_.U8(code_size);
    const Int64 data = has_code_size ? CountGifDataBytes(in_) : 0;
    in_.Seek(start);
    if (pixels == 0) {
      progress_.Fail("GIF: the frame is empty (width or height 0)");
      return false;
    }
    if (!FitsDecodeBudget(pixels, data, kIndexesBudget)) {
      progress_.Fail(ExceedsFileReason("GIF", d.Width(), d.Height()));
      return false;
    }
    Byte* target = nullptr;
    if (direct) {
      if (!bitmap_.Allocate(d.Width(), d.Height(), px8p)) {
        progress_.Fail(NoMemoryReason("GIF", d.Width(), d.Height()));
        return false;
      }
      target = bitmap_.Bits();
      std::memset(target, 0, size_t(pixels));
    } else {
      try {
        indexes.assign(size_t(pixels), 0);
      } catch (const std::bad_alloc&) {
        return false;  // ends the walk; the frame is simply not delivered
      }
      target = indexes.data();
    }
    const TGIFLZWDecompFunc decode = GifDecoderOf(params_);
    if (!decode) {
      progress_.Fail("GIF: no LZW decoder is installed");
      return false;
    }
    decode(in_.Stream(), d.Height(), d.Width(), d.Interlaced(), target);
    if (in_.Position() == start) {
      progress_.Fail("GIF: the frame's image data cannot be decoded");
      return false;
    }
    progress_.Report(70);
    return !progress_.Aborted();
  }

  // Indexes beyond the table show its first entry.
  void IndexesWithinTable(Byte index_of[256]) const {
    const int entries = int(table_->size());
    for (int i = 0; i < 256; ++i) index_of[i] = Byte(i < entries ? i : 0);
  }

  void SetBitmapPalette() {
    const int entries = int(table_->size());
    for (int i = 0; i < entries; ++i) bitmap_.SetPalette(i, (*table_)[size_t(i)]);
    bitmap_.SetPaletteUsed(1 << table_bits_);
  }

  // The container holds the indexes packed row after row: each row moves to its padded
  // place, last row first so that no row is overwritten before it has moved.
  void StorePaletteFrame(const TGifDescriptor& d) {
    const int w = d.Width(), h = d.Height();
    Byte* bits = bitmap_.Bits();
    const size_t stride = size_t(bitmap_.RowLen());
    if (stride != size_t(w))
      for (int y = h - 1; y > 0; --y) std::memmove(bits + size_t(y) * stride, bits + size_t(y) * size_t(w), size_t(w));
    StoreMask(w, h, [&](int y) { return static_cast<const Byte*>(bitmap_.GetScanLine(y)); });
    if (table_->size() < 256) {
      Byte index_of[256];
      IndexesWithinTable(index_of);
      for (int y = 0; y < h; ++y) {
        Byte* row = bitmap_.GetScanLine(y);
        for (int x = 0; x < w; ++x) row[x] = index_of[row[x]];
      }
    }
    SetBitmapPalette();
  }

  // One-bit frames (a black and white table) and colour frames.
  bool StoreFrame(const TGifDescriptor& d, const std::vector<Byte>& indexes) {
    const int w = d.Width(), h = d.Height();
    const TPxPixelFormat pf = IsBlackWhite() ? px1g : px24RGB;
    if (!bitmap_.Allocate(w, h, pf)) return false;
    const auto index_row = [&](int y) { return indexes.data() + size_t(y) * size_t(w); };

    Byte index_of[256];
    IndexesWithinTable(index_of);
    TRGB color_of[256];
    for (int i = 0; i < 256; ++i) color_of[i] = (*table_)[size_t(index_of[i])];
    for (int y = 0; y < h; ++y) {
      const Byte* src = index_row(y);
      Byte* dst = bitmap_.GetScanLine(y);
      if (pf == px1g) {
        std::memset(dst, 0, size_t(w + 7) / 8);
        for (int x = 0; x < w; ++x)
          if (index_of[src[x]]) dst[x >> 3] |= Byte(0x80 >> (x & 7));
      } else {
        for (int x = 0; x < w; ++x, dst += 3) std::memcpy(dst, &color_of[src[x]], 3);
      }
    }
    StoreMask(w, h, index_row);
    return true;
  }

  // The mask from the frame's raw indexes, row by row as index_row gives them.
  template <class IndexRow>
  void StoreMask(int w, int h, IndexRow index_row) {
    if (ignore_transparency_ || !params_.fGIF_FlagTranspColor) {
      mask_.reset();
      return;
    }
    if (!mask_) mask_ = std::make_unique<TPxMask>();
    if (!mask_->AllocateBits(w, h, 255)) {
      mask_.reset();
      return;
    }
    const Byte transparent = gce_transparent_;
    for (int y = 0; y < h; ++y) {
      const Byte* src = index_row(y);
      Byte* row = mask_->GetScanLine(y);
      for (int x = 0; x < w; ++x)
        if (src[x] == transparent) row[x] = 0;
    }
    if (mask_->Full()) mask_.reset();
  }

  TStreamReader in_;
  TPxBitmap& bitmap_;
  Integer& frames_;
  TIOParamsVals& params_;
  TProgressRec& progress_;
  bool preview_;
  std::unique_ptr<TPxMask>& mask_;
  bool ignore_transparency_;
  Integer wanted_;
  bool wanted_met_ = false;

  Byte gce_packed_ = 0;
  Word gce_delay_ = 0;
  Byte gce_transparent_ = 0;
  bool has_global_ = false;
  int global_bits_ = 0;
  std::vector<TRGB> global_;
  std::vector<TRGB> gray_;
  const std::vector<TRGB>* table_ = nullptr;
  int table_bits_ = 0;
};

}  // namespace

void DecodeGif(TStream& Stream, TPxBitmap& Bitmap, Integer& FrameCounter, TIOParamsVals& IOParams,
               TProgressRec& Progress, Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask,
               Boolean IgnoreTransparency) {
  FrameCounter = 0;
  if (Progress.Aborted()) return;
  try {
    TBufferedReadSource source(Stream);
    TGifFrameReader reader(source.Stream(), Bitmap, FrameCounter, IOParams, Progress, Preview,
                           AlphaMask, IgnoreTransparency);
    reader.Run();
  } catch (const Exception& e) {
    // A failing stream or a lack of memory is a failed read, never an exception.
    Progress.Fail(std::string("GIF: ") + e.what());
  } catch (const std::bad_alloc&) {
    Progress.Fail("GIF: out of memory");
  }
  IOParams.SetImageCount(FrameCounter);
  if (!Progress.Aborted()) Progress.Report(100);
}
