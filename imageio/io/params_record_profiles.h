// The colour profiles of the parameter record: a byte count, then the profile's bytes.
#pragma once

#include <memory>

#include "imagebase/cms/icc.h"
#include "imageio/io/params_record_io.h"

// A profile the object does not have is written empty, without creating it. The engine's
// sRGB profile has no bytes of its own; it is written as the engine's sRGB bytes, so it
// comes back as sRGB instead of as no profile.
inline void RecordProfile(TRecordWriter& io, Integer from, const std::unique_ptr<TPxICC>& icc) {
  if (!io.Has(from)) return;
  if (icc && icc->RawLength() > 0) io.Bytes(std::vector<Byte>(icc->Raw(), icc->Raw() + icc->RawLength()), "");
  else if (icc && icc->IsSRGB()) io.Bytes(SRGBProfileBytes(), "");
  else io.Bytes({}, "");
}

inline void RecordProfile(TRecordReader& io, Integer from, std::unique_ptr<TPxICC>& icc) {
  if (!io.Has(from)) return;
  std::vector<Byte> bytes;
  io.Bytes(bytes, "a colour profile");
  if (io.CheckOnly()) return;
  if (bytes.empty()) {
    if (icc) icc->Clear();
    return;
  }
  if (!icc) icc = std::make_unique<TPxICC>();
  if (IsSRGBProfileBytes(bytes.data(), bytes.size())) icc->Assign_sRGBProfile();
  else icc->LoadFromBuffer(bytes.data(), Integer(bytes.size()));
}
