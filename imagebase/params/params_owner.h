// What an image's parameters object asks of the I/O object that owns it. The I/O object
// derives from this interface; a parameters object without owner never calls it.
#pragma once

#include "platform/core/types.h"

class TPxBitmap;

class TIOParamsOwner {
 public:
  // The container the owner works on, or nullptr.
  virtual TPxBitmap* ParamsOwnerBitmap() = 0;
  // A new resolution: an attached image view takes it inside its locked update; without
  // such a view nothing happens.
  virtual void ParamsOwnerDpiXChanged(Integer dpi) = 0;
  virtual void ParamsOwnerDpiYChanged(Integer dpi) = 0;
  // The abort flag of the owner's running operation.
  virtual bool Aborting() const = 0;
  virtual void SetAborting(bool value) = 0;

 protected:
  ~TIOParamsOwner() = default;
};
