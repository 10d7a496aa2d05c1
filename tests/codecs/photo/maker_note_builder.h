// Maker notes built byte by byte in each maker's dialect, for the maker-note handler and
// the EXIF tests.
#pragma once

#include <string>
#include <vector>

#include "imagebase/metadata/tags_handler.h"

namespace makernote {

// A maker note built in a dialect: signature, header, one directory and its values, with
// offsets counted from what the dialect counts them from.
struct Note {
  std::string signature;
  enum Header { None, Tiff, IfdOffset } header = None;
  bool big = false;
  enum Base { Absolute, FromHeader, FromNote } base = Absolute;
};

struct Built {
  std::vector<Byte> stream;  // the enclosing bytes, the note at `at`
  Int64 at = 0;
  Integer size = 0;
};

// Entries: 1 SHORT 640 inline; 2 LONG array {7, 8, 9} out of line; 3 ASCII "Serial 123"
// out of line; 4 RATIONAL 5/2 out of line; 5 BYTEs 1,2 inline. The note starts at `at`
// of the bytes built, after filler bytes.
Built Build(const Note& n, Int64 at);

// The handler reads the built note where it stands.
void Read(TPxTagsHandler& h, const Built& b, bool little = true);

}  // namespace makernote
