/*
 * Turns the file list and the save settings into source and output pairs, then gives the file type
 * and writer parameters for each output. Planning makes two passes over the list, first collecting
 * the batch's own files, then choosing a name for each. The same planner answers which files on
 * disk would be replaced, so the question put to the user and the real run work from one naming
 * rule. Whether the format is converted is decided in one place for the file type and the
 * parameters.
 */
#include "batch/saveoutput.h"

#include <filesystem>
#include <set>

#include "imagebase/registry/file_types.h"
#include "imagebase/params/params.h"
#include "imagebase/registry/registry.h"
#include "platform/core/text.h"
#include "platform/pximage/pixel_format.h"

namespace fs = std::filesystem;

namespace {

struct TFormatRow {
  TSaveImageFormat Format;
  const char* Extension;
  Integer FileType;
};

// One row ties a format to both its extension and its file type, so a converted file's name and
// contents agree.
constexpr TFormatRow kFormats[] = {
    {ifJpeg, ".jpg", ftJPEG}, {ifGif, ".gif", ftGIF}, {ifPNG, ".png", ftPNG},
    {ifTIFF, ".tif", ftTIFF}, {ifPSD, ".psd", ftPSD},
};

const TFormatRow& RowOf(TSaveImageFormat format) {
  for (const TFormatRow& row : kFormats)
    if (row.Format == format) return row;
  // A format without a row is treated as JPEG.
  return kFormats[0];
}

// The path as the batch compares it: absolute, with "." and ".." resolved.
std::string Key(const std::string& path) {
  // The work is on the text alone, so it also serves outputs that do not exist yet:
  // "/a/./b/../c.jpg" gives "/a/c.jpg". If no absolute path can be had, the path as given is
  // normalized.
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

std::string FolderPrefix(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

// Anything at the path, a link that leads nowhere included. A path that cannot be looked
// at counts as free: the write there fails and says why, and the numbering cannot run on.
bool OnDisk(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(fs::path(path), ec);
  return !ec && status.type() != fs::file_type::not_found;
}

// "photo (n).jpg" beside "photo.jpg".
std::string Numbered(const std::string& path, int n) {
  const fs::path p(path);
  return (p.parent_path() / (p.stem().string() + " (" + std::to_string(n) + ")" + p.extension().string())).string();
}

}  // namespace

bool ConvertsFormat(const TOptions& s, bool ApplyAll) {
  return !ApplyAll && !s.ReplaceOriginalImages() && s.ConvertImages();
}

std::vector<TSaveJob> PlanSaveJobs(const std::vector<std::string>& Files, const TOptions& s, bool ApplyAll,
                                   TExistingOutputs Existing) {
  const bool over_itself = ApplyAll || s.ReplaceOriginalImages();
  std::vector<TSaveJob> jobs;
  std::set<std::string> sources, taken;
  // Collected in full before any name is chosen, so an output cannot take the name of a file that
  // comes later in the list.
  for (const std::string& file : Files) sources.insert(Key(file));
  std::set<std::string> seen;
  for (const std::string& file : Files) {
    const std::string source = Key(file);
    if (!seen.insert(source).second) continue;
    std::string output;
    if (over_itself) {
      output = file;
    } else {
      const fs::path name = fs::path(file).filename();
      output = FolderPrefix(s.SaveImagesFolder()) + name.string();
      if (s.ConvertImages())
        output = FolderPrefix(s.SaveImagesFolder()) + name.stem().string() + RowOf(s.SavingFormat()).Extension;
    }
    // A file is written over itself only by choice; no other file of the batch, and no
    // earlier output, loses its name; a file that is merely there, only when told.
    const auto is_free = [&](const std::string& candidate) {
      const std::string key = Key(candidate);
      if (taken.count(key)) return false;
      // Has to come before the next test, since the file's own key is among the sources too.
      if (over_itself && key == source) return true;
      if (sources.count(key)) return false;
      return Existing == eoReplace || !OnDisk(candidate);
    };
    std::string chosen = output;
    // Each try numbers the first choice, not the last try. With a/photo.jpg and b/photo.png both
    // going to out/photo.jpg, the second finds that name taken and gets "photo (2).jpg"; the next
    // would get "photo (3).jpg", not "photo (2) (3).jpg".
    for (int n = 2; !is_free(chosen); ++n) chosen = Numbered(output, n);
    taken.insert(Key(chosen));
    jobs.push_back({file, chosen});
  }
  return jobs;
}

std::vector<std::string> ExistingOutputs(const std::vector<std::string>& Files, const TOptions& s, bool ApplyAll) {
  std::vector<std::string> existing;
  // Planned with eoReplace so that files on disk do not push outputs to other names: the plan then
  // holds the very paths a replacing batch would write.
  for (const TSaveJob& job : PlanSaveJobs(Files, s, ApplyAll, eoReplace))
    if (Key(job.Output) != Key(job.Source) && OnDisk(job.Output)) existing.push_back(job.Output);
  return existing;
}

Integer OutputFileType(const std::string& Output, const TOptions& s, bool ApplyAll) {
  if (ConvertsFormat(s, ApplyAll)) return RowOf(s.SavingFormat()).FileType;
  const std::string ext = LowerCase(fs::path(Output).extension().string());
  // The lookup takes the extension in lower case without its dot, ".JPG" as "jpg". An unknown one
  // gives ftUnknown.
  const TPxFileFormatInfo* format = FindFormatByExtension(ext.empty() ? ext : ext.substr(1));
  return format ? format->FileType : ftUnknown;
}

void SetOutputParams(TIOParamsVals& p, const TOptions& s, bool ApplyAll) {
  if (ApplyAll) return;
  if (!ConvertsFormat(s, ApplyAll)) {
    // Set whatever the output's format is.
    p.SetJPEG_Quality(80);
    return;
  }
  switch (s.SavingFormat()) {
    case ifJpeg:
      p.SetJPEG_Quality(s.JpegQuality());
      p.SetJPEG_Smooth(s.JpegSmooth());
      p.SetJPEG_Progressive(s.JpegProgressive());
      break;
    case ifGif:
      p.SetGIF_FlagTranspColor(s.GIFUseTransparentColor());
      p.SetGIF_TranspColor(ColorToRGB(s.GIFTransparentColor()));
      break;
    case ifPNG:
      p.SetPNG_Filter(s.PNGFilter());
      p.SetPNG_Compression(s.PNGCompressionLevel());
      break;
    case ifTIFF:
      p.SetTIFF_Compression(s.TIFFCompression());
      p.SetTIFF_JPEGQuality(s.TIFFJpegCompLevel());
      break;
    case ifPSD: break;
  }
}
