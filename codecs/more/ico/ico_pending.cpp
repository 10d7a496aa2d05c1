/*
 * Reports 0 frames and aborts each decode or encode at once through Progress; it defines the same
 * functions as ico_reader.cpp and ico_writer.cpp, so a program can link only one of the two sets.
 */
#include "codecs/more/ico/ico.h"

Integer CountIcoFrames(TStream&) { return 0; }
void DecodeIco(TStream&, TPxBitmap&, TIOParamsVals&, Boolean, TProgressRec& Progress,
               std::unique_ptr<TPxMask>&, Boolean) { Progress.Abort(); }
void DecodeCur(TStream&, TPxBitmap&, TIOParamsVals&, Boolean, TProgressRec& Progress,
               std::unique_ptr<TPxMask>&, Boolean) { Progress.Abort(); }
void EncodeIco(TStream&, TPxBitmap&, TIOParamsVals&, TProgressRec& Progress, std::span<const TIOICOSize>,
               std::span<const Integer>) { Progress.Abort(); }
