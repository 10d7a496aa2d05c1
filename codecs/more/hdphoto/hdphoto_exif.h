// The EXIF data of an image's parameters as the file's own directory holds it: the camera's
// texts as its descriptive metadata, the EXIF directory (with the Interop directory it leads
// to) and the GPS directory as blocks of their own (HdpExifDirectories).
//
// The encoder copies the texts and the directories into the file itself, packing their values
// one after the other whatever their size, so that a value after one of an odd size stands at
// an odd offset; it knows nothing of a maker note, whose offsets may count from the start of
// the structure that holds it, here the file's; and it does not write the texts that fit
// their entries when no text needs room of its own. So the file is written into memory
// first, and Finish then puts the directory right and lays the texts and the directories out
// anew, each value at an even offset and the maker note moved to its place, in the room the
// encoder kept for them, before anything reaches the output. The encoder is handed no pointer
// to another directory, which it would write outside its buffer once the directories stand
// past the file's first 64 KB: Finish lays the Interop pointer in.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/more/hdphoto/hdphoto_exif_directory.h"
#include "codecs/more/hdphoto/hdphoto_jxr.h"

class THdpMetadata {
 public:
  // Nothing is written for parameters without EXIF data. QuarterTurned: the picture is
  // written turned by a quarter from how the parameters' block describes it, so the EXIF
  // pixel width and height trade places.
  THdpMetadata(TIOParamsVals& IOParams, bool QuarterTurned);
  // Hands everything to the encoder before its header is written; false with why when the
  // library refuses any of it.
  bool Apply(PKImageEncode* Encoder, std::string& why);
  // The encoder's file must pass through Finish before it is written out.
  bool NeedsFinish() const { return placeholder_ || exif_ || gps_; }
  // Puts the encoder's whole file right in File: the texts laid out again and the
  // placeholder's entry out of its directory, the EXIF and GPS directories laid out where
  // it placed them (a maker note that cannot be moved there left out). False with why when
  // the file is not as the encoder lays it out.
  bool Finish(std::vector<Byte>& File, std::string& why) const;

 private:
  bool present_ = false;
  bool placeholder_ = false;
  std::optional<THdpDirectory> exif_, gps_;
  // What the encoder is handed (Handed), which is also the room it keeps for each in the
  // file.
  std::vector<Byte> exif_bytes_, gps_bytes_;
  // Texts the descriptive metadata points at, kept while the encoder may read them.
  std::string description_, make_, model_, software_, date_time_, artist_, copyright_, placeholder_text_;
};
