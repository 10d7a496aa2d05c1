// Metadata written into existing files: the IPTC and EXIF blocks of a JPEG file, the EXIF
// tags of a TIFF page. The pixels are never decoded.
#include <functional>

#include "codecs/photo/jpeg/jpeg_inject.h"
#include "codecs/photo/tiff/tiff_inject.h"
#include "imageio/io/image_io.h"
#include "platform/core/atomic_file.h"

namespace {

// Reads the whole input file, lets Rewrite make the new file in memory and replaces (or
// creates) the output file only when that succeeded and the new file is whole on disk.
bool RewriteFile(const std::string& InFileName, const std::string& OutFileName,
                 const std::function<bool(TStream&, TStream&)>& Rewrite) {
  TMemoryStream input, output;
  input.LoadFromFile(InFileName);
  input.Seek(0, soBeginning);
  return Rewrite(input, output) && ReplaceFileContents(OutFileName, output.Memory(), size_t(output.Size())) == 0;
}

}  // namespace

bool TPxImageIO::RewriteJpegFile(const std::string& FileName,
                                 const std::function<bool(TStream&, TStream&, TProgressRec&)>& Inject) {
  // The answer is the only report: the abort flag stays False, also when the file
  // cannot be read (that raises, after the end of work).
  fAborting.store(false);
  bool result = false;
  try {
    TProgressRec progress = MakeProgressRec();
    result = RewriteFile(FileName, FileName, [&](TStream& in, TStream& out) { return Inject(in, out, progress); });
  } catch (...) {
    SignalWorkDone();
    throw;
  }
  SignalWorkDone();
  return result;
}

bool TPxImageIO::InjectJpegIPTC(const std::string& FileName) {
  return RewriteJpegFile(FileName, [this](TStream& in, TStream& out, TProgressRec& progress) {
    return InjectJpegIptc(in, out, fParams->IPTC_Info(), progress);
  });
}

bool TPxImageIO::InjectJpegEXIF(const std::string& FileName) {
  return RewriteJpegFile(FileName, [this](TStream& in, TStream& out, TProgressRec& progress) {
    return InjectJpegExif(in, out, *fParams, progress);
  });
}

bool TPxImageIO::InjectJpegIPTCStream(TStream& InputStream, TStream& OutputStream) {
  TProgressRec none;
  return InjectJpegIptc(InputStream, OutputStream, fParams->IPTC_Info(), none);
}

bool TPxImageIO::InjectJpegEXIFStream(TStream& InputStream, TStream& OutputStream) {
  TProgressRec none;
  return InjectJpegExif(InputStream, OutputStream, *fParams, none);
}

bool TPxImageIO::InjectTIFFEXIF(const std::string& FileName, Integer pageIndex) {
  return InjectTIFFEXIF(FileName, FileName, pageIndex);
}

bool TPxImageIO::InjectTIFFEXIF(const std::string& InputFileName, const std::string& OutputFileName,
                                Integer pageIndex) {
  return RewriteFile(InputFileName, OutputFileName, [&](TStream& in, TStream& out) {
    return InjectTiffExif(&in, &out, "", "", pageIndex, *fParams);
  });
}

bool TPxImageIO::InjectTIFFEXIF(TStream& InputStream, TStream& OutputStream, Integer pageIndex) {
  return InjectTiffExif(&InputStream, &OutputStream, "", "", pageIndex, *fParams);
}
