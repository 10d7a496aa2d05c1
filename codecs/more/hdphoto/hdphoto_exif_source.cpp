/*
 * Adds a resolution to the main directory of an EXIF block that states none. Each value is built
 * in little-endian bytes, turned to the block's own byte order and stored in the block, and the
 * extended directory is then written and made the block's first.
 */
#include "codecs/more/hdphoto/hdphoto_exif_source.h"

#include <optional>

#include "codecs/photo/exif/exif_directory.h"
#include "codecs/photo/tiff/tiff_rational.h"
#include "codecs/photo/tiff/tiff_tags.h"
#include "imagebase/metadata/tiff_byte_order.h"
#include "imagebase/metadata/tiff_directory.h"

namespace {

constexpr Word kPerInch = 2;

TExifValue Rational(const TExifBlockBytes& block, Integer value) {
  const TTiffRational r = DoubleToTiffRational(value);
  TExifValue v{ttRational, 1, std::vector<Byte>(8)};
  tiff_bytes::Put32(v.Bytes.data(), Cardinal(r.Numerator), true);
  tiff_bytes::Put32(v.Bytes.data() + 4, Cardinal(r.Denominator), true);
  return block.FromLittleEndian(v);
}

}  // namespace

void StateHdpResolution(std::vector<Byte>& Block, Integer DpiX, Integer DpiY) {
  TExifBlockBytes block;
  if (Block.empty() || !block.Open(Block)) return;
  std::optional<TExifDirectory> main = block.ReadDirectory(block.FirstDirectory());
  // One of the three tags is enough to stop here, so a stated value is never paired with a unit or
  // a second axis from elsewhere.
  if (!main || main->Find(tagXResolution) || main->Find(tagYResolution) || main->Find(tagResolutionUnit)) return;
  main->Entries.push_back(block.Store(tagXResolution, Rational(block, DpiX)));
  main->Entries.push_back(block.Store(tagYResolution, Rational(block, DpiY)));
  main->Entries.push_back(block.Store(tagResolutionUnit, block.FromLittleEndian({ttShort, 1, {kPerInch, 0}})));
  // Passing on Next keeps the directory that followed the main one linked.
  block.SetFirstDirectory(block.WriteDirectory(*main, main->Next));
  // Block changes only here; each early return leaves it as it was.
  Block = block.Release();
}
