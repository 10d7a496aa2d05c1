/*
 * Runs the adjustments over the view's back buffer from the draw event that the constructor
 * installs and the destructor clears, so the view must outlive the engine.
 */
#include "app/renderengine.h"

#include "app/renderadjustments.h"
#include "platform/pximage/bitmap.h"
#include "platform/pximage/image_proc.h"
#include "ui/imageview.h"

TRenderEngine::TRenderEngine(TPxImageView* ImView) : SingleView(ImView) {
  SingleView->OnDrawBackBuffer = [this] { RenderEffects(); };
  SetDefaults();
}

TRenderEngine::~TRenderEngine() {
  if (SingleView) SingleView->OnDrawBackBuffer = nullptr;
}

void TRenderEngine::SetDefaults() {
  RenderOptions = DefaultRender;
  if (ShowImageEditButtons) ShowImageEditButtons(false);
}

void TRenderEngine::RenderEffects() {
  if (PreviewIsNeutral(RenderOptions)) return;
  const TRenderRects r = SingleView->GetRenderRectangles();
  if (r.dxDst <= 0 || r.dyDst <= 0) return;
  TPxBitmap& back = SingleView->BackBuffer();
  // A picture that covers the buffer in both directions is processed in place; one of 800 by 500
  // in a buffer of 800 by 600 takes the copy below, because its height falls short.
  if (r.dxDst >= back.Width() && r.dyDst >= back.Height()) {
    TPxImageProc proc(&back);
    ApplyAdjustments(proc, RenderOptions);
    return;
  }
  // Only the picture is processed: the margins beside it keep the background.
  TPxBitmap picture(r.dxDst, r.dyDst, px24RGB);
  if (picture.IsEmpty() || !back.CopyRectTo(picture, r.xDst, r.yDst, 0, 0, r.dxDst, r.dyDst)) return;
  TPxImageProc proc(&picture);
  ApplyAdjustments(proc, RenderOptions);
  picture.CopyRectTo(back, 0, 0, r.xDst, r.yDst, r.dxDst, r.dyDst);
}
