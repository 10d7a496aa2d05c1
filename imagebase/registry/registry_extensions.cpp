// Lookups by extension and the file-dialog masks. The thumbnail grid asks for every file of
// a folder, so nothing here allocates per record.
#include <array>

#include "imagebase/registry/registry.h"
#include "imagebase/registry/registry_name_extension.h"

namespace {

// Changes only A to Z, independent of the locale; other bytes, such as those of UTF-8 letters,
// pass unchanged.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The length test keeps "TIF" from matching "TIFF".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Calls visit(piece) for each ";"-separated piece, empty ones included, until it answers
// true; answers whether one did.
template <class Visit>
bool VisitPieces(std::string_view list, Visit visit) {
  // An empty list has no pieces at all, while "A;" has two: "A" and an empty one.
  if (list.empty()) return false;
  while (true) {
    const size_t end = list.find(';');
    if (visit(list.substr(0, end))) return true;
    if (end == std::string_view::npos) return false;
    list.remove_prefix(end + 1);
  }
}

// The dots stay because FileNameExtension returns its result with the dot.
constexpr std::array<std::string_view, 5> kMediaExtensions{".avi", ".mpe", ".mpg", ".mpeg", ".wmv"};

bool IsMediaExtension(std::string_view ext) {
  for (std::string_view media : kMediaExtensions)
    if (EqualsIgnoringCase(ext, media)) return true;
  return false;
}

}  // namespace

TPxFileFormatInfo* FindFormatByExtension(std::string_view Ext) {
  if (!Ext.empty() && Ext.front() == '.') Ext.remove_prefix(1);
  // An empty extension must stop here, or it would match the empty piece after a plug-in's
  // trailing ";".
  if (Ext.empty()) return nullptr;
  for (const auto& info : FileFormats()) {
    const bool match = VisitPieces(info->Extensions, [Ext](std::string_view piece) {
      return EqualsIgnoringCase(piece, Ext);
    });
    // The record still belongs to the list; the pointer holds until the record is unregistered or
    // the list rebuilt.
    if (match) return info.get();
  }
  return nullptr;
}

std::string GetFormatExtension(Integer FileType, Integer Index) {
  const TPxFileFormatInfo* info = FindFormatByType(FileType);
  if (!info || Index < 0) return {};
  std::string_view found;
  Integer i = 0;
  VisitPieces(info->Extensions, [&](std::string_view piece) {
    // Empty pieces count too: in "TIF;TIFF;FAX" index 1 gives "TIFF". An index past the end leaves
    // found empty.
    if (i++ != Index) return false;
    found = piece;
    return true;
  });
  return std::string(found);
}

Integer CountFormatExtensions(Integer FileType) {
  const TPxFileFormatInfo* info = FindFormatByType(FileType);
  if (!info) return 0;
  Integer count = 0;
  VisitPieces(info->Extensions, [&count](std::string_view piece) {
    // Answering true ends the walk, so "A;;B" counts as 1.
    if (piece.empty()) return true;
    ++count;
    return false;
  });
  return count;
}

void ListSupportedExtensions(Boolean Readable, Boolean Writable, Boolean IncludeMedia,
                             std::string& Mask) {
  Mask.clear();
  for (const auto& info : FileFormats()) {
    // One requested direction that the format supports is enough; with neither requested, only
    // media entries can follow.
    if (!((Readable && info->ReadFunction) || (Writable && info->WriteFunction))) continue;
    // An empty piece (a plug-in's trailing ";") is no extension and gives no "*." entry.
    VisitPieces(info->Extensions, [&Mask](std::string_view piece) {
      if (piece.empty()) return false;
      Mask += "*.";
      for (char c : piece) Mask += AsciiLower(c);
      Mask += ';';
      return false;
    });
  }
  // For reading, all five media extensions are offered; otherwise only AVI.
  if (IncludeMedia) Mask += Readable ? "*.avi;*.mpe;*.mpg;*.mpeg;*.wmv;" : "*.avi;";
  // Each entry ends in ";", so the last one is dropped: "*.gif;" becomes "*.gif".
  if (!Mask.empty()) Mask.pop_back();
}

Boolean IsLoadableFileName(std::string_view FileName, Boolean AcceptMedia) {
  const std::string_view ext = FileNameExtension(FileName);
  // Media names are settled before the registry is asked, so a plug-in that registers "avi" does
  // not change the answer.
  if (IsMediaExtension(ext)) return AcceptMedia;
  const TPxFileFormatInfo* info = FindFormatByExtension(ext);
  // "page.pdf" finds a record, but one without a reader, and so is not loadable.
  return info && info->ReadFunction;
}
