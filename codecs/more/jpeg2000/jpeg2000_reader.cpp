#include <algorithm>
#include <limits>
#include <vector>

#include "codecs/common/decode_budget.h"
#include "codecs/more/jpeg2000/jpeg2000.h"
#include "codecs/more/jpeg2000/jpeg2000_size.h"
#include "codecs/more/jpeg2000/jpeg2000_stream.h"
#include "codecs/more/jpeg2000/jpeg2000_ycc.h"
#include "imagebase/params/progress.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

// A compressed stream of n bytes may claim many times its size in samples (a flat picture
// codes to almost nothing), but not without bound.
constexpr Int64 kSampleExpansion = 4096;

enum class TJ2kColors { Gray, Rgb, Ycc };

// Which components make the picture: gray, or three colours, and an opacity where the
// image has one.
struct TJ2kLayout {
  TJ2kColors colors = TJ2kColors::Gray;
  int comp[3] = {0, 0, 0};
  int alpha = -1;
};

bool ChooseLayout(const opj_image_t& img, TJ2kLayout& out) {
  const int n = int(img.numcomps);
  if (n < 1) return false;
  // A component the file marks as opacity; else the last of two or four.
  for (int i = 0; i < n; ++i)
    if (img.comps[i].alpha) out.alpha = i;
  const int colours = n - (out.alpha >= 0 ? 1 : 0);
  const bool gray_space = img.color_space == OPJ_CLRSPC_GRAY;
  const bool colour_space = img.color_space == OPJ_CLRSPC_SRGB || img.color_space == OPJ_CLRSPC_SYCC ||
                            img.color_space == OPJ_CLRSPC_EYCC;
  if (gray_space || (!colour_space && colours < 3)) {
    out.colors = TJ2kColors::Gray;
    if (out.alpha < 0 && n == 2) out.alpha = 1;
  } else {
    // A colour space whose three colours are not there cannot be shown.
    if (colours < 3) return false;
    // A bare code stream says nothing of its colours; chroma sampled more coarsely than the
    // first component only makes sense as luma and chroma.
    const bool coarse_chroma = img.numcomps >= 3 && img.comps[0].dx == 1 && img.comps[0].dy == 1 &&
                               (img.comps[1].dx > 1 || img.comps[1].dy > 1);
    const bool ycc = img.color_space == OPJ_CLRSPC_SYCC || img.color_space == OPJ_CLRSPC_EYCC ||
                     (!colour_space && coarse_chroma);
    out.colors = ycc ? TJ2kColors::Ycc : TJ2kColors::Rgb;
    if (out.alpha < 0 && n == 4) out.alpha = 3;
  }
  int next = 0;
  for (int c = 0; c < (out.colors == TJ2kColors::Gray ? 1 : 3); ++c) {
    while (next == out.alpha) ++next;
    out.comp[c] = next++;
  }
  return true;
}

// The samples of one component at each pixel of the picture: their index in the
// component's rows and columns (a component sampled every second pixel repeats its samples).
struct TComponentMap {
  const OPJ_INT32* data = nullptr;
  std::vector<int> col, row;
  int shift = 0;       // to 8 bits: right when positive, left when negative
  OPJ_INT32 bias = 0;  // signed samples are moved into the unsigned range first
};

TComponentMap MapComponent(const opj_image_t& img, const opj_image_comp_t& c, int width, int height) {
  TComponentMap m;
  m.data = c.data;
  m.col.resize(size_t(width));
  m.row.resize(size_t(height));
  auto index = [](OPJ_UINT32 origin, int v, OPJ_UINT32 step, OPJ_UINT32 comp_origin, OPJ_UINT32 size) {
    const Int64 i = (Int64(origin) + v) / std::max<OPJ_UINT32>(step, 1) - Int64(comp_origin);
    return i < 0 || i >= Int64(size) ? 0 : int(i);
  };
  for (int x = 0; x < width; ++x) m.col[size_t(x)] = index(img.x0, x, c.dx, c.x0, c.w);
  for (int y = 0; y < height; ++y) m.row[size_t(y)] = index(img.y0, y, c.dy, c.y0, c.h) * int(c.w);
  m.shift = int(c.prec) - 8;
  m.bias = c.sgnd ? OPJ_INT32(1) << (c.prec - 1) : 0;
  return m;
}

