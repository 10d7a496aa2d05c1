/*
 * Walks a folder tree on its own thread and collects the files whose extension the image layer can
 * read. The constructor turns the supported-format mask into Extensions before the thread starts;
 * SearchFolder then appends to Found, and Execute hands the list over at the end. Both callbacks
 * go through Synchronize.
 */
#include "import/cardsearch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "imagebase/registry/registry.h"

namespace fs = std::filesystem;

namespace {

// The cast matters: std::tolower is undefined for negative char values, which non-ASCII bytes can
// be.
std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// "*.tif;*.tiff;..." to {".tif", ".tiff", ...}.
std::vector<std::string> MaskExtensions(const std::string& mask) {
  // "*.JPG;*.*x;raw" gives ".jpg" and ".*x"; a piece without the "*." prefix, or with nothing
  // after it, is dropped.
  std::vector<std::string> extensions;
  std::istringstream pieces(mask);
  std::string piece;
  while (std::getline(pieces, piece, ';'))
    if (piece.size() > 2 && piece.compare(0, 2, "*.") == 0) extensions.push_back(Lower(piece.substr(1)));
  return extensions;
}

}  // namespace

TCardSearchThread::TCardSearchThread(std::string path, const std::atomic<bool>* cancel,
                                     std::function<void(Integer)> on_progress,
                                     std::function<void(const std::vector<std::string>&)> on_end)
    : TThread(true),
      Path(std::move(path)),
      Cancel(cancel),
      OnSearchProgress(std::move(on_progress)),
      OnEndSearch(std::move(on_end)) {
  std::string mask;
  ListSupportedExtensions(true, false, false, mask);
  Extensions = MaskExtensions(mask);
  Start();
}

TCardSearchThread::~TCardSearchThread() {
  Terminate();
  WaitFor();
}

// Lists a folder completely before descending, so its own files come ahead of those in its
// subfolders. A folder that cannot be read ends the loop through ec, without an exception.
void TCardSearchThread::SearchFolder(const std::string& folder, int depth) {
  std::vector<fs::path> files, folders;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Leaving here drops the matches of the folder being listed; Found keeps those of the folders
    // finished before.
    if (Terminated() || (Cancel && *Cancel)) return;
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {
      folders.push_back(it->path());
    } else if (it->is_regular_file(type_ec)) {
      const std::string ext = Lower(it->path().extension().string());
      if (std::find(Extensions.begin(), Extensions.end(), ext) != Extensions.end()) files.push_back(it->path());
    }
  }
  // Directory iteration has no defined order, so sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& file : files) Found.push_back(file.string());
  if (!files.empty() && OnSearchProgress) {
    const Integer found = Integer(Found.size());
    Synchronize([&] { OnSearchProgress(found); });
  }
  // A card's folders nest a few levels; a deeper tree is a link loop.
  if (depth >= 32) return;
  for (const fs::path& sub : folders) {
    std::error_code link_ec;
    // is_directory follows links, so a linked folder gets this far and is skipped here; a link to
    // a regular file is still collected.
    if (fs::is_symlink(sub, link_ec)) continue;
    SearchFolder(sub.string(), depth + 1);
  }
}

void TCardSearchThread::Execute() {
  SearchFolder(Path, 0);
  if (OnEndSearch) Synchronize([&] { OnEndSearch(Found); });
}
