/*
 * Writes one TIFF page, either as a new file or linked into the page chain of an existing one. The
 * bitmap is first converted to a storable form, then the stream receives the pixel data and long
 * tag values, then the directory, and last the header or chain pointer that makes the directory
 * reachable. One tag list gathers entries through all these stages. Errors travel through the
 * shared progress record, which is checked after the pixels, after the directory and at the end.
 * Without a bitmap the same path writes a page of tags alone.
 */
#include "codecs/photo/tiff/tiff.h"

#include <algorithm>

#include "codecs/common/empty_image.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "codecs/photo/tiff/tiff_insert_point.h"
#include "codecs/photo/tiff/tiff_tag_list.h"
#include "codecs/photo/tiff/tiff_writer_exif.h"
#include "codecs/photo/tiff/tiff_writer_metadata.h"
#include "codecs/photo/tiff/tiff_writer_normalise.h"
#include "codecs/photo/tiff/tiff_writer_strips.h"
#include "codecs/photo/xmp/xmp_extension.h"

namespace {

bool IsCcitt(Word compression) { return compression >= 2 && compression <= 4; }

Word PhotometricTag(const TPxBitmap& w, Integer kind) {
  // The pixel format is tested before the kind, so a 1-bit bitmap is tagged 0 (zero is white) or 1
  // (zero is black) even if the kind would give another value below.
  if (w.PixelFormat() == px1g) return kind == tkBilevel ? 0 : 1;
  switch (kind) {
    case tkGray: return 1;
    case tkPalette: return 3;
    case tkCMYK: return 5;
    case tkYCbCr: return 6;
    case tkCIELab: return 8;
    default: return 2;
  }
}

// The tag needs one element per stored sample. A 24-bit bitmap can stand for a grey or palette
// page, which stores a single sample of the chosen depth; its other kinds get as many 8s as
// TiffKindSamples reports.
std::vector<Word> BitsPerSampleTag(const TPxBitmap& w, const TTIFFWriterOptions& o) {
  switch (w.PixelFormat()) {
    case px1g: return {1};
    case pxCMYK: return {8, 8, 8, 8};
    case px48RGB: return {16, 16, 16};
    case px24RGB:
      if (o.PhotometricKind == tkGray || o.PhotometricKind == tkPalette) return {Word(o.BitsPerSample)};
      return std::vector<Word>(size_t(TiffKindSamples(o)), 8);
    default: return {Word(o.BitsPerSample)};
  }
}

// The tags that tell how the pixels are stored, before the data.
void AddImageTags(TTiffTagList& l, const TPxBitmap& w, const TTIFFWriterOptions& o, const TIOParamsVals& p) {
  l.AddTiffTagLong(256, Cardinal(w.Width()));
  l.AddTiffTagLong(257, Cardinal(w.Height()));
  l.AddTiffTagShorts(258, BitsPerSampleTag(w, o));
  l.AddTiffTagShort(259, o.Compression);
  l.AddTiffTagShort(262, PhotometricTag(w, o.PhotometricKind));
  l.AddTiffTagString(269, p.TIFF_DocumentName());
  if (IsCcitt(o.Compression)) {
    l.AddTiffTagShort(266, Word(o.FillOrder));
    l.AddTiffTagShort(284, 1);
    l.AddTiffTagShort(327, 0);
  }
}

// The tag holds all reds, then all greens, then all blues: with 256 colours, entry 5 sits at 5,
// 261 and 517. The Quantizer must be set for palette pages. If its palette is shorter than
// QuantizerColors, the remaining entries stay black.
void AddColorMap(TTiffTagList& l, const TTIFFWriterOptions& o) {
  const Integer n = o.QuantizerColors;
  const std::vector<TRGB>& palette = o.Quantizer->Palette();
  std::vector<Word> map(size_t(n) * 3, 0);
  for (Integer i = 0; i < n && i < Integer(palette.size()); ++i) {
    // Multiplying by 257 spreads a byte over the full 16 bits: 255 becomes 65535 and 128 becomes
    // 32896. The high byte is the original value, so ReadColorMap gets it back.
    map[size_t(i)] = Word(palette[size_t(i)].r * 257);
    map[size_t(n + i)] = Word(palette[size_t(i)].g * 257);
    map[size_t(2 * n + i)] = Word(palette[size_t(i)].b * 257);
  }
  l.AddTiffTagShorts(320, map);
}

// The tags after the data.
void AddPageTags(TTiffTagList& l, const TTIFFWriterOptions& o, const TIOParamsVals& p) {
  l.AddTiffTagShort(277, Word(p.SamplesPerPixel()));
  if (o.HasAlpha) l.AddTiffTagShort(338, 2);
  if (o.Predictor == 2) l.AddTiffTagShort(317, 2);
  l.AddTiffTagString(285, p.TIFF_PageName());
  if (p.TIFF_XPos() != 0) l.AddTiffTagRational(286, p.TIFF_XPos());
  if (p.TIFF_YPos() != 0) l.AddTiffTagRational(287, p.TIFF_YPos());
  // Each fax option tag belongs to its own compression; readers reject the other one.
  if (o.Compression == 3) l.AddTiffTagLong(292, o.T4TwoDimensional ? 1 : 0);
  // The T6 options go out as 0 on every Group 4 page.
  if (o.Compression == 4) l.AddTiffTagLong(293, 0);
  l.AddTiffTagLong(254, Cardinal(p.TIFF_NewSubfileType()));
  // Either number being set writes both, with an unset one as 0: page -1 of 5 is stored as 0, 5.
  if (p.TIFF_PageNumber() > -1 || p.TIFF_PageCount() > -1)
    l.AddTiffTagShorts(297, {Word(std::max(p.TIFF_PageNumber(), 0)), Word(std::max(p.TIFF_PageCount(), 0))});
  AddTiffTagIptc(l, p);
  // A picture's page holds one packet: a JPEG's extended XMP goes into it.
  AddTiffTagXmp(l, XmpPacketWithExtension(p));
  AddTiffTagImagingAnnot(l, p);
  AddTiffTagICC(l, p);
  if (o.PhotometricKind == tkPalette) AddColorMap(l, o);
}

// Leaves the stream just after the four patched bytes, so the caller has to seek back to the end
// itself.
void WritePointer(TStream& stream, TProgressRec& progress, Int64 at, Cardinal value) {
  Byte b[4];
  tiff_bytes::Put32(b, value, true);
  stream.Seek(at, soBeginning);
  SafeStreamWrite(stream, progress, b, 4);
}

// A page inserted into an existing file is appended before the chain is pointed at it: a
// failure up to then cuts the appended bytes off, so the file is left as it was.
Integer AbandonInsert(TStream& Stream, Boolean InsertMode, Int64 appended_from) {
  if (InsertMode) Stream.SetSize(appended_from);
  return 0;
}

}  // namespace

