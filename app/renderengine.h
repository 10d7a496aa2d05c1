// The viewer's adjustments and their live preview: the preview never touches the photo; it
// processes what the image view has just composed into its back buffer, on every repaint.
#pragma once

#include <functional>

#include "app/imptypes.h"

class TPxImageView;

class TRenderEngine {
 public:
  // Installs itself as the view's back-buffer event.
  explicit TRenderEngine(TPxImageView* ImView);
  ~TRenderEngine();

  // True while the viewer puts its controls to the stored values: their events must not
  // write back.
  bool ChangingValues() const { return CValue; }
  void SetChangingValues(bool Value) { CValue = Value; }

  // Back to the neutral values; the viewer's Apply and Revert buttons go off.
  void SetDefaults();
  // The live preview of the back buffer.
  void RenderEffects();

  bool CValue = false;
  TPxImageView* SingleView;
  TRenderOptions RenderOptions;
  const TRenderOptions DefaultRender{};
  // The viewer's ShowImageEditButtons.
  std::function<void(bool State)> ShowImageEditButtons;
};
