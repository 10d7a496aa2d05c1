// Field access by name and text, the way format plug-ins read and fill an image's
// parameters. Names arrive from outside the program: control characters are dropped and the
// letter case ignored; an index in a palette name is checked against the palette.
#include <string>

#include "imagebase/params/params.h"
#include "imagebase/params/params_name_table.h"
#include "imagebase/params/params_value_text.h"
#include "platform/core/text.h"

namespace {

constexpr std::string_view kInvalidProperty = "INVALID PROPERTY";
constexpr std::string_view kColorMapItem = "COLORMAPITEM";

bool IsControl(char c) { return Byte(c) < 32 || Byte(c) == 127; }

std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!IsControl(c)) out += c;
  return out;
}

std::string NormalisedName(std::string_view prop) {
  std::string name;
  name.reserve(prop.size());
  for (char c : prop)
    if (!IsControl(c)) name += AsciiUpper(c);
  return name;
}

// The palette index of a "COLORMAPITEMn" name (0 when n is not a number), or -1 when the
// palette has no such entry.
Integer ColorMapIndex(const TIOParamsVals& p, std::string_view name) {
  const Integer index = StrToIntDef(name.substr(kColorMapItem.size()), 0);
  return (index >= 0 && index < p.ColorMapCount()) ? index : -1;
}

}  // namespace

std::string TIOParamsVals::GetProperty(std::string_view Prop) const {
  const std::string name = NormalisedName(Prop);
  if (const TParamsNameEntry* entry = FindParamsName(name)) return entry->Get(*this);
  if (name.starts_with(kColorMapItem)) {
    const Integer index = ColorMapIndex(*this, name);
    if (index >= 0) return RGBToParamText(fColorMap[size_t(index)]);
  }
  return std::string(kInvalidProperty);
}

void TIOParamsVals::SetProperty(std::string_view Prop, std::string_view Value) {
  const std::string name = NormalisedName(Prop);
  const std::string value = WithoutControls(Value);
  if (const TParamsNameEntry* entry = FindParamsName(name)) {
    if (entry->Set) entry->Set(*this, value);
    return;
  }
  if (name.starts_with(kColorMapItem)) {
    const Integer index = ColorMapIndex(*this, name);
    if (index >= 0) fColorMap[size_t(index)] = ParamTextToRGB(value);
  }
}
