/*
 * Keeps one watermark's options and its view layers in step: every setter stores the new value and
 * then updates only what depends on it. Values drawn into the pixels, such as text, font, blur or
 * line angle, need a new rendering; blending and opacity are plain layer settings, and positions
 * are worked out from the picture's size. Rendering therefore comes before placing wherever the
 * size may change. SetRealWatermarkXY runs backwards, from a layer's position to the options.
 */
#include "batch/watermark.h"

#include <filesystem>

#include "batch/watermark_draw.h"

// The image size is set before the body runs because lines are rendered at that size.
// AssignOptions must come before ApplyLayerSettings, which places the layers by the size of the
// rendered bitmap.
TWatermark::TWatermark(int MIndex, int SIndex, const TWatermarkOptions& WOptions, TWatermarkSize MSize,
                       TPxLayer* MLayer, TPxLayer* SLayer)
    : MainIndex(MIndex), ShadowIndex(SIndex), MainLayer_(MLayer), ShadowLayer_(SLayer), MainImageSize(MSize) {
  AssignOptions(WOptions);
  ApplyLayerSettings();
}

// The shadow layer stays null and its index -1; the shadow code tests for that null before it
// touches the layer.
TWatermark::TWatermark(int MIndex, const TWatermarkOptions& WOptions, TWatermarkSize MSize, TPxLayer* MLayer)
    : MainIndex(MIndex), MainLayer_(MLayer), MainImageSize(MSize) {
  AssignOptions(WOptions);
  ApplyLayerSettings();
}

std::string TWatermark::Name() const {
  switch (Options.WatermarkType) {
    case wtText: return Options.Text.empty() ? "[No Text]" : Options.Text;
    case wtLogo:
      return Options.LPath.empty() ? "[No Image File]" : std::filesystem::path(Options.LPath).filename().string();
    case wtLines: return "Lines";
    default: return "";
  }
}

void TWatermark::RefreshWatermark(TWatermarkSize MSize) {
  if (Options.WatermarkType == wtText && Options.Shadow && ShadowLayer_) ShadowLayer_->Visible = true;
  // Shown before rendering, so that Render can hide the layer again when there is nothing to draw.
  // Lines rely on this line, as their rendering never changes the visibility.
  MainLayer_->Visible = true;
  MainImageSize = MSize;
  Render();
  ApplyLayerSettings();
}

void TWatermark::AssignOptions(const TWatermarkOptions& WOptions) {
  Options = WOptions;
  Render();
}

void TWatermark::Render() {
  switch (Options.WatermarkType) {
    case wtText: RenderTextLayers(); break;
    case wtLogo: RenderLogoLayer(); break;
    case wtLines: RenderLinesLayer(); break;
    default: break;
  }
}

// Copies the settings the view composes with; no pixels are redrawn. The type decides which group
// of options is used.
void TWatermark::ApplyLayerSettings() {
  switch (Options.WatermarkType) {
    case wtText:
      MainLayer_->Operation = Options.TextBlending;
      MainLayer_->Transparency = Options.TextOpasity;
      if (ShadowLayer_) {
        ShadowLayer_->Operation = Options.SBlending;
        ShadowLayer_->Transparency = Options.SOpasity;
      }
      PlaceLayers();
      break;
    case wtLogo:
      MainLayer_->Operation = Options.LBlending;
      MainLayer_->Transparency = Options.LOpasity;
      PlaceLayers();
      break;
    case wtLines:
      MainLayer_->Operation = Options.LinesBlending;
      MainLayer_->Transparency = Options.LinesOpasity;
      // The lines picture is as large as the photo, so it starts at the corner and the zone and
      // offsets play no part.
      MainLayer_->PosX = MainLayer_->PosY = 0;
      break;
    default: break;
  }
}

