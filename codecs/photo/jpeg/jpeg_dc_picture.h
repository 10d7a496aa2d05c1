// A JPEG picture at an eighth of its size made from the DC coefficient of each block, which
// is what the library's eighth-size decode gives for a component sampled at the full rate
// (other components are taken a block to a pixel and spread over the pixels they cover):
// enough for a thumbnail, without decoding a single coefficient again.
#pragma once

#include <vector>

#include "codecs/photo/jpeg/jpeg_lib.h"

class TPxBitmap;

struct TJpegDcPlane {
  std::vector<JCOEF> Dcs;  // Width x Height, row after row
  JDIMENSION Width = 0, Height = 0;
  int HSampling = 1, VSampling = 1;
  int Quantizer = 1;  // the DC step of the component's quantisation table
};

// Whether the picture of this colour space can be made from DC planes: gray, YCbCr, RGB.
bool DcPictureSupports(J_COLOR_SPACE Space, int Components);

// Fills Picture (Width x Height pixels: 8-bit gray for one plane, else 24-bit colour) from
// the planes. False for a colour space DcPictureSupports refuses.
bool MakeDcPicture(J_COLOR_SPACE Space, const std::vector<TJpegDcPlane>& Planes, JDIMENSION Width, JDIMENSION Height,
                   TPxBitmap& Picture);
