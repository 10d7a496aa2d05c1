// Moving the DCT blocks of one image component to turn, mirror or cut out the picture
// without decoding it. Mirroring a block negates its odd rows or columns; a turn by a
// quarter transposes each block too. Only whole iMCUs of the source can be mirrored: blocks
// past them (the partial iMCU at the far edge, kept where the output could not be trimmed)
// stay where they are along that axis.
#pragma once

#include "codecs/photo/jpeg/jpeg_lib.h"

struct TJpegBlockTurn {
  bool Transposes = false;  // output rows come from source columns
  bool MirrorX = false;     // along the output's x axis
  bool MirrorY = false;     // along the output's y axis
  // Output blocks along x and y that lie in the source's whole iMCUs, and so are mirrored.
  JDIMENSION MirrorWidth = 0, MirrorHeight = 0;
  // Where the output starts in the source, in blocks along the output's axes (crop only).
  JDIMENSION OffsetX = 0, OffsetY = 0;
};

// Fills Count rows of Width blocks of the output, from row FirstRow on, from In; Out[0] is
// row FirstRow. The source blocks reached must exist.
void TurnBlocks(const TJpegBlockTurn& Turn, const JBLOCKROW* In, const JBLOCKROW* Out, JDIMENSION Width,
                JDIMENSION FirstRow, JDIMENSION Count);

// The DC coefficient of each of Width x Height output blocks, row after row, into Out:
// the output's picture at an eighth of its size, since no mirror changes a block's mean.
void TurnDcs(const TJpegBlockTurn& Turn, const JBLOCKROW* In, JCOEF* Out, JDIMENSION Width, JDIMENSION Height);
