/*
 * Settles how a bitmap is stored as a TIFF page, reconciling the requested parameters with the
 * pixel format in hand. The steps share the image, the parameters and the options, and their order
 * matters. The layout step picks the photometric kind and may build a quantizer, the compression
 * step may override that kind, the matching step converts the image to suit both, and alpha and
 * predictor are decided from the result. The parameters are rewritten along the way, so afterwards
 * they hold the settled values rather than the request.
 */
#include "codecs/photo/tiff/tiff_writer_normalise.h"

#include <algorithm>

#include "platform/pximage/bilevel.h"
#include "platform/pximage/global_settings.h"
#include "platform/pximage/pixel_convert.h"

namespace {

// Never returns null: after a failed conversion the result is a bitmap on which FreeImage was
// called, so callers can hand it straight to Replace.
std::unique_ptr<TPxBitmap> ConvertedCopy(const TPxBitmap& source, TPxPixelFormat pf) {
  auto copy = std::make_unique<TPxBitmap>();
  if (!PxConvertBitmap(source, *copy, pf)) copy->FreeImage();
  return copy;
}

Integer Luma(const TRGB& c) { return Integer(PxGrayOf(c.r, c.g, c.b)); }

// A one-bit copy for bilevel output. The darker of two colours becomes the clear bits,
// which read as black; an image of more colours is converted by gray level.
std::unique_ptr<TPxBitmap> BilevelCopy(const TPxBitmap& source) {
  auto copy = std::make_unique<TPxBitmap>();
  TPxTwoColors colors;
  if (PxTwoColorCopy(source, *copy, colors)) {
    // With two colours only their order counts: lumas 255 and 0 for color0 and color1 cause an
    // inversion, 0 and 255 do not. Otherwise color0 alone is held against mid-gray, so a plain
    // page of luma 200 is inverted and one of luma 50 is left.
    if (colors.count == 2 ? Luma(colors.color0) > Luma(colors.color1) : Luma(colors.color0) >= 128)
      PxInvert1Bit(*copy);
    return copy;
  }
  return ConvertedCopy(source, px1g);
}

// Stops at the first row holding a value other than 255; a bitmap without rows counts as opaque.
bool AllOpaque(const TPxBitmap& alpha) {
  for (int y = 0; y < alpha.Height(); ++y) {
    const Byte* row = alpha.GetScanLine(y);
    if (!std::all_of(row, row + alpha.Width(), [](Byte v) { return v == 255; })) return false;
  }
  return true;
}

bool IsCcitt(Word compression) { return compression >= 2 && compression <= 4; }

bool PackableDepth(Integer bits) { return (bits >= 1 && bits <= 8) || bits == 16; }

// Photometric interpretation, samples and bits as decided from the bitmap.
void NormaliseLayout(TTiffWriterImage& I, TIOParamsVals& P, TTIFFWriterOptions& O) {
  TIOTIFFPhotometInterpret& photo = P.fTIFF_PhotometInterpret;
  Integer& bits = P.fBitsPerSample;
  Integer& spp = P.fSamplesPerPixel;
  TIOTIFFCompression& comp = P.fTIFF_Compression;

  // These two rules come before the bilevel test so that it sees their result: a 24-bit image
  // asked for as one sample of one bit becomes bilevel whatever photometric was requested.
  if (I.W->PixelFormat() == px1g && photo == ioTIFF_RGB && spp == 1 && bits == 1) photo = ioTIFF_BLACKISZERO;
  if (I.W->PixelFormat() == px24RGB && spp == 1 && bits == 1) photo = ioTIFF_BLACKISZERO;

  const bool bilevel = bits == 1 && spp == 1 && (photo == ioTIFF_WHITEISZERO || photo == ioTIFF_BLACKISZERO);
  if (!bilevel && I.W->PixelFormat() == px1g) I.Replace(ConvertedCopy(*I.W, px24RGB));
  else if (bilevel && I.W->PixelFormat() != px1g) I.Replace(BilevelCopy(*I.W));

  // One sample at a depth the rows cannot be packed in is written at 8 bits.
  if (spp == 1 && !PackableDepth(bits)) bits = 8;
  // The colours found, not the requested photometric, decide between gray and palette here. The
  // shift is capped at 8 bits: 4 bits allow 16 colours, while 8 and 16 bits both allow 256.
  if (spp == 1 && PackableDepth(bits) && (bits > 1 || photo == ioTIFF_RGBPALETTE)) {
    O.QuantizerColors = std::min(1 << std::min<Integer>(bits, 8), 256);
    O.Quantizer = std::make_unique<TPxQuantizer>(*I.W, nullptr, O.QuantizerColors);
    if (O.Quantizer->Grayscale()) {
      photo = ioTIFF_BLACKISZERO;
    } else {
      photo = ioTIFF_RGBPALETTE;
      // Palette indices need no more than 8 bits, as there are at most 256 colours. JPEG and fax
      // requests fall back to uncompressed here.
      if (bits == 16) bits = 8;
      if (comp != ioTIFF_LZW && comp != ioTIFF_PACKBITS && comp != ioTIFF_ZIP) comp = ioTIFF_UNCOMPRESSED;
    }
  }

  // Read only now, because the bilevel step above may have replaced the image.
  const TPxPixelFormat pf = I.W->PixelFormat();
  if (photo == ioTIFF_RGBPALETTE && spp > 1) photo = ioTIFF_RGB;
  if (pf == px48RGB) spp = 3, bits = 16, photo = ioTIFF_RGB;
  if (bits > 8 && spp > 1) spp = 3, bits = 8, photo = ioTIFF_RGB;
  if ((photo == ioTIFF_WHITEISZERO || photo == ioTIFF_BLACKISZERO) && bits == 8 && spp == 3) photo = ioTIFF_RGB;
  if (photo == ioTIFF_RGB && spp == 1 && bits == 1) photo = ioTIFF_BLACKISZERO;
  if (photo == ioTIFF_YCBCR && comp != ioTIFF_JPEG) photo = ioTIFF_RGB;
  if (photo == ioTIFF_RGB && spp > 3) spp = 3;
  // Repeats the earlier assignment on purpose: the rule for more than 8 bits with several samples
  // has meanwhile cut a 48-bit image from 16 bits to 8.
  if (pf == px48RGB) spp = 3, bits = 16, photo = ioTIFF_RGB;
  if (pf == pxCMYK) spp = 4, bits = 8, photo = ioTIFF_CMYK;

  switch (photo) {
    case ioTIFF_WHITEISZERO: case ioTIFF_BLACKISZERO: O.PhotometricKind = tkGray; break;
    case ioTIFF_RGBPALETTE: O.PhotometricKind = tkPalette; break;
    case ioTIFF_CMYK: O.PhotometricKind = tkCMYK, spp = 4; break;
    case ioTIFF_CIELAB: O.PhotometricKind = tkCIELab; break;
    // YCbCr, which survives to this point only with JPEG, starts out as RGB; the JPEG colour space
    // then sets the final kind.
    default: O.PhotometricKind = tkRGB; break;
  }
}

void ChooseCompression(TTiffWriterImage& I, TIOParamsVals& P, TTIFFWriterOptions& O) {
  // Kept so that a fax request on an image that is not one-bit can be undone below, after the
  // switch has set the kind to bilevel.
  const Integer kind = O.PhotometricKind;
  switch (P.fTIFF_Compression) {
    case ioTIFF_CCITT1D: O.Compression = 2, O.PhotometricKind = tkBilevel; break;
    case ioTIFF_G3FAX1D: O.Compression = 3, O.PhotometricKind = tkBilevel; break;
    case ioTIFF_G3FAX2D: O.Compression = 3, O.T4TwoDimensional = true, O.PhotometricKind = tkBilevel; break;
    case ioTIFF_G4FAX: O.Compression = 4, O.PhotometricKind = tkBilevel; break;
    case ioTIFF_LZW:
      // The predictor is only proposed here; DecideAlphaAndPredictor withdraws it for rows that do
      // not qualify. With neither an own nor a default LZW function, the page is written
      // uncompressed.
      O.Compression = 5, O.Predictor = 2;
      O.LZWCompFunc = P.fTIFF_LZWCompFunc ? P.fTIFF_LZWCompFunc : PxGlobalSettings().DefTIFF_LZWCOMPFUNC;
      if (!O.LZWCompFunc) O.Compression = 1, O.Predictor = 1;
      break;
    case ioTIFF_OLDJPEG: case ioTIFF_JPEG:
      O.Compression = P.fTIFF_Compression == ioTIFF_OLDJPEG ? 6 : 7;
      O.JpegQuality = P.fTIFF_JPEGQuality;
      O.JpegColorSpace = P.fTIFF_JPEGColorSpace;
      // Readers of old-style JPEG pages take colour data for YCbCr whatever the tags say.
      if (O.Compression == 6 && O.JpegColorSpace != ioJPEG_GRAYLEV) O.JpegColorSpace = ioJPEG_YCbCr;
      switch (O.JpegColorSpace) {
        case ioJPEG_GRAYLEV: O.PhotometricKind = tkGray; break;
        case ioJPEG_YCbCr: O.PhotometricKind = tkYCbCr; break;
        case ioJPEG_CMYK: O.PhotometricKind = tkCMYK; break;
        default: O.PhotometricKind = tkRGB, O.JpegColorSpace = ioJPEG_RGB; break;
      }
      break;
    case ioTIFF_PACKBITS: O.Compression = 32773; break;
    case ioTIFF_ZIP: case ioTIFF_DEFLATE: O.Compression = 32946; break;
    default: O.Compression = 1; break;
  }
  O.FillOrder = P.fTIFF_FillOrder == 2 ? 2 : 1;
  // Fax coding needs a one-bit image; anything else is written uncompressed as it is.
  if (IsCcitt(O.Compression) && I.W->PixelFormat() != px1g) {
    O.Compression = 1;
    O.T4TwoDimensional = false;
    O.PhotometricKind = kind;
  }
}

// Every pixel format the rows are built from must carry the page's layout; where it does
// not, the rows come from a 24-bit copy (the tags would otherwise describe other data).
void MatchImageToLayout(TTiffWriterImage& I, TIOParamsVals& P, TTIFFWriterOptions& O) {
  const TPxPixelFormat pf = I.W->PixelFormat();
  const Integer kind = O.PhotometricKind;
  const Integer bits = P.fBitsPerSample;
  bool fits;
  if (O.Compression == 6 || O.Compression == 7) {
    fits = pf == px24RGB;
  } else {
    switch (kind) {
      // ChooseCompression leaves this kind only on one-bit images, so there is nothing to convert.
      case tkBilevel: fits = true; break;
      case tkGray:
        fits = pf == px1g || pf == px24RGB || (pf == px8g && bits == 8) || (pf == px16g && bits == 16);
        break;
      case tkPalette:
        // An unset palette size counts as the full 256. A palette of 200 colours does not fit a
        // 4-bit page, whose limit is 16, and goes through the 24-bit copy.
        fits = pf == px24RGB || (pf == px8p && O.Quantizer &&
                                 (I.W->PaletteUsed() > 0 ? I.W->PaletteUsed() : 256) <= O.QuantizerColors);
        break;
      case tkCMYK: fits = pf == pxCMYK || pf == px24RGB; break;
      case tkRGB: fits = pf == px24RGB || pf == px48RGB; break;
      default: fits = pf == px24RGB; break;
    }
  }
  if (!fits) I.Replace(ConvertedCopy(*I.W, px24RGB));
  // Covers pages for which the layout step built no quantizer, such as a three-sample RGB page
  // turned gray by its JPEG colour space.
  if ((kind == tkGray || kind == tkPalette) && I.W->PixelFormat() == px24RGB && !O.Quantizer) {
    O.QuantizerColors = std::min(1 << std::min<Integer>(bits, 8), 256);
    O.Quantizer = std::make_unique<TPxQuantizer>(*I.W, nullptr, O.QuantizerColors);
  }
  if (O.Compression == 6 || O.Compression == 7) P.fBitsPerSample = 8;
  // A one-bit image states 1 bit whatever depth the parameters carry.
  O.BitsPerSample = I.W->PixelFormat() == px1g ? 1 : P.fBitsPerSample;
}

// Must run after any conversion, since it judges the final image. The opacity scan comes last in
// its condition, so pixels are read only when alpha could be stored. Even a fully opaque alpha
// channel, though not written, turns the predictor off.
void DecideAlphaAndPredictor(TTiffWriterImage& I, TTIFFWriterOptions& O) {
  const TPxBitmap* alpha = I.W->AlphaChannelIfAny();
  // Only RGB rows carry an alpha sample.
  O.HasAlpha = alpha && O.PhotometricKind == tkRGB && I.W->PixelFormat() == px24RGB &&
               (O.Compression == 1 || O.Compression == 5 || O.Compression == 32773) && !AllOpaque(*alpha);
  // Differencing is applied to 8-bit RGB rows only.
  if (!(O.BitsPerSample == 8 && O.PhotometricKind == tkRGB && I.W->PixelFormat() == px24RGB && !alpha))
    O.Predictor = 1;
}

}  // namespace

