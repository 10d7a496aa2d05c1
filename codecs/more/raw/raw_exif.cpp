// The EXIF data of a RAW file, which the built-in reader and the plug-in road read alike.
#include <cmath>

#include "codecs/more/raw/raw.h"
#include "codecs/photo/exif/exif_block.h"

Int64 ReadRawFileExif(TStream& Stream, TIOParamsVals& IOParams, bool& HasResolution) {
  HasResolution = false;
  Stream.Seek(0, soBeginning);
  const Int64 offset = FindTiffHeaderInRaw(Stream);
  if (offset < 0) {
    Stream.Seek(0, soBeginning);
    ReadCrwExif(Stream, IOParams);
  } else {
    Stream.Seek(offset, soBeginning);
    // Fields already loaded stay when a resolution is missing or zero; this function then sets no
    // DPI and HasResolution stays False.
    if (LoadExifFromRawStream(Stream, IOParams) && IOParams.EXIF_XResolution() > 0 && IOParams.EXIF_YResolution() > 0) {
      // Unit 3 is dots per centimetre, so 118.11 becomes 299.9994 and rounds to 300; any other
      // unit counts as dots per inch.
      const Double factor = IOParams.EXIF_ResolutionUnit() == 3 ? 2.54 : 1.0;
      IOParams.SetDpiX(Integer(std::lround(IOParams.EXIF_XResolution() * factor)));
      IOParams.SetDpiY(Integer(std::lround(IOParams.EXIF_YResolution() * factor)));
      HasResolution = true;
    }
  }
  Stream.Seek(0, soBeginning);
  return offset;
}
