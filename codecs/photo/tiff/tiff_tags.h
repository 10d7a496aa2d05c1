// Numbers of the TIFF, EXIF and GPS tags the reader looks up.
#pragma once

#include "platform/core/types.h"

enum : Word {
  tagNewSubfileType = 254,
  tagImageWidth = 256,
  tagImageLength = 257,
  tagBitsPerSample = 258,
  tagCompression = 259,
  tagPhotometric = 262,
  tagFillOrder = 266,
  tagDocumentName = 269,
  tagImageDescription = 270,
  tagMake = 271,
  tagModel = 272,
  tagStripOffsets = 273,
  tagOrientation = 274,
  tagSamplesPerPixel = 277,
  tagRowsPerStrip = 278,
  tagStripByteCounts = 279,
  tagXResolution = 282,
  tagYResolution = 283,
  tagPlanarConfiguration = 284,
  tagPageName = 285,
  tagXPosition = 286,
  tagYPosition = 287,
  tagT4Options = 292,
  tagT6Options = 293,
  tagResolutionUnit = 296,
  tagPageNumber = 297,
  tagTransferFunction = 301,
  tagSoftware = 305,
  tagDateTime = 306,
  tagArtist = 315,
  tagPredictor = 317,
  tagWhitePoint = 318,
  tagPrimaryChromaticities = 319,
  tagColorMap = 320,
  tagTileWidth = 322,
  tagTileLength = 323,
  tagTileOffsets = 324,
  tagTileByteCounts = 325,
  tagSubIFDs = 330,
  tagInkSet = 332,
  tagNumberOfInks = 334,
  tagDotRange = 336,
  tagExtraSamples = 338,
  tagJPEGTables = 347,
  tagJPEGProc = 512,
  tagJPEGInterchangeFormat = 513,
  tagJPEGInterchangeFormatLength = 514,
  tagJPEGRestartInterval = 515,
  tagJPEGLosslessPredictors = 517,
  tagJPEGPointTransforms = 518,
  tagJPEGQTables = 519,
  tagJPEGDCTables = 520,
  tagJPEGACTables = 521,
  tagYCbCrCoefficients = 529,
  tagYCbCrSubSampling = 530,
  tagYCbCrPositioning = 531,
  tagReferenceBlackWhite = 532,
  tagXMP = 700,
  tagXPRating = 18246,
  tagImagingAnnotations = 32932,
  tagCopyright = 33432,
  tagIPTC = 33723,
  tagIccProfile = 34675,
  tagExifIFD = 34665,
  tagGpsIFD = 34853,
  tagMakerNote = 37500,
  tagUserComment = 37510,
  tagXPTitle = 40091,
  tagXPComment = 40092,
  tagXPAuthor = 40093,
  tagXPKeywords = 40094,
  tagXPSubject = 40095,
  tagPixelXDimension = 40962,
  tagPixelYDimension = 40963,
  tagInteropIFD = 40965,
};

// Values of the Compression tag.
enum : Word {
  cmpNone = 1,
  cmpModifiedHuffman = 2,
  cmpGroup3 = 3,
  cmpGroup4 = 4,
  cmpLzw = 5,
  cmpOldJpeg = 6,
  cmpJpeg = 7,
  cmpDeflate = 8,
  cmpPackBits = 32773,
  cmpDeflateOld = 32946,
};

// Modified Huffman, Group 3 and Group 4: the bilevel fax codings.
inline bool IsTiffFaxCompression(Word Compression) {
  return Compression >= cmpModifiedHuffman && Compression <= cmpGroup4;
}

// The tags that describe a page's own picture: a writer sets them for the page it writes,
// and libtiff reads several to decode the picture (a depth, a sample format or per-sample
// values of another picture make it refuse the page). A colour profile or annotations
// belong to the picture they were made for. Metadata of the photo (EXIF, GPS, the camera's
// texts) is everything else.
bool IsTiffPageTag(Word Tag);
