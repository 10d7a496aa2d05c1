// The EXIF data of an image's parameters as the file's own directory holds it: the camera's
// texts as its descriptive metadata, the EXIF directory (with the Interop directory it leads
// to) and the GPS directory as blocks of their own. The directories are those of the block
// the photo was read with, brought up to date (EncodeExifBlock), so that every tag of theirs
// comes along, and not only those the parameters have fields for.
//
// The encoder copies the texts and the directories into the file itself, packing their values
// one after the other whatever their size, so that a value after one of an odd size stands at
// an odd offset; it knows nothing of a maker note, whose offsets may count from the start of
// the structure that holds it, here the file's; and it does not write the texts that fit
// their entries when no text needs room of its own. So the file is written into memory
// first, and Finish then puts the directory right and lays the texts and the directories out
// anew, each value at an even offset and the maker note moved to its place, in the room the
// encoder kept for them, before anything reaches the output.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/more/hdphoto/hdphoto_jxr.h"

// A directory to be written on its own, little-endian: its entries in the order of their
// tags, each with its value where that does not fit the entry, and the Interop directory an
// EXIF directory leads to.
struct THdpDirectory {
  struct TItem {
    TExifEntry Entry;
    std::vector<Byte> Value;  // for a value of more than four bytes
  };
  std::vector<TItem> Items;
  std::shared_ptr<const THdpDirectory> Interop;
  // Where the maker note among the items stood in the block it came from, and the byte
  // order of that block (the note keeps its own).
  Cardinal NoteFrom = 0;
  bool NoteIntel = true;

  // The directory as it must stand at offset At of the file: the entries, then each value
  // at an even offset, then the Interop directory, every offset counting from the file's
  // start. MoveNote: the maker note's own offsets moved with it (MoveMakerNote), else its
  // bytes as they are; none when it cannot be moved.
  std::optional<std::vector<Byte>> Lay(Cardinal At, bool MoveNote) const;
  // The same directory without its maker note.
  THdpDirectory WithoutNote() const;
  // The pixel width stated as the height and the other way round, for a picture turned by a
  // quarter.
  void SwapPixelSize();
  // The items in the order of their tags.
  void Sort();
};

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
  // What the encoder is handed: the directories laid out at offset 0, which is also the
  // room it keeps for each in the file.
  std::vector<Byte> exif_bytes_, gps_bytes_;
  // Texts the descriptive metadata points at, kept while the encoder may read them.
  std::string description_, make_, model_, software_, date_time_, artist_, copyright_, placeholder_text_;
};
