// A camera maker's note moved to another place of an EXIF structure: carried readable, or
// left out, never broken. Makers count the offsets inside their notes in one of a few ways:
// from the note itself (a note of its own TIFF header, of a signature whose offsets start
// there, or whose offsets count from their own entries), which reads right wherever it
// stands; or from the start of the TIFF structure that holds it (or from where the note
// stood when an editor moved it, as a trailer then says), which reads right only where it
// was written. A note of the second kind is moved by moving its offsets with it, those of
// the directories it holds too. Which way a note counts is told by its signature where that
// names a maker, else by where its values lie: a reading that puts most of them inside the
// note, none over its own entries. A note of no directory (a text, a fixed record) holds no
// offsets and travels byte for byte; one whose layout cannot be told is left out.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/types.h"

// Note, which stood at offset From of a TIFF structure of byte order Intel, as it must be
// written at offset To of another of that byte order: its bytes unchanged when its offsets
// count from itself, with every offset its directories hold (and the place a trailer keeps)
// moved with it when they count from the structure's start. An entry whose value lies
// outside the note, which does not come along (a preview stored after it, a value past
// the size it states, a directory that does not lie inside it), keeps no value (its count
// becomes 0). None when the layout cannot be told from its bytes, or most of its values
// lie outside it.
std::optional<std::vector<Byte>> MoveMakerNote(const std::vector<Byte>& Note, bool Intel, Cardinal From, Cardinal To);