// Needs the main layer's current bitmap, since its size counts in all zones but the left top. With
// a 1000 x 800 image, a 200 x 50 layer, the right bottom zone and offsets 10 and 20, the layer
// goes to X = 1000 - 10 - 200 = 790 and Y = 800 - 20 - 50 = 730.
void TWatermark::PlaceLayers() {
  const TWatermarkPoint at =
      WatermarkOrigin(Options, MainImageSize.Width, MainImageSize.Height, MainLayer_->Width(), MainLayer_->Height());
  MainLayer_->PosX = at.X;
  MainLayer_->PosY = at.Y;
  if (Options.WatermarkType == wtText && Options.Shadow) PlaceShadow();
}

// The offsets count from the main layer's position, so that layer has to be placed first.
void TWatermark::PlaceShadow() {
  if (!ShadowLayer_) return;
  ShadowLayer_->PosX = MainLayer_->PosX + Options.SOffsetX;
  ShadowLayer_->PosY = MainLayer_->PosY + Options.SOffsetY;
}

void TWatermark::RenderTextLayers() {
  if (Options.Text.empty()) {
    MainLayer_->Visible = false;
    return;
  }
  MainLayer_->Visible = true;
  // Both pictures are made in local bitmaps and moved into the layers only when all that is needed
  // has succeeded; a failure hides the layers but leaves their bitmaps as they were.
  TPxBitmap text, shadow;
  const bool drawn = RenderWatermarkText(Options, text) &&
                     (!Options.Shadow || !ShadowLayer_ || RenderWatermarkShadow(text, Options, shadow));
  if (!drawn) {
    MainLayer_->Visible = false;
    if (ShadowLayer_) ShadowLayer_->Visible = false;
    return;
  }
  if (Options.Shadow && ShadowLayer_) {
    ShadowLayer_->Bitmap() = std::move(shadow);
    // A rendering that failed earlier hid the shadow; a good one shows it again.
    ShadowLayer_->Visible = true;
  }
  // Moved last: the shadow above is derived from this picture.
  MainLayer_->Bitmap() = std::move(text);
}

void TWatermark::RenderLogoLayer() {
  TPxBitmap logo;
  if (!RenderWatermarkLogo(Options, logo)) {
    MainLayer_->Visible = false;
    return;
  }
  MainLayer_->Bitmap() = std::move(logo);
  MainLayer_->Visible = true;
}

void TWatermark::RenderLinesLayer() {
  TPxBitmap lines;
  if (RenderWatermarkLines(Options, MainImageSize.Width, MainImageSize.Height, lines)) MainLayer_->Bitmap() = std::move(lines);
}

void TWatermark::SetRealWatermarkXY() {
  const int W = MainImageSize.Width, H = MainImageSize.Height;
  const int L = MainLayer_->PosX, T = MainLayer_->PosY;
  const int w = MainLayer_->Width(), h = MainLayer_->Height();
  const int c = W / 2;
  const bool top = H / 2 >= T;
  const TWatermarkPosition left_zone = top ? wpLeftTop : wpLeftBottom;
  const TWatermarkPosition right_zone = top ? wpRightTop : wpRightBottom;
  const int pos_y = top ? T : H - h - T;
  bool left;
  if (c - L > 0 && c - (L + w) > 0) left = true;
  else if (c - L < 0 && c - (L + w) < 0) left = false;
  else if (c - L > 0 && c - (L + w) < 0) left = w / 2 < c - L;
  else {
    // An edge exactly on the centre line: the options stay as they were.
    if (Options.WatermarkType == wtText) PlaceShadow();
    return;
  }
  Options.PositionZone = left ? left_zone : right_zone;
  Options.PosX = left ? L : W - (w + L);
  Options.PosY = pos_y;
  if (Options.WatermarkType == wtText) PlaceShadow();
}

