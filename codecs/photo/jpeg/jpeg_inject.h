// Replacing a JPEG file's IPTC or EXIF block without touching its image data. Both read the
// input from its position to its end and write the whole datastream at the output's
// position; the output holds something undefined when they answer False.
#pragma once

#include "imagebase/params/progress.h"
#include "platform/core/stream.h"

class TPxIPTCInfoList;
class TIOParamsVals;

// The IPTC resource of the APP13 block becomes IPTC (none when the list is empty); the
// block's other Photoshop resources stay. Without an APP13 one is inserted after the
// application segments that open the file, or before the first quantisation table. False
// on a marker that cannot stand in a JPEG datastream, on a block too long for a segment
// (then nothing is written) and when the output refuses bytes.
bool InjectJpegIptc(TStream& InStream, TStream& OutStream, const TPxIPTCInfoList& IPTC, TProgressRec& Progress);

// The APP1 "Exif" block becomes the one made from IOParams' EXIF fields, written after the
// APP0 or APP1 segment that opens the file, or right after the start of image when the file
// opens with neither. False on a marker that cannot stand in a JPEG datastream, when no
// block can be made (then nothing is written) and when the output refuses bytes. A block
// too long for a segment loses what EncodeExifBlock drops to fit one.
bool InjectJpegExif(TStream& InStream, TStream& OutStream, TIOParamsVals& IOParams, TProgressRec& Progress);
