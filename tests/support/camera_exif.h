// EXIF blocks laid out as cameras write them, built byte by byte: the main directory with
// the EXIF, Interop and GPS directories, lens and owner data, a user comment, a maker note
// in one maker's dialect (its own offsets counted the way that maker counts them) and
// optionally a thumbnail page; and JPEG files that carry such a block. exiftool cannot make
// maker notes, so the EXIF tests that must show a maker note surviving start from these.
// Beside the common dialects, notes of the layouts a move must take care of: one an editor
// moved before, directories inside values, layouts of no directory, and notes whose values
// lie outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bwtest {

enum class MakerNoteKind {
  Canon,    // a directory at the note's start, offsets from the TIFF header
  Olympus,  // "OLYMP" signature, offsets from the TIFF header
  Sony,     // "SONY DSC" signature, offsets from the TIFF header
  Nikon,    // "Nikon" signature and a TIFF header of its own, offsets from that header
  Apple,    // "Apple iOS" signature, offsets from the note's start
  // A Canon note moved by an editor: its offsets, and the trailer that keeps its place,
  // count from 128 bytes further on than it stands.
  CanonEdited,
  // "OLYMP" signature, offsets from the TIFF header, and directories stored as undefined
  // values (equipment, camera settings with a preview inside the note) whose own offsets
  // count from the TIFF header too.
  OlympusE1,
  // "SIGMA" signature that no other maker uses, offsets from the TIFF header.
  Sigma,
  // A text of no directory.
  JvcText,
  // "KDK INFO" and a record of fixed fields, no directory.
  KodakRecord,
  // A Nikon note (its own TIFF header) whose stated size ends 4 bytes before the end of its
  // last value, and before the directory its scan pointer leads to.
  NikonShortStated,
  // A Nikon note whose preview directory points at a preview stored after the note.
  NikonPreviewOutside,
};

struct CameraExif {
  MakerNoteKind Kind = MakerNoteKind::Canon;
  bool BigEndian = false;
  int Orientation = 1;
  // XResolution, YResolution and ResolutionUnit in the main directory; without them the
  // block states no resolution at all.
  bool Resolution = false;
  // Beside latitude and longitude, the GPS processing method and date stamp.
  bool FullGps = false;
  // A thumbnail page (directory 1).
  bool Thumbnail = false;
};

// One block of each of the common maker-note kinds, in both byte orders, with and without
// resolution, thumbnail and the fuller GPS directory.
const std::vector<CameraExif>& CameraExifCases();
// Blocks whose notes a move must carry whole though their layouts are less common: an
// edited Canon note, the Olympus E-1's, and layouts of unknown makers.
const std::vector<CameraExif>& CarriedNoteCases();
// Blocks whose notes hold values that lie outside the note.
const std::vector<CameraExif>& OutsideValueCases();

// The TIFF part of the block (no "Exif" header); ThumbnailJpeg is the thumbnail page's
// picture when Exif asks for one.
std::vector<uint8_t> BuildCameraExif(const CameraExif& Exif, const std::vector<uint8_t>& ThumbnailJpeg = {});
// exiftool's group of the kind's tags ("Canon").
std::string MakerNoteKindName(MakerNoteKind Kind);
// A test name part: the kind ("CanonEdited") and the byte order.
std::string CameraExifName(const CameraExif& Exif);
// What a failing test shows of the block.
void PrintTo(const CameraExif& Exif, std::ostream* Out);
// A 64 x 48 JPEG (2 x 2 chroma, so that a turn cuts nothing) that ImageMagick makes, with
// the block in its APP1 segment. False when the tools fail.
bool WriteCameraPhoto(const std::string& Path, const CameraExif& Exif);

// The same photo with the block changed by Damage before it goes into the file.
bool WriteCameraPhoto(const std::string& Path, const CameraExif& Exif,
                      const std::function<void(std::vector<uint8_t>&)>& Damage);

// Reaching into a block built by BuildCameraExif (any TIFF part, in its own byte order), to
// damage it as files arrive damaged.
class ExifBytes {
 public:
  explicit ExifBytes(std::vector<uint8_t>& Tiff) : t_(Tiff), big_(Tiff.size() > 1 && Tiff[0] == 'M') {}
  uint16_t Get16(size_t At) const;
  uint32_t Get32(size_t At) const;
  void Put16(size_t At, uint16_t Value);
  void Put32(size_t At, uint32_t Value);
  // Where the directory stands that the main directory's pointer tag Pointer leads to: 0x8769
  // the EXIF one, 0x8825 the GPS one, 0xA005 the Interop one (through the EXIF one), 0 the
  // main directory itself.
  size_t Directory(uint16_t Pointer) const;
  // Where the 12 bytes of entry Tag of the directory at At stand; fails the test when it has none.
  size_t Entry(size_t At, uint16_t Tag) const;
  size_t size() const { return t_.size(); }

 private:
  std::vector<uint8_t>& t_;
  bool big_;
};

// A copy of the JPEG file Jpeg with an APP1 "Exif" segment holding Tiff right after its start
// of image, and its own EXIF segments dropped.
std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& Jpeg, const std::vector<uint8_t>& Tiff);

// exiftool's listing of a file, -a -G1 -s, as "[group] tag" -> values (tags met twice keep
// every value, in order). The groups that describe the file rather than its metadata
// (ExifTool, System, File, Composite) are left out.
std::map<std::string, std::vector<std::string>> ExifToolTags(const std::string& Path,
                                                              const std::string& Options = "");
// The pixel size the EXIF directory states, "WIDTH HEIGHT", or "" where it states none.
std::string ExifToolPixelSize(const std::string& Path);
// The warning lines of exiftool -validate -warning -a, each once.
std::vector<std::string> ExifToolWarnings(const std::string& Path);

// The tags of one group ("[GPS]") of a listing.
std::map<std::string, std::vector<std::string>> ExifToolGroup(const std::map<std::string, std::vector<std::string>>& Tags,
                                                              const std::string& Group);
// What a rewrite did to a listing: "- [group] tag: value" for what went or changed, "+ ..."
// for what came or changed, leaving out the tags and groups ("[IFD1]") named in OnPurpose.
std::vector<std::string> ExifToolChanges(const std::map<std::string, std::vector<std::string>>& Before,
                                         const std::map<std::string, std::vector<std::string>>& After,
                                         const std::set<std::string>& OnPurpose);
// The part of a listing a photo's owner keeps whatever file holds it: the EXIF, GPS and
// Interop directories, the maker note's group (MakerGroup, "[Canon]"; "" for none) and the
// camera's texts of the main directory; the rest of a TIFF's main directory describes its
// picture.
std::map<std::string, std::vector<std::string>> ExifToolCameraMetadata(
    const std::map<std::string, std::vector<std::string>>& Tags, const std::string& MakerGroup);
// The warnings of After that Before did not have.
std::vector<std::string> NewWarnings(const std::vector<std::string>& Before, const std::vector<std::string>& After);

}  // namespace bwtest
