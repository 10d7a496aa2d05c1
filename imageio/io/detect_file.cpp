#include <filesystem>
#include <memory>

#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imagebase/registry/registry.h"
#include "imagebase/registry/registry_name_extension.h"

namespace {

// Most tests look at the first few hundred bytes; one buffer fill serves them all.
constexpr int kDetectBuffer = 8192;

// Only regular files: a folder has no content, and opening a pipe or device could block
// or never end.
bool IsRegularFile(const std::string& file_name) {
  std::error_code error;
  return !file_name.empty() && std::filesystem::is_regular_file(file_name, error);
}

Integer DetectFileContent(const std::string& file_name) {
  try {
    TPxWideFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
    TPxBufferedReadStream buffered(file, kDetectBuffer);
    return DetectStreamFileType(buffered);
  } catch (...) {
    return ftUnknown;
  }
}

}  // namespace

Integer DetectFileFileType(const std::string& FileName, Boolean Verify) {
  if (!IsRegularFile(FileName)) return ftUnknown;
  const TPxFileFormatInfo* by_extension = FindFormatByExtension(FileNameExtension(FileName));
  const Integer extension_type = by_extension ? by_extension->FileType : ftUnknown;
  // A plug-in's extension decides whatever the content: no need to look at it, which would ask
  // every plug-in whether the file is theirs.
  if (by_extension && !by_extension->InternalFormat) return extension_type;
  Integer answer = DetectFileContent(FileName);
  // RAW files are TIFF-structured; their extension tells them apart.
  if (extension_type == ftCameraRAW && answer == ftTIFF) answer = ftCameraRAW;
  if (Verify && answer != ftUnknown) {
    // Icons and cursors have a weak signature: the extension decides for them.
    if (!by_extension || answer == ftICO || answer == ftCUR) return extension_type;
    if (extension_type != answer) return ftUnknown;
  }
  return answer;
}
