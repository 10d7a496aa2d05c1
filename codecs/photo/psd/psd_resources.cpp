/*
 * Reads the image resource blocks into the parameters and builds the section from them again.
 * ReadPsdResources walks the blocks and hands the data of each to Handle, which stores it in the
 * parameters or notes it in the result for the decoding that follows; ids it does not know are
 * ignored. BuildPsdResources collects the blocks in memory through PutBlock, so the total size is
 * known before the section is written. Thumbnails pass through the JPEG codec in both directions.
 */
#include "codecs/photo/psd/psd_resources.h"

#include <cstring>

#include "codecs/common/signature_probe.h"
#include "codecs/photo/jpeg/jpeg.h"
#include "codecs/photo/psd/psd_format.h"
#include "codecs/photo/xmp/xmp_extension.h"
#include "platform/pximage/pixel_convert.h"

namespace {

void ReadThumbnail(const std::vector<Byte>& data, TIOParamsVals& params) {
  // Drops a thumbnail left from before, so that a failed decode leaves none.
  params.fEXIF_Bitmap.reset();
  if (data.size() <= size_t(kPsdThumbnailHeaderSize)) return;
  TPxMemStream jpeg(data.data() + kPsdThumbnailHeaderSize, Int64(data.size()) - kPsdThumbnailHeaderSize);
  // Separate parameters and a separate abort flag: the size of the JPEG, or a failure in it, must
  // not reach the parameters or the progress of the image being loaded.
  TIOParamsVals own;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  auto thumbnail = std::make_unique<TPxBitmap>();
  TJpegDecodeOptions options;
  options.ReadMetadata = false;
  DecodeJpeg(jpeg, *thumbnail, own, progress, options);
  // A damaged thumbnail is dropped: the image itself may be whole.
  if (!aborting.load() && !thumbnail->IsEmpty()) params.fEXIF_Bitmap = std::move(thumbnail);
}

void Handle(Word id, const std::vector<Byte>& data, TIOParamsVals& params, TPsdResourcesRead& read) {
  switch (id) {
    case psdResolution:
      if (data.size() > 15) {
        // Resolutions are 16.16 fixed point, horizontal at byte 0 and vertical at byte 8. The
        // shift drops the fraction: 0x00488000 (72.5) gives 72.
        params.SetDpiX(Integer(PeekBE32(data.data()) >> 16));
        params.SetDpiY(Integer(PeekBE32(data.data() + 8) >> 16));
      }
      break;
    case psdIPTC: params.IPTC_Info().LoadFromStandardBuffer(data.data(), Integer(data.size())); break;
    case psdThumbnail: ReadThumbnail(data, params); break;
    case psdICCProfile:
      params.InputICCProfile().LoadFromBuffer(data.data(), Integer(data.size()));
      // DecodePhotoshop passes this on to the display conversion.
      read.icc_read = true;
      break;
    case psdTransparencyIndex:
      if (data.size() >= 2) read.transparency_index = PeekBE16(data.data());
      break;
    case psdXMP: params.SetXMP_Info(std::string(data.begin(), data.end())); break;
  }
}


// One block: signature, id, the empty name, size, data and its pad byte.
void PutBlock(std::vector<Byte>& out, Word id, const Byte* data, size_t size) {
  if (out.size() % 2) out.push_back(0);
  out.insert(out.end(), {'8', 'B', 'I', 'M'});
  AppendBE16(out, id);
  AppendBE16(out, 0);
  // The size leaves out the pad byte: 5 bytes of data are announced as 5 but take 6.
  AppendBE32(out, Cardinal(size));
  out.insert(out.end(), data, data + size);
  if (size % 2) out.push_back(0);
}

bool UsesIndex(const TPxBitmap& bitmap, Byte index) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const Byte* row = bitmap.GetScanLine(y);
    if (std::memchr(row, index, size_t(bitmap.Width()))) return true;
  }
  return false;
}

}  // namespace

