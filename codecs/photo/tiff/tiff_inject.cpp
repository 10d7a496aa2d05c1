#include "codecs/photo/tiff/tiff_inject.h"

#include "codecs/photo/exif/exif_block.h"
#include "codecs/photo/tiff/tiff_handler.h"
#include "imagebase/params/params.h"

namespace {

constexpr Word kExifTags[] = {271,   272,   306,   274,   282,   283,   296,   305,   315,   318,   531,   319,
                              529,   532,   33432, 18246, 40091, 40092, 40093, 40094, 40095, 34665, 34853};

}  // namespace

bool InjectTiffExif(TStream* InStream, TStream* OutStream, const std::string& InFileName,
                    const std::string& OutFileName, Integer PageIndex, TIOParamsVals& IOParams) {
  TPxTIFFHandler target;
  const Int64 start = InStream ? InStream->Position() : 0;
  if (InStream ? !target.ReadStream(*InStream) : !target.ReadFile(InFileName)) return false;
  if (PageIndex < 0 || PageIndex >= target.GetPagesCount()) return false;

  // Values are copied in their own byte order: the block read with the fields is taken
  // when it has the target's, a new little-endian one otherwise.
  std::vector<Byte> block = EncodeExifBlock(IOParams, false);
  TPxTIFFHandler source;
  {
    TPxMemStream block_stream(block.data(), Int64(block.size()));
    if (!source.ReadStream(block_stream)) return false;
  }
  if (target.LittleEndian() != source.LittleEndian()) {
    block = EncodeNewExifBlock(IOParams);
    TPxMemStream block_stream(block.data(), Int64(block.size()));
    if (!source.ReadStream(block_stream) || target.LittleEndian() != source.LittleEndian()) return false;
  }

  for (Word tag : kExifTags) {
    const Integer index = source.FindTag(0, tag);
    if (index >= 0) target.CopyTag(0, index, source, PageIndex);
  }

  if (OutStream) {
    // Offsets are positions in the output stream, wherever the TIFF starts in it.
    if (OutStream == InStream) OutStream->Seek(start, soBeginning);
    target.WriteStream(*OutStream);
  } else {
    // The whole file is built first: the file is created only once it can be written out.
    TMemoryStream result;
    target.WriteStream(result);
    result.SaveToFile(OutFileName);
  }
  return true;
}