// In the centre zone the offset is stored but the layer does not move.
void TWatermark::SetPosX(int v) {
  Options.PosX = v;
  PlaceLayers();
}
void TWatermark::SetPosY(int v) {
  Options.PosY = v;
  PlaceLayers();
}
void TWatermark::SetPosition(TWatermarkPosition v) {
  Options.PositionZone = v;
  PlaceLayers();
}
void TWatermark::SetText(const std::string& v) {
  Options.Text = v;
  RenderTextLayers();
}
void TWatermark::SetTextFont(const TWatermarkFont& v) {
  Options.TextFont = v;
  RenderTextLayers();
  // A new font changes the picture's size, which moves its corner in the right, bottom and centre
  // zones.
  PlaceLayers();
}
void TWatermark::SetTextBlending(TPxRenderOperation v) {
  Options.TextBlending = v;
  MainLayer_->Operation = v;
}
void TWatermark::SetTextOpasity(int v) {
  Options.TextOpasity = v;
  MainLayer_->Transparency = v;
}
// The shadow is made from the already blurred text, so this blur softens both pictures.
void TWatermark::SetTextBlur(int v) {
  Options.TextBlur = v;
  RenderTextLayers();
}
void TWatermark::SetShadow(bool v) {
  // Stored first because RenderTextLayers reads it to decide whether a shadow picture is made at
  // all.
  Options.Shadow = v;
  if (ShadowLayer_) ShadowLayer_->Visible = v;
  RenderTextLayers();
  // A shadow switched on follows the text it was away from.
  if (v) PlaceShadow();
}
void TWatermark::SetShadowOffsetX(int v) {
  Options.SOffsetX = v;
  if (ShadowLayer_) ShadowLayer_->PosX = MainLayer_->PosX + v;
}
void TWatermark::SetShadowOffsetY(int v) {
  Options.SOffsetY = v;
  if (ShadowLayer_) ShadowLayer_->PosY = MainLayer_->PosY + v;
}
void TWatermark::SetShadowColor(TColor v) {
  Options.SColor = v;
  RenderTextLayers();
}
void TWatermark::SetShadowBlending(TPxRenderOperation v) {
  Options.SBlending = v;
  if (ShadowLayer_) ShadowLayer_->Operation = v;
}
void TWatermark::SetShadowBlur(int v) {
  Options.SBlur = v;
  RenderTextLayers();
}
void TWatermark::SetShadowOpasity(int v) {
  Options.SOpasity = v;
  if (ShadowLayer_) ShadowLayer_->Transparency = v;
}
void TWatermark::SetLogoPath(const std::string& v) {
  Options.LPath = v;
  RenderLogoLayer();
  // A new file may have another size, so the logo is placed again after it is rendered.
  PlaceLayers();
}
void TWatermark::SetLogoOpasity(int v) {
  Options.LOpasity = v;
  MainLayer_->Transparency = v;
}
void TWatermark::SetLogoScale(int v) {
  Options.LScale = v;
  RenderLogoLayer();
  PlaceLayers();
}
void TWatermark::SetLogoBlending(TPxRenderOperation v) {
  Options.LBlending = v;
  MainLayer_->Operation = v;
}
void TWatermark::SetLinesColor(TColor v) {
  Options.LinesColor = v;
  RenderLinesLayer();
}
void TWatermark::SetLinesOpasity(int v) {
  Options.LinesOpasity = v;
  MainLayer_->Transparency = v;
}
void TWatermark::SetLinesEmptyCenterX(int v) {
  Options.LinesECenterX = v;
  RenderLinesLayer();
}
void TWatermark::SetLinesEmptyCenterY(int v) {
  Options.LinesECenterY = v;
  RenderLinesLayer();
}
void TWatermark::SetLinesThickness(int v) {
  Options.LinesThickness = v;
  RenderLinesLayer();
}
void TWatermark::SetLinesAngle(int v) {
  Options.LinesAngle = v;
  RenderLinesLayer();
}
void TWatermark::SetLinesBlending(TPxRenderOperation v) {
  Options.LinesBlending = v;
  MainLayer_->Operation = v;
}
