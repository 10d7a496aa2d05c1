// One watermark of the template being edited in the viewer: its options and the one or two
// layers of the image view that show it above the photo (layer 0). The layers are rendered
// at the photo's pixel size by the same drawing the save threads use, so the view shows
// what a saved file receives. The layers belong to the view; the template adds and removes
// them.
#pragma once

#include <string>

#include "app/imptypes.h"
#include "ui/imageview.h"

struct TWatermarkSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TWatermarkSize&) const = default;
};

class TWatermark {
 public:
  // A text watermark: its main layer and, directly below it, its shadow layer.
  TWatermark(int MIndex, int SIndex, const TWatermarkOptions& WOptions, TWatermarkSize MSize, TPxLayer* MLayer,
             TPxLayer* SLayer);
  // A logo or lines watermark: one layer.
  TWatermark(int MIndex, const TWatermarkOptions& WOptions, TWatermarkSize MSize, TPxLayer* MLayer);

  // Indexes of the layers in the view; the template renumbers them when layers below go.
  int MainLayerIndex() const { return MainIndex; }
  void SetMainLayerIndex(int index) { MainIndex = index; }
  int ShadowLayerIndex() const { return ShadowIndex; }
  void SetShadowLayerIndex(int index) { ShadowIndex = index; }
  TPxLayer* MainLayer() const { return MainLayer_; }
  TPxLayer* ShadowLayer() const { return ShadowLayer_; }
  TWatermarkSize ImageMainSize() const { return MainImageSize; }

  // After a new photo has loaded: shows the layers again, rendered for its size.
  void RefreshWatermark(TWatermarkSize MSize);
  // While the main layer is dragged: its position becomes the zone and offsets.
  void SetRealWatermarkXY();

  const TWatermarkOptions& WatermarkOptions() const { return Options; }
  // What the watermark list shows: the text, the logo's file name, or "Lines".
  std::string Name() const;
  TWatermarkType WatermarkType() const { return Options.WatermarkType; }

  int PosX() const { return Options.PosX; }
  void SetPosX(int v);
  int PosY() const { return Options.PosY; }
  void SetPosY(int v);
  TWatermarkPosition Position() const { return Options.PositionZone; }
  void SetPosition(TWatermarkPosition v);
  const std::string& Text() const { return Options.Text; }
  void SetText(const std::string& v);
  const TWatermarkFont& TextFont() const { return Options.TextFont; }
  void SetTextFont(const TWatermarkFont& v);
  TPxRenderOperation TextBlending() const { return Options.TextBlending; }
  void SetTextBlending(TPxRenderOperation v);
  int TextOpasity() const { return Options.TextOpasity; }
  void SetTextOpasity(int v);
  int TextBlur() const { return Options.TextBlur; }
  void SetTextBlur(int v);
  bool Shadow() const { return Options.Shadow; }
  void SetShadow(bool v);
  int ShadowOffsetX() const { return Options.SOffsetX; }
  void SetShadowOffsetX(int v);
  int ShadowOffsetY() const { return Options.SOffsetY; }
  void SetShadowOffsetY(int v);
  TColor ShadowColor() const { return Options.SColor; }
  void SetShadowColor(TColor v);
  TPxRenderOperation ShadowBlending() const { return Options.SBlending; }
  void SetShadowBlending(TPxRenderOperation v);
  int ShadowBlur() const { return Options.SBlur; }
  void SetShadowBlur(int v);
  int ShadowOpasity() const { return Options.SOpasity; }
  void SetShadowOpasity(int v);
  const std::string& LogoPath() const { return Options.LPath; }
  void SetLogoPath(const std::string& v);
  int LogoOpasity() const { return Options.LOpasity; }
  void SetLogoOpasity(int v);
  int LogoScale() const { return Options.LScale; }
  void SetLogoScale(int v);
  TPxRenderOperation LogoBlending() const { return Options.LBlending; }
  void SetLogoBlending(TPxRenderOperation v);
  TColor LinesColor() const { return Options.LinesColor; }
  void SetLinesColor(TColor v);
  int LinesOpasity() const { return Options.LinesOpasity; }
  void SetLinesOpasity(int v);
  int LinesEmptyCenterX() const { return Options.LinesECenterX; }
  void SetLinesEmptyCenterX(int v);
  int LinesEmptyCenterY() const { return Options.LinesECenterY; }
  void SetLinesEmptyCenterY(int v);
  int LinesThickness() const { return Options.LinesThickness; }
  void SetLinesThickness(int v);
  int LinesAngle() const { return Options.LinesAngle; }
  void SetLinesAngle(int v);
  TPxRenderOperation LinesBlending() const { return Options.LinesBlending; }
  void SetLinesBlending(TPxRenderOperation v);

 private:
  void AssignOptions(const TWatermarkOptions& WOptions);
  void Render();
  void ApplyLayerSettings();
  void PlaceLayers();
  void PlaceShadow();
  void RenderTextLayers();
  void RenderLogoLayer();
  void RenderLinesLayer();

  int MainIndex = 0;
  int ShadowIndex = -1;
  TPxLayer* MainLayer_ = nullptr;
  TPxLayer* ShadowLayer_ = nullptr;
  TWatermarkOptions Options;
  TWatermarkSize MainImageSize;
};
