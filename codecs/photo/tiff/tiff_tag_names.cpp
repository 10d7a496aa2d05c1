/*
 * Turns a numeric tag code into a readable name by binary search in a constant table, with one
 * fallback text for codes the table lacks.
 */
#include <algorithm>
#include <utility>

#include "codecs/photo/tiff/tiff_handler.h"

namespace {

// Sorted by code.
constexpr std::pair<Integer, const char*> kNames[] = {
    {254, "NewSubfileType"}, {255, "SubfileType"}, {256, "ImageWidth"}, {257, "ImageLength"},
    {258, "BitsPerSample"}, {259, "Compression"}, {262, "PhotometricInterpretation"}, {263, "Thresholding"},
    {264, "CellWidth"}, {265, "CellHeight"}, {266, "FillOrder"}, {269, "DocumentName"},
    {270, "ImageDescription"}, {271, "Manufacturer"}, {272, "Model"}, {273, "StripOffsets"},
    {274, "Orientation"}, {277, "SamplesPerPixel"}, {278, "RowsPerStrip"}, {279, "StripByteCounts"},
    {280, "MinSampleValue"}, {281, "MaxSampleValue"}, {282, "XResolution"}, {283, "YResolution"},
    {284, "PlanarConfiguration"}, {285, "PageName"}, {286, "XPosition"}, {287, "YPosition"},
    {288, "FreeOffsets"}, {289, "FreeByteCounts"}, {290, "GratResponseUnit"}, {291, "GrayResponseCurve"},
    {292, "T4Options"}, {293, "T6Options"}, {296, "ResolutionUnit"}, {297, "PageNumber"},
    {301, "TransferFunction"}, {305, "Software"}, {306, "DateTime"}, {315, "Artist"},
    {316, "HostComputer"}, {317, "Predictor"}, {318, "WhitePoint"}, {319, "PrimaryChromaticities"},
    {320, "ColorMap"}, {321, "HalftoneHints"}, {322, "TileWidth"}, {323, "TileLength"},
    {324, "TileOffsets"}, {325, "TileByteCounts"}, {326, "BadFaxLines"}, {327, "CleanFaxData"},
    {328, "ConsecutiveBadFaxLines"}, {330, "SubIFDs"}, {332, "InkSet"}, {333, "InkNames"},
    {334, "NumberOfInks"}, {336, "DotRange"}, {337, "TargetPrinter"}, {338, "ExtraSamples"},
    {339, "SampleFormat"}, {340, "SMinSampleValue"}, {341, "SMaxSampleValue"}, {342, "TransferRange"},
    {347, "JPEGTables"}, {512, "JPEGProc"}, {513, "JPEGInterchangeFormat"}, {514, "JPEGInterchangeFormatLength"},
    {515, "JPEGRestartInterval"}, {517, "JPEGLosslessPredictors"}, {518, "JPEGPointTransforms"},
    {519, "JPEGQTables"}, {520, "JPEGDCTables"}, {521, "JPEGACTables"}, {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"}, {531, "YCbCrPositioning"}, {532, "ReferenceBlackWhite"}, {700, "XMP"},
    {32932, "Imaging Wang annot."}, {33432, "Copyright"}, {33723, "IPTC info"}, {34377, "PhotoshopTags"},
    {34665, "Sub EXIF"}, {34675, "ICC Color Profile"}, {34853, "GPS IFD"}, {37398, "EP Standard"},
    {40965, "Interoperability IFD"}, {50706, "DNGVersion"},
};

}  // namespace

// The search relies on the table's ascending order: a new row must go in at its sorted place, or
// lookups of it and of its neighbours can miss. The text is copied into the returned string, so
// the caller owns the result.
std::string TiffTagName(Integer Code) {
  const auto* end = std::end(kNames);
  // Finds the first row whose code is not below the one asked for, which need not be an exact
  // match: 258 lands on its own row, while 260 lands on the row of 262.
  const auto* it = std::lower_bound(std::begin(kNames), end, Code,
                                    [](const std::pair<Integer, const char*>& e, Integer c) { return e.first < c; });
  // The end test must come first, since a code above the last row, 50706, leaves nothing to
  // dereference. The equality test then turns near misses such as 260 into "Unknown".
  return it != end && it->first == Code ? it->second : "Unknown";
}
