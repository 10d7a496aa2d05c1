// Photoshop files and streams. The layer transfer into an image view's own layers has no
// counterpart here (the views of this system show one image), so the layers read go to
// the container's transparency as described below, and a save writes the container alone.
#include "codecs/photo/psd/psd.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/image_io.h"

namespace {

// A file of a single layer keeps that layer's transparency: placed where the layer lies,
// transparent around it, cut to the picture.
void TakeLayerAlpha(const TPxLayer& layer, TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  TPxBitmap& alpha = bitmap.AlphaChannel();
  alpha.Fill(0);
  const TPxBitmap* layer_alpha = layer.Bitmap.AlphaChannelIfAny();
  for (int y = 0; y < layer.Bitmap.Height(); ++y) {
    const int ty = y + layer.PosY;
    if (ty < 0 || ty >= alpha.Height()) continue;
    Byte* out = alpha.GetScanLine(ty);
    const Byte* in = layer_alpha ? layer_alpha->GetScanLine(y) : nullptr;
    for (int x = 0; x < layer.Bitmap.Width(); ++x) {
      const int tx = x + layer.PosX;
      if (tx >= 0 && tx < alpha.Width()) out[tx] = in ? in[x] : 255;
    }
  }
  alpha.SyncFull();
}

TPxLoadStep PsdLoad(TIOParamsVals& params) {
  TPxLoadStep step;
  step.FileType = ftPSD;
  step.Read = [&params](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    TPxLayerList layers;
    // PSD_LoadLayers asks for the layers in place of the merged image, for a view with
    // layers of its own to take them; here they would go nowhere and the load would deliver
    // no picture, so the merged image is read whatever the field says.
    DecodePhotoshop(S, &B, params, R, false, &layers);
    if (layers.size() == 1 && !params.GetThumbnail()) TakeLayerAlpha(*layers.front(), B);
  };
  return step;
}

TPxSaveStep PsdSave(TIOParamsVals& params) {
  TPxSaveStep step;
  step.FileType = ftPSD;
  step.Write = [&params](TStream& S, TPxBitmap& B, TProgressRec& R) { EncodePhotoshop(S, params, R, B, {}); };
  return step;
}

}  // namespace

void TPxImageIO::LoadFromFilePSD(const std::string& FileName) {
  if (Deferred(&TPxImageIO::LoadFromFilePSD, FileName)) return;
  LoadFileProtocol(FileName, PsdLoad(Params()));
}

void TPxImageIO::LoadFromStreamPSD(TStream& Stream) {
  if (Deferred(&TPxImageIO::LoadFromStreamPSD, Stream)) return;
  LoadStreamProtocol(Stream, PsdLoad(Params()));
}

void TPxImageIO::SaveToFilePSD(const std::string& FileName) {
  if (Deferred(&TPxImageIO::SaveToFilePSD, FileName)) return;
  SaveFileProtocol(FileName, PsdSave(Params()));
}

void TPxImageIO::SaveToStreamPSD(TStream& Stream) {
  if (Deferred(&TPxImageIO::SaveToStreamPSD, Stream)) return;
  SaveStreamProtocol(Stream, PsdSave(Params()));
}
