// A camera maker's note moved to another place of an EXIF structure. Makers count the
// offsets inside their notes in one of two ways: from the note itself (a note of its own
// TIFF header, or of a signature whose offsets start there), which reads right wherever it
// stands, or from the start of the TIFF structure that holds it, which reads right only
// where the camera put it. A note of the second kind is moved by moving its offsets with
// it; one whose layout cannot be told, or that points at bytes outside itself, would be
// broken by a move and is left out.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/types.h"

// Note, which stood at offset From of a TIFF structure of byte order Intel, as it must be
// written at offset To of another of that byte order: its bytes unchanged when its offsets
// count from itself, with every offset its directory holds (and the copy of its own place a
// trailer may keep) moved by To - From when they count from the structure's start. An
// entry whose value lay outside the note, which does not come along, keeps no value (its
// count becomes 0). None when the layout cannot be told from its bytes, or most of its
// values lie outside it.
std::optional<std::vector<Byte>> MoveMakerNote(const std::vector<Byte>& Note, bool Intel, Cardinal From, Cardinal To);