Integer EncodeTiff(TStream& Stream, Boolean InsertMode, TPxBitmap* Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress) {
  return EncodeTiff(Stream, InsertMode, Bitmap, IOParams, Progress, TTiffEncodeOptions{});
}

// Returns 0 on failure, 1 for a new file, or the new page total after an insertion.
Integer EncodeTiff(TStream& Stream, Boolean InsertMode, TPxBitmap* Bitmap, TIOParamsVals& IOParams,
                   TProgressRec& Progress, const TTiffEncodeOptions& Options) {
  TTIFFWriterOptions options;
  TTiffWriterImage image;
  if (Bitmap) {
    // An empty image is refused before the stream is touched, so nothing has to be undone on this
    // return or the next.
    if (RefuseEmptyImage(*Bitmap, Progress, "TIFF")) return 0;
    NormaliseTiffPage(*Bitmap, IOParams, options, image);
    if (image.W->IsEmpty()) {  // no memory for a converted copy
      Progress.Abort();
      return 0;
    }
  }

  Integer result = 1;
  TTiffInsertPoint insert;
  Int64 header = 0;
  Int64 appended_from = 0;
  if (InsertMode) {
    if (!FindTiffInsertPoint(Stream, IOParams.TIFF_ImageIndex(), insert)) {
      Progress.Abort();
      return 0;
    }
    // Inserting into a file of 3 pages returns 4.
    result = insert.Pages + 1;
    // This end position is both where the new page starts and the length AbandonInsert cuts back
    // to.
    appended_from = Stream.Seek(0, soEnd);
  } else {
    header = Stream.Position();
    // The header needs the directory's position, which is known only once everything else is
    // written. Eight zero bytes hold its place until then.
    const Byte reserved[8] = {};
    SafeStreamWrite(Stream, Progress, reserved, 8);
  }

  TTiffTagList list(Stream, Progress);
  // The EXIF writer takes over when the parameters carry EXIF data; the other branch supplies the
  // description and resolution itself, with unit 2 (inches) to match the DPI values.
  if (IOParams.EXIF_HasEXIFData()) {
    WriteTiffExifTags(list, IOParams, Bitmap && !InsertMode);
  } else {
    list.AddTiffTagString(270, IOParams.TIFF_ImageDescription());
    list.AddTiffTagRational(282, IOParams.DpiX());
    list.AddTiffTagRational(283, IOParams.DpiY());
    list.AddTiffTagShort(296, 2);
  }

  if (Bitmap) {
    TPxBitmap& w = *image.W;
    AddImageTags(list, w, options, IOParams);
    // The bitmap's access mode is switched to reading while its pixels are written. The local
    // object's destructor puts the old mode back at the end of this block, also if writing throws.
    const TSet<TPxDataAccess> access = w.Access();
    w.SetAccess({pxdRead});
    struct RestoreAccess {
      TPxBitmap& w;
      TSet<TPxDataAccess> access;
      ~RestoreAccess() { w.SetAccess(access); }
    } restore{w, access};
    if (options.Compression == 6) WriteTiffOldJpeg(list, image, options, Progress);
    else WriteTiffStrips(list, image, options, Progress);
  }
  // A cancelled or failed pixel write stops here, before a directory describes incomplete data.
  if (Progress.Aborted()) return AbandonInsert(Stream, InsertMode, appended_from);

  if (Bitmap) {
    AddPageTags(list, options, IOParams);
  } else if (Options.TagPageCarriesXmpAndAnnotations) {
    // The parameters' record keeps the JPEG's segments beside it: the packet stays as read.
    AddTiffTagXmp(list, IOParams.XMP_Info());
    AddTiffTagImagingAnnot(list, IOParams);
  }
  // An insertion works as in a linked list: the new directory takes over the old target as its
  // next page, and later the old pointer is aimed at the new directory. A new file has one page,
  // so 0 ends its chain.
  const Cardinal directory = list.WriteDirectory(InsertMode ? insert.OldTarget : 0);
  if (Progress.Aborted()) return AbandonInsert(Stream, InsertMode, appended_from);
  // Remembered because patching the pointer or header moves the stream back; the final seek leaves
  // it after the page.
  const Int64 end = Stream.Position();
  if (InsertMode) {
    WritePointer(Stream, Progress, insert.Pointer, directory);
  } else {
    // Little-endian mark, the number 42 and the first directory's offset fill exactly the eight
    // bytes reserved at the start.
    Byte head[8] = {'I', 'I'};
    tiff_bytes::Put16(head + 2, 42, true);
    tiff_bytes::Put32(head + 4, directory, true);
    Stream.Seek(header, soBeginning);
    SafeStreamWrite(Stream, Progress, head, 8);
  }
  Stream.Seek(end, soBeginning);
  return Progress.Aborted() ? 0 : result;
}