// One row of a component as 8-bit values: its 8 most significant bits.
void Row8(const TComponentMap& m, int y, int width, Byte* out) {
  const OPJ_INT32* src = m.data + m.row[size_t(y)];
  for (int x = 0; x < width; ++x) {
    const OPJ_INT32 v = src[m.col[size_t(x)]] + m.bias;
    out[x] = Byte(std::clamp<OPJ_INT32>(m.shift >= 0 ? v >> m.shift : v << -m.shift, 0, 255));
  }
}

// One row of a grey component as 16-bit samples of its own precision (wider ones by their 16
// most significant bits), signed ones in two's complement.
void Row16(const TComponentMap& m, const opj_image_comp_t& c, int y, int width, Word* out) {
  const OPJ_INT32* src = m.data + m.row[size_t(y)];
  const int shift = std::max(int(c.prec) - 16, 0);
  const OPJ_INT32 lo = c.sgnd ? -32768 : 0, hi = c.sgnd ? 32767 : 65535;
  for (int x = 0; x < width; ++x) out[x] = Word(std::clamp<OPJ_INT32>(src[m.col[size_t(x)]] >> shift, lo, hi));
}

void SetParams(const opj_image_t& img, const TJ2kLayout& layout, TIOParamsVals& p) {
  const int width = int(img.x1 - img.x0), height = int(img.y1 - img.y0);
  p.fWidth = width;
  p.fHeight = height;
  p.fOriginalWidth = width;
  p.fOriginalHeight = height;
  p.fBitsPerSample = int(img.comps[layout.comp[0]].prec);
  p.fSamplesPerPixel = layout.colors == TJ2kColors::Gray ? 1 : 3;
  p.SetImageCount(1);
  p.SetDpiX(PxGlobalSettings().DefaultDPIX);
  p.SetDpiY(PxGlobalSettings().DefaultDPIY);
  p.FreeColorMap();
}

// Sample memory the library will hold once it decodes every component; a header whose
// sizes overflow the count claims more than any budget holds.
Int64 DecodedBytes(const opj_image_t& img) {
  Int64 total = 0;
  for (OPJ_UINT32 i = 0; i < img.numcomps; ++i) {
    const opj_image_comp_t& c = img.comps[i];
    const Int64 w = (Int64(img.x1) - img.x0 + c.dx - 1) / std::max<OPJ_UINT32>(c.dx, 1);
    const Int64 h = (Int64(img.y1) - img.y0 + c.dy - 1) / std::max<OPJ_UINT32>(c.dy, 1);
    Int64 bytes = 0;
    if (__builtin_mul_overflow(w, h, &bytes) || __builtin_mul_overflow(bytes, Int64(sizeof(OPJ_INT32)), &bytes) ||
        __builtin_add_overflow(total, bytes, &total))
      return std::numeric_limits<Int64>::max();
  }
  return total;
}

void Fail(TProgressRec& progress, const std::string& why) { progress.Fail("JPEG 2000: " + why); }

// OpenJPEG's own first error where it gave one, else what the step was.
std::string LibraryReason(const TOpjMessages& messages, const char* step) {
  return messages.FirstError().empty() ? std::string(step) : messages.FirstError();
}

}  // namespace