TPsdResourcesRead ReadPsdResources(TStreamReader& reader, Int64 section_end, TIOParamsVals& params,
                                   TPxBitmap* bitmap) {
  TPsdResourcesRead read;
  std::vector<Byte> data;
  while (reader.Ok() && reader.Position() < section_end) {
    // Blocks start at even file positions; this passes the pad byte that follows data of odd size.
    if (reader.Position() % 2 && !reader.Skip(1)) break;
    Byte head[6];
    if (section_end - reader.Position() < 6 || !reader.Bytes(head, 6) || std::memcmp(head, "8BIM", 4) != 0) break;
    const Word id = PeekBE16(head + 4);
    Byte name_length = 0;
    // Once the length byte is read, an empty name leaves 1 byte to skip, a name of 3 leaves 3 and
    // a name of 4 leaves 5.
    reader.U8(name_length);
    // The name with its length byte takes an even number of bytes.
    reader.Skip(name_length + ((name_length + 1) % 2));
    Cardinal size = 0;
    reader.U32BE(size);
    // Checked before the data is read, so a damaged size cannot ask for more than the section
    // holds.
    if (!reader.Ok() || Int64(size) > section_end - reader.Position()) break;
    // An empty block says nothing, but the blocks after it still count.
    if (size == 0) continue;
    if (!reader.Block(data, size)) break;
    Handle(id, data, params, read);
  }
  // However the walk ended, the next section starts here.
  reader.Seek(section_end);
  // The parameters keep the thumbnail as well.
  if (bitmap && params.GetThumbnail() && params.fEXIF_Bitmap) {
    bitmap->Assign(*params.fEXIF_Bitmap);
    read.thumbnail_delivered = true;
  }
  return read;
}

std::vector<Byte> BuildPsdThumbnail(const TPxBitmap& thumbnail) {
  TPxBitmap rgb;
  const TPxBitmap* source = &thumbnail;
  if (thumbnail.PixelFormat() != px24RGB) {
    if (!PxConvertBitmap(thumbnail, rgb, px24RGB)) return {};
    source = &rgb;
  }
  TMemoryStream jpeg;
  TIOParamsVals defaults;
  TAbortFlag aborting{false};
  TProgressRec progress;
  progress.Aborting = &aborting;
  // The encoder may throw or raise the abort flag. Both give an empty result, and
  // BuildPsdResources then leaves the block out.
  try {
    EncodeJpeg(jpeg, const_cast<TPxBitmap&>(*source), defaults, progress);
  } catch (const Exception&) {
    return {};
  }
  if (aborting.load()) return {};
  const Cardinal w = Cardinal(source->Width()), h = Cardinal(source->Height());
  std::vector<Byte> out;
  // Six 32-bit and two 16-bit fields make up the 28 bytes that ReadThumbnail skips. A thumbnail of
  // 160 x 120 gives 480 for w * 3 and 57600 for w * h * 3.
  AppendBE32(out, 1);
  AppendBE32(out, w);
  AppendBE32(out, h);
  AppendBE32(out, w * 3);
  AppendBE32(out, w * h * 3);
  AppendBE32(out, Cardinal(jpeg.Size()));
  AppendBE16(out, 24);
  AppendBE16(out, 1);
  out.insert(out.end(), jpeg.Memory(), jpeg.Memory() + jpeg.Size());
  return out;
}

std::vector<Byte> BuildPsdResources(TIOParamsVals& params, const TPxBitmap& merged) {
  std::vector<Byte> out;
  Byte resolution[16];
  // The same 16.16 form that Handle reads: 300 dpi becomes 0x012C0000.
  PokeBE32(resolution, Cardinal(params.DpiX()) << 16);
  PokeBE16(resolution + 4, 1);
  PokeBE16(resolution + 6, 1);
  PokeBE32(resolution + 8, Cardinal(params.DpiY()) << 16);
  PokeBE16(resolution + 12, 1);
  PokeBE16(resolution + 14, 1);
  PutBlock(out, psdResolution, resolution, sizeof resolution);
  if (merged.PixelFormat() == px8p && !UsesIndex(merged, 255)) {
    const Byte index[2] = {0, 255};
    PutBlock(out, psdTransparencyIndex, index, 2);
  }
  if (params.IPTC_Info().Count() > 0) {
    const std::vector<Byte> iptc = params.IPTC_Info().SaveToStandardBuffer(false);
    if (!iptc.empty()) PutBlock(out, psdIPTC, iptc.data(), iptc.size());
  }
  if (params.fInputICCProfile && params.fInputICCProfile->RawLength() > 0)
    PutBlock(out, psdICCProfile, params.fInputICCProfile->Raw(), size_t(params.fInputICCProfile->RawLength()));
  if (params.fEXIF_Bitmap && !params.fEXIF_Bitmap->IsEmpty()) {
    const std::vector<Byte> thumbnail = BuildPsdThumbnail(*params.fEXIF_Bitmap);
    if (!thumbnail.empty()) PutBlock(out, psdThumbnail, thumbnail.data(), thumbnail.size());
  }
  // One packet: a JPEG's extended XMP goes into it.
  const std::string xmp = XmpPacketWithExtension(params);
  if (!xmp.empty()) PutBlock(out, psdXMP, reinterpret_cast<const Byte*>(xmp.data()), xmp.size());
  if (out.size() % 2) out.push_back(0);
  return out;
}
