/*
 * Puts an edited page back into its file by working on a full copy and swapping the copy in at the
 * end. Formats and byte orders that cannot be handled are refused before anything is created.
 * Until the final commit each failure raises an exception with the original not yet touched.
 */
#include "batch/savepages.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "imageio/io/image_io.h"
#include "imagebase/registry/file_types.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"

namespace fs = std::filesystem;

namespace {

std::string PagesLeftWhole(const std::string& FileName, Integer Pages, const std::string& why) {
  return "\"" + FileName + "\" holds " + std::to_string(Pages) +
         " pages; it was left as it was, since saving over it would lose the others: " + why;
}

// The first two bytes of a TIFF give its byte order, "MM" for big-endian. A file too short or
// unreadable answers False.
bool BigEndianTiff(const std::string& FileName) {
  std::ifstream file(FileName, std::ios::binary);
  char order[2] = {};
  return file.read(order, 2) && order[0] == 'M' && order[1] == 'M';
}

}  // namespace

void ReplaceSavedPage(TPxImageIO& IO, const std::string& FileName, Integer FileType) {
  TIOParamsVals& params = IO.Params();
  // Taken before the write, as the count the finished copy is checked against.
  const Integer pages = params.ImageCount();
  // The page must go back in the format it was read in.
  if (FileType != params.FileType() || (FileType != ftTIFF && FileType != ftGIF))
    throw Exception(PagesLeftWhole(FileName, pages, "only a page of a TIFF or a frame of a GIF can be replaced."));
  if (FileType == ftTIFF && BigEndianTiff(FileName))
    throw Exception(PagesLeftWhole(FileName, pages, "its pages are stored big-endian, and pages are added little-endian only."));
  TReplacementFile replacement(FileName);
  if (const int error = replacement.Create())
    throw Exception("Cannot create file \"" + FileName + "\". " + std::strerror(error));
  std::error_code ec;
  // The page writer needs the other pages in place, so it starts from a copy of the whole file.
  fs::copy_file(FileName, replacement.Name(), fs::copy_options::overwrite_existing, ec);
  if (ec) throw Exception("Cannot create file \"" + FileName + "\". " + ec.message());
  Integer after = 0;
  if (FileType == ftTIFF) {
    after = IO.ReplaceFileTIFF(replacement.Name());
  } else {
    // A frame of an animation is read as the screen shows it, the frames before drawn
    // under it: it goes back covering the whole screen.
    params.SetGIF_XPos(0);
    params.SetGIF_YPos(0);
    after = IO.ReplaceFileGIF(replacement.Name());
  }
  // A three-page file must come back with 3; any other count means a page was lost or added, and
  // the copy is not committed.
  if (IO.Aborting() || after != pages) {
    const std::string reason = IO.LastFailureReason();
    throw Exception(PagesLeftWhole(FileName, pages, reason.empty() ? "the page could not be written back." : reason));
  }
  if (const int error = replacement.Commit())
    throw Exception("Cannot create file \"" + FileName + "\". " + std::strerror(error));
}
