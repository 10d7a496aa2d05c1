// Bringing a picture's colours to those of another rendering of the same scene (a camera's
// own small preview beside a picture developed from its sensor data).
//
// Each channel's values are remapped so that their distribution becomes the reference's
// (histogram matching): a value below a share q of the picture's samples of that channel
// becomes the value below the same share q of the reference's. This follows the reference's
// levels, contrast and colour balance at once and, unlike matching means or end points alone,
// is not thrown by a few clipped highlights; a tone curve that is the same everywhere keeps
// the picture's own detail. The mapping of each channel rises with the value, so no tone
// turns over.
//
// Black bars framing the reference (a preview of 4:3 proportions around a 3:2 picture) are
// no part of the scene and are left out of its distribution.
#pragma once

class TPxBitmap;

// Remaps Bitmap (px24RGB or px48RGB) channel by channel towards Reference (any format that
// converts to 24 bits). Answers False, changing nothing, when either holds no image, the
// picture's format is another one, or the reference holds nothing but its black frame.
bool PxMatchChannelsTo(TPxBitmap& Bitmap, const TPxBitmap& Reference);
