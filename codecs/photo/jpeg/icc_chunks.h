// An ICC profile travels in a JPEG file cut into APP2 chunks, each "ICC_PROFILE", a zero
// byte, its 1-based sequence number and the chunk count. The JPEG reader feeds every APP2
// payload it meets to the assembler; the writer replaces the chunks before it saves.
#pragma once

#include <vector>

#include "imagebase/metadata/marker_list.h"
#include "platform/core/types.h"

// Bytes of profile per chunk the writer makes.
constexpr size_t kIccChunkDataSize = 32000;

class TIccChunkAssembler {
 public:
  // Takes one APP2 payload. Answers False, keeping nothing, for a payload that is not an
  // ICC chunk or cannot be placed: sequence 0, a sequence above the count, a count that
  // differs from the first chunk's, a sequence already taken.
  bool Add(const Byte* payload, size_t len);
  // Whether every chunk 1..count has arrived: a reader may stop scanning.
  bool Complete() const;
  // The chunks joined by sequence number (a missing one contributes nothing); empty when
  // no chunk held bytes.
  std::vector<Byte> Join() const;

 private:
  std::vector<std::vector<Byte>> chunks_;
  std::vector<bool> seen_;
  size_t seen_count_ = 0;
};

// The profile held by the ICC chunks of a marker list, joined; empty when none.
std::vector<Byte> AssembleIccProfile(const TPxMarkerList& markers);

// Replaces the ICC chunks of the list (other APP2 markers stay) by the profile cut into
// chunks of kIccChunkDataSize bytes, appended at the end; Sort puts them in place. A
// profile that needs more than 255 chunks cannot be numbered: False, and the old chunks are
// gone all the same, so that a file is never tagged with a profile that is not the image's.
// An empty profile only removes the old chunks.
bool WriteIccChunks(TPxMarkerList& markers, const Byte* raw, size_t rawlen);
