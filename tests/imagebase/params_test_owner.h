// A stand-in for the I/O object that owns a parameters object: it holds an image and an
// abort flag and records the resolutions an attached view would have been given.
#pragma once

#include <vector>

#include "imagebase/params/params_owner.h"
#include "platform/pximage/bitmap.h"

class TFakeParamsOwner : public TIOParamsOwner {
 public:
  TPxBitmap* ParamsOwnerBitmap() override { return HasBitmap ? &Bitmap : nullptr; }
  void ParamsOwnerDpiXChanged(Integer dpi) override { ViewDpiX.push_back(dpi); }
  void ParamsOwnerDpiYChanged(Integer dpi) override { ViewDpiY.push_back(dpi); }
  bool Aborting() const override { return Abort; }
  void SetAborting(bool value) override { Abort = value; }

  bool HasBitmap = true;
  TPxBitmap Bitmap;
  std::vector<Integer> ViewDpiX, ViewDpiY;
  bool Abort = false;
};
