/*
 * Copies the bitmap into one plane of 32-bit samples per component, scaled to the requested
 * precision, then has OpenJPEG compress the planes into the stream. The parameters are settled
 * first, since precision, grey and alpha decide how many planes there are. Nothing is written
 * until all rows are copied, so an abort during the copy leaves the stream untouched.
 */
#include <algorithm>
#include <vector>

#include "codecs/common/empty_image.h"
#include "codecs/more/jpeg2000/jpeg2000.h"
#include "codecs/more/jpeg2000/jpeg2000_options.h"
#include "codecs/more/jpeg2000/jpeg2000_stream.h"
#include "platform/pximage/global_settings.h"

namespace {

// Resolutions the library makes: six, fewer for pictures too small to halve that often.
int Resolutions(int width, int height) {
  // For a shorter side of 20 the shifts give 10, 5, 2, 1 and then 0, so n ends at 5.
  int n = 1;
  while (n < 6 && (std::min(width, height) >> n) >= 1) ++n;
  return n;
}

// An alpha channel whose every value is 255 adds nothing to the file.
bool Opaque(const TPxBitmap& alpha) {
  for (int y = 0; y < alpha.Height(); ++y) {
    const Byte* a = alpha.GetScanLine(y);
    if (std::any_of(a, a + alpha.Width(), [](Byte v) { return v != 255; })) return false;
  }
  return true;
}

}  // namespace

void EncodeJpeg2000(TStream& Stream, TPxBitmap& Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress,
                    Integer Format) {
  if (RefuseEmptyImage(Bitmap, Progress, "JPEG 2000")) return;
  const TPxPixelFormat pf = Bitmap.PixelFormat();
  const int width = Bitmap.Width(), height = Bitmap.Height();
  if ((pf != px24RGB && pf != px1g) || width <= 0 || height <= 0) return Progress.Abort();
  // One-bit pixels have a single component of one bit whatever was asked for; the caller's
  // parameters are changed to say so.
  if (pf == px1g) {
    IOParams.fBitsPerSample = 1;
    IOParams.fJ2000_ColorSpace = ioJ2000_GRAYLEV;
  }
  const int prec = std::clamp(IOParams.fBitsPerSample, 1, 16);
  // The largest sample value: 255 for 8 bits, 65535 for 16.
  const OPJ_INT32 max = (OPJ_INT32(1) << prec) - 1;
  const bool gray = IOParams.fJ2000_ColorSpace == ioJ2000_GRAYLEV;
  const TPxBitmap* alpha_channel = Bitmap.AlphaChannelIfAny();
  // Grey output drops the alpha channel, opaque or not.
  const bool alpha = !gray && alpha_channel && !Opaque(*alpha_channel);
  const int comps = gray ? 1 : alpha ? 4 : 3;

  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  if (!ApplyJpeg2000Options(Jpeg2000Options(IOParams), parameters)) return Progress.Abort();
  parameters.numresolution = Resolutions(width, height);
  // The colour transform works on the first three components together, so it must be off when
  // there is just one.
  parameters.tcp_mct = gray ? 0 : 1;

  std::vector<opj_image_cmptparm_t> cmpt(static_cast<size_t>(comps));
  for (opj_image_cmptparm_t& c : cmpt) {
    c = opj_image_cmptparm_t{};
    c.dx = c.dy = 1;
    c.w = OPJ_UINT32(width);
    c.h = OPJ_UINT32(height);
    c.prec = OPJ_UINT32(prec);
    c.sgnd = 0;
  }
  TOpjImage image(opj_image_create(OPJ_UINT32(comps), cmpt.data(), gray ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return Progress.Abort();
  // opj_image_create sets the size of the components but not the extent of the image, which the
  // encoder takes from x1 and y1.
  image->x1 = OPJ_UINT32(width);
  image->y1 = OPJ_UINT32(height);
  // The mark lets a JP2 name this component as opacity; in a bare code stream the decoder here
  // takes the last of four.
  if (alpha) image->comps[3].alpha = 1;

  const TPxGlobalSettings& settings = PxGlobalSettings();
  const Double step = 100.0 / height;
  for (int y = 0; y < height; ++y) {
    const Byte* row = Bitmap.GetScanLine(y);
    const size_t at = size_t(y) * size_t(width);
    if (pf == px1g) {
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      for (int x = 0; x < width; ++x) image->comps[0].data[at + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    } else if (gray) {
      for (int x = 0; x < width; ++x) {
        // The coefficients are percentages, hence the division by 100.
        const int level = (settings.RedToGrayCoef * row[3 * x + 2] + settings.GreenToGrayCoef * row[3 * x + 1] +
                           settings.BlueToGrayCoef * row[3 * x]) / 100;
        image->comps[0].data[at + x] = OPJ_INT32(Double(level) / 255 * max);
      }
    } else {
      for (int c = 0; c < 3; ++c) {
        OPJ_INT32* out = image->comps[c].data + at;
        // Pixels are stored blue, green, red, so 2 - c takes red for component 0. At 16 bits the
        // factor is 65535 / 255 = 257 and a byte of 128 becomes 32896; fractions are cut off.
        for (int x = 0; x < width; ++x) out[x] = OPJ_INT32(Double(max) / 255 * row[3 * x + 2 - c]);
      }
      if (alpha) {
        const Byte* a = alpha_channel->GetScanLine(y);
        OPJ_INT32* out = image->comps[3].data + at;
        for (int x = 0; x < width; ++x) out[x] = OPJ_INT32(Double(max) / 255 * a[x]);
      }
    }
    Progress.Report(Integer(y * step));
    if (Progress.Aborted()) return;
  }

  TOpjCodec codec(opj_create_compress(Format == 0 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  bool write_failed = false;
  TOpjStream out = OpenOpjWriteStream(Stream, &write_failed);
  if (!codec || !out) return Progress.Abort();
  TOpjMessages messages;
  messages.Attach(codec.get());
  opj_codec_set_threads(codec.get(), OpjThreadCount());
  // A failed encode or a short write must not pass for a written image.
  const bool ok = opj_setup_encoder(codec.get(), &parameters, image.get()) &&
                  opj_start_compress(codec.get(), image.get(), out.get()) &&
                  opj_encode(codec.get(), out.get()) && opj_end_compress(codec.get(), out.get());
  if (!ok || write_failed) Progress.Abort();
}
