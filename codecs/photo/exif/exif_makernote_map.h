// Where a maker note keeps its offsets: its directory read one way (a byte order, the place
// its offsets count from), with the directories it holds (behind a pointer, or inside a
// value of undefined bytes), and the offset fields found on the way, so that the note can
// be written elsewhere with every offset it holds moved with it, and every offset that
// leads outside it (to bytes that do not come along) emptied.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/core/types.h"

// A tag of a maker's directory whose value is an offset to data of the length another
// tag states: a preview the camera stored somewhere.
struct TNoteOffsetPair {
  Word Start, Length;
};

// What a maker's notes hold beyond plain values, as far as the walk needs to know.
struct TNoteFamily {
  // Tags that lead to a directory, stored as a pointer (LONG) or as its bytes (UNDEFINED).
  std::span<const Word> Directories;
  // Offset and length pairs of the main directory, and of the sub-directory that Holder
  // leads to (0: none).
  std::span<const TNoteOffsetPair> MainPairs;
  Word Holder = 0;
  std::span<const TNoteOffsetPair> HolderPairs;
  // Tags of the main directory whose value is an offset to data of no stated length.
  std::span<const Word> LoneOffsets;
};

// One way of reading a note.
struct TNoteReading {
  bool Intel = true;
  size_t Directory = 0;  // where its main directory starts
  // Where in the note an offset of 0 points: minus the note's place for offsets counted from
  // the start of the TIFF structure, the place of its own header, or 0.
  Int64 Origin = 0;
  // Its offsets count from the structure's start, so they move with the note.
  bool Moves = false;
  // Each offset counts from its own entry (plus Origin), as a few makers count them.
  bool EntryBased = false;
};

class TMakerNoteMap {
 public:
  // The note read as Reading says; none when no directory stands there.
  static std::optional<TMakerNoteMap> Read(const std::vector<Byte>& Note, const TNoteReading& Reading,
                                           const TNoteFamily& Family);

  // The offsets of the main directory (out-of-line values and pointers), and how many of
  // them lead inside the note: the test of whether the reading is the note's own.
  size_t Offsets() const { return offsets_; }
  size_t Inside() const { return inside_; }
  // Most of its offsets lead inside the note.
  bool Plausible() const { return 2 * inside_ >= offsets_; }

  // Note with every offset that moves raised by Delta (wrapping, for a move towards the
  // start) and every entry whose value lies outside it left with no value (count 0): the
  // entry stays, as readers check a maker's offsets against the size of its directory.
  std::vector<Byte> Moved(std::vector<Byte> Note, Cardinal Delta) const;

 private:
  friend class TNoteWalk;
  bool intel_ = true;
  size_t offsets_ = 0, inside_ = 0;
  std::vector<size_t> shifted_;  // places of 4-byte offsets that move with the note
  std::vector<size_t> emptied_;  // places of entries whose value does not come along
};
