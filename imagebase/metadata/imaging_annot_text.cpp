/*
 * Converts the font heights of text marks between scales and font sizes, and their line breaks
 * between CR LF and LF. Stored heights are negative for positive font sizes.
 */
#include "imagebase/metadata/imaging_annot_text.h"

Integer AnnotHeightFromScale(Integer lfHeight, Cardinal creationScale) {
  if (creationScale == 0 || creationScale == Cardinal(kAnnotTextScale)) return lfHeight;
  // A height of -130 at scale 10000 gives size -13, then 97.5 is cut to 97 and the answer is -97;
  // the sign survives.
  const Int64 size = Trunc(1000.0 / double(creationScale) * double(lfHeight));
  return Integer(-Trunc(double(-size) * kAnnotTextScale / 1000.0));
}

Integer AnnotHeightToFontSize(Integer lfHeight) { return Integer(-Trunc(double(lfHeight) * 1000.0 / kAnnotTextScale)); }

Integer FontSizeToAnnotHeight(Integer fontSize) { return Integer(-Trunc(double(fontSize) * kAnnotTextScale / 1000.0)); }

std::string AnnotTextToLines(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    out.push_back(stored[i]);
  }
  return out;
}

std::string AnnotTextFromLines(std::string_view lines) {
  std::string out;
  out.reserve(lines.size() + lines.size() / 16);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == '\n' && (i == 0 || lines[i - 1] != '\r')) out.push_back('\r');
    out.push_back(lines[i]);
  }
  return out;
}