// Counts the alpha sample for kinds in the default branch, so HasAlpha must be decided before the
// call.
Integer TiffKindSamples(const TTIFFWriterOptions& Options) {
  switch (Options.PhotometricKind) {
    case tkBilevel: case tkGray: case tkPalette: case 4: return 1;
    case tkCMYK: return 4;
    default: return Options.HasAlpha ? 4 : 3;
  }
}

void NormaliseTiffPage(TPxBitmap& Bitmap, TIOParamsVals& IOParams, TTIFFWriterOptions& Options,
                       TTiffWriterImage& Image) {
  Options.Params = &IOParams;
  Image.W = &Bitmap;
  // Formats without a TIFF row layout of their own are written from a 24-bit copy.
  const TPxPixelFormat pf = Bitmap.PixelFormat();
  // Done first, so the later steps choose layout and colours from the pixels that will be written.
  if (pf == px32f || pf == pxCIELab || pf == px32RGB) Image.Replace(ConvertedCopy(Bitmap, px24RGB));

  NormaliseLayout(Image, IOParams, Options);
  ChooseCompression(Image, IOParams, Options);
  MatchImageToLayout(Image, IOParams, Options);
  DecideAlphaAndPredictor(Image, Options);
  // Replaces the requested count with the one the rows will have: a gray JPEG asked for with 3
  // samples ends with 1, and RGB with alpha ends with 4.
  IOParams.fSamplesPerPixel = Options.PhotometricKind == tkBilevel ? 1 : TiffKindSamples(Options);

  // Fax coders take 1 for black, the container stores 1 for white.
  if (Options.PhotometricKind == tkBilevel) PxInvert1Bit(Image.Own());
}