void DecodeJpeg2000(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                    Boolean Preview, std::unique_ptr<TPxMask>& AlphaMask) {
  AlphaMask.reset();
  const bool jp2 = IsJp2Stream(Stream);
  if (!jp2 && !IsJ2kStream(Stream)) return Fail(Progress, "the file is neither a JP2 file nor a code stream");
  std::string reason;
  if (!J2kSizeIsPlausible(Stream, reason)) return Fail(Progress, reason);
  const Int64 data_bytes = Stream.Size() - Stream.Position();
  TOpjCodec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  TOpjStream in = OpenOpjReadStream(Stream);
  if (!codec || !in) return Fail(Progress, "the decoder cannot be set up");
  TOpjMessages messages;
  messages.Attach(codec.get());
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* raw = nullptr;
  if (!opj_setup_decoder(codec.get(), &parameters) || !opj_read_header(in.get(), codec.get(), &raw))
    return Fail(Progress, LibraryReason(messages, "the header cannot be read"));
  TOpjImage image(raw);
  TJ2kLayout layout;
  if (image->x1 <= image->x0 || image->y1 <= image->y0) return Fail(Progress, "the image is empty");
  if (!ChooseLayout(*image, layout)) return Fail(Progress, "the image's components make no known picture");
  SetParams(*image, layout, IOParams);
  if (Preview) return;

  const int width = IOParams.fWidth, height = IOParams.fHeight;
  const bool bits = IOParams.fBitsPerSample == 1 && layout.colors == TJ2kColors::Gray;
  // Asked for native pixels, grey of more than 8 bits keeps its samples (a medical window
  // needs all of them).
  const bool wide = IOParams.IsNativePixelFormat && IOParams.fBitsPerSample > 8 && layout.colors == TJ2kColors::Gray;
  const TPxPixelFormat pf = bits ? px1g : wide ? px16g : px24RGB;
  if (!FitsDecodeBudget(DecodedBytes(*image), data_bytes, kSampleExpansion) ||
      !FitsDecodeBudget(PixelFormatRowLen(pf, width) * height, data_bytes, kSampleExpansion))
    return Progress.Fail(ExceedsFileReason("JPEG 2000", width, height));
  opj_codec_set_threads(codec.get(), OpjThreadCount());
  if (!opj_decode(codec.get(), in.get(), image.get()) || !opj_end_decompress(codec.get(), in.get()))
    return Fail(Progress, LibraryReason(messages, "the image data cannot be decoded"));
  // The container's colour description is applied while decoding: the layout is chosen
  // again from what the image turned out to be.
  TJ2kLayout decoded;
  if (!ChooseLayout(*image, decoded) || decoded.colors != layout.colors)
    return Fail(Progress, "the decoded components differ from those the header described");
  layout = decoded;
  for (OPJ_UINT32 i = 0; i < image->numcomps; ++i)
    if (!image->comps[i].data || image->comps[i].prec < 1 || image->comps[i].prec > 31 ||
        image->comps[i].w == 0 || image->comps[i].h == 0)
      return Fail(Progress, Format("component %u was not decoded into usable samples", unsigned(i)));
  if (!Bitmap.Allocate(width, height, pf)) return Progress.Fail(NoMemoryReason("JPEG 2000", width, height));

  const int colours = layout.colors == TJ2kColors::Gray ? 1 : 3;
  std::vector<TComponentMap> maps;
  for (int c = 0; c < colours; ++c) maps.push_back(MapComponent(*image, image->comps[layout.comp[c]], width, height));
  TComponentMap alpha;
  if (layout.alpha >= 0) {
    alpha = MapComponent(*image, image->comps[layout.alpha], width, height);
    AlphaMask = std::make_unique<TPxMask>();
    if (!AlphaMask->AllocateBits(width, height)) return Progress.Fail(NoMemoryReason("JPEG 2000", width, height));
  }
  const TJ2kYccTables& ycc = J2kYccTables();
  std::vector<Byte> planes(size_t(width) * 3);
  Byte* p0 = planes.data();
  Byte* p1 = p0 + width;
  Byte* p2 = p1 + width;
  const Double step = 100.0 / height;
  for (int y = 0; y < height; ++y) {
    Byte* row = Bitmap.GetScanLine(y);
    if (wide) {
      Row16(maps[0], image->comps[layout.comp[0]], y, width, reinterpret_cast<Word*>(row));
    } else {
      Row8(maps[0], y, width, p0);
      if (bits) {
        // One-bit samples: any value but 0 is white.
        std::fill(row, row + Bitmap.RowLen(), Byte(0));
        for (int x = 0; x < width; ++x)
          if (p0[x]) row[x >> 3] |= Byte(0x80 >> (x & 7));
      } else if (colours == 1) {
        for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = p0[x];
      } else {
        Row8(maps[1], y, width, p1);
        Row8(maps[2], y, width, p2);
        if (layout.colors == TJ2kColors::Rgb) {
          for (int x = 0; x < width; ++x) row[3 * x] = p2[x], row[3 * x + 1] = p1[x], row[3 * x + 2] = p0[x];
        } else {
          for (int x = 0; x < width; ++x) ycc.ToBgr(p0[x], p1[x], p2[x], row + 3 * x);
        }
      }
    }
    if (AlphaMask) Row8(alpha, y, width, AlphaMask->GetScanLine(y));
    Progress.Report(Integer(y * step));
    if (Progress.Aborted()) return;
  }
  if (AlphaMask && AlphaMask->Full()) AlphaMask.reset();
}
