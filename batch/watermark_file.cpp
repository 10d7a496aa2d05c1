/*
 * Reads and writes a template's watermarks through one table, TemplateKeys, whose rows pair a key
 * name with a default text, a parser and a formatter. Reading takes the count, then runs the table
 * over one section per watermark, sends file text or default through the row's parser, and clamps
 * the numbers. Writing runs the same table the other way, so a key added there is both read and
 * written. Text that does not convert ends the read with EConvertError; a failed write is answered
 * with False.
 */
#include "batch/watermark_file.h"

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/fontstyles.h"
#include "batch/watermark_limits.h"
#include "platform/core/atomic_file.h"
#include "platform/core/exception.h"
#include "platform/core/ini_document.h"
#include "platform/core/inifile.h"
#include "platform/core/text.h"

namespace {

// Turns a key's text into its field, raising EConvertError when the text does not fit.
using TReadKey = std::function<void(TWatermarkOptions&, const std::string&)>;
using TWriteKey = std::function<std::string(const TWatermarkOptions&)>;

// Default is text in the file's own form, not a ready value: a missing key sends it through Read
// like any other text. A default that its own parser rejects would therefore raise EConvertError
// for files lacking that key.
struct TTemplateKey {
  const char* Name;
  const char* Default;
  TReadKey Read;
  TWriteKey Write;
};

// Being noreturn, it lets the converters below end in a call to it without a value to return.
[[noreturn]] void Unfit(const std::string& value, const char* what) {
  throw EConvertError("'" + value + "' is not a valid " + what);
}

Integer ToInteger(const std::string& value) {
  Integer v;
  if (!TryStrToInt(value, v)) Unfit(value, "integer value");
  return v;
}

// count is the number of ordinals, so the highest accepted value is count - 1: with a count of 5,
// "4" passes, "5" and "-1" raise. The test comes before the cast, so an ordinal outside the
// enumeration never becomes an E.
template <typename E>
E ToOrdinal(const std::string& value, int count) {
  const Integer v = ToInteger(value);
  if (v < 0 || v >= count) Unfit(value, "ordinal value");
  return E(v);
}

// Both the signed and the unsigned spelling of a 32-bit colour are taken, hence the 64-bit parse:
// "-1" and "4294967295" give the same colour. ColorText writes the signed one, so a file that held
// 4294967295 is saved with -1.
TColor ToColor(const std::string& value) {
  Int64 v;
  if (!TryStrToInt64(value, v) || v < INT32_MIN || v > Int64(UINT32_MAX)) Unfit(value, "colour value");
  return TColor(uint32_t(v));
}

// The words are tried first, then a number, where anything but 0 counts as true: "2" reads as true
// and is later written as "True".
bool ToBoolean(const std::string& value) {
  if (SameText(value, "True")) return true;
  if (SameText(value, "False")) return false;
  Integer v;
  if (TryStrToInt(value, v)) return v != 0;
  Unfit(value, "Boolean value");
}

std::string ColorText(TColor c) { return IntToStr(Int64(int32_t(c))); }

// A key's reading and writing built from the way its text converts and an accessor of its
// field (a generic lambda, so that one accessor serves the record and its const view).
template <typename Field, typename Parse, typename Format>
TTemplateKey Key(const char* name, const char* def, Field field, Parse parse, Format format) {
  // The closures copy field, parse and format, because the row outlives this call in the static
  // table.
  return {name, def, [=](TWatermarkOptions& o, const std::string& v) { field(o) = parse(v); },
          [=](const TWatermarkOptions& o) { return format(field(o)); }};
}
// No range is checked here; an integer that parses but is too large is brought in later by
// ClampToWatermarkLimits.
template <typename Field>
TTemplateKey IntKey(const char* name, const char* def, Field field) {
  return Key(name, def, field, ToInteger, [](Integer v) { return IntToStr(v); });
}
template <typename E, int Count, typename Field>
TTemplateKey EnumKey(const char* name, const char* def, Field field) {
  return Key(name, def, field, [](const std::string& v) { return ToOrdinal<E>(v, Count); },
             [](E v) { return IntToStr(int(v)); });
}
template <typename Field>
TTemplateKey ColorKey(const char* name, const char* def, Field field) {
  return Key(name, def, field, ToColor, ColorText);
}
template <typename Field>
TTemplateKey TextKey(const char* name, const char* def, Field field) {
  return Key(name, def, field, [](const std::string& v) { return v; }, [](const std::string& v) { return v; });
}

// The keys of a watermark's section in the order they are written, with their read defaults.
const std::vector<TTemplateKey>& TemplateKeys() {
  // Built once, on first use, and shared by reading and writing. The names are the file format:
  // after a rename, the key in existing files would no longer be found and its default would
  // silently replace the saved value. The order also decides which bad key of a section gets
  // reported, as the first one ends the read.
  static const std::vector<TTemplateKey> keys = {
      EnumKey<TWatermarkType, wt + 1>("WatermarkType", "0", [](auto& o) -> auto& { return o.WatermarkType; }),
      EnumKey<TWatermarkPosition, wpCenter + 1>("PositionZone", "2", [](auto& o) -> auto& { return o.PositionZone; }),
      IntKey("PosX", "2", [](auto& o) -> auto& { return o.PosX; }),
      IntKey("PosY", "2", [](auto& o) -> auto& { return o.PosY; }),
      TextKey("Text", "Sample Watermark", [](auto& o) -> auto& { return o.Text; }),
      TextKey("FontName", "Arial", [](auto& o) -> auto& { return o.TextFont.Name; }),
      IntKey("FontSize", "44", [](auto& o) -> auto& { return o.TextFont.Size; }),
      ColorKey("FontColor", "65535", [](auto& o) -> auto& { return o.TextFont.Color; }),
      Key("FontStyle", "", [](auto& o) -> auto& { return o.TextFont.Style; }, StringToFontStyles, FontStylesToString),
      EnumKey<TPxRenderOperation, kRenderOperationCount>("TextBlending", "0", [](auto& o) -> auto& { return o.TextBlending; }),
      IntKey("TextBlur", "0", [](auto& o) -> auto& { return o.TextBlur; }),
      IntKey("TextOpasity", "255", [](auto& o) -> auto& { return o.TextOpasity; }),
      Key("Shadow", "True", [](auto& o) -> auto& { return o.Shadow; }, ToBoolean,
          [](bool v) { return std::string(v ? "True" : "False"); }),
      IntKey("SOffsetX", "2", [](auto& o) -> auto& { return o.SOffsetX; }),
      IntKey("SOffsetY", "2", [](auto& o) -> auto& { return o.SOffsetY; }),
      ColorKey("SColor", "0", [](auto& o) -> auto& { return o.SColor; }),
      EnumKey<TPxRenderOperation, kRenderOperationCount>("SBlending", "0", [](auto& o) -> auto& { return o.SBlending; }),
      IntKey("SBlur", "0", [](auto& o) -> auto& { return o.SBlur; }),
      IntKey("SOpasity", "170", [](auto& o) -> auto& { return o.SOpasity; }),
      TextKey("LPath", "", [](auto& o) -> auto& { return o.LPath; }),
      IntKey("LOpasity", "255", [](auto& o) -> auto& { return o.LOpasity; }),
      EnumKey<TPxRenderOperation, kRenderOperationCount>("LBlending", "0", [](auto& o) -> auto& { return o.LBlending; }),
      IntKey("LScale", "100", [](auto& o) -> auto& { return o.LScale; }),
      ColorKey("LiColor", "8421504", [](auto& o) -> auto& { return o.LinesColor; }),
      IntKey("LiOpasity", "170", [](auto& o) -> auto& { return o.LinesOpasity; }),
      IntKey("LiECenterX", "30", [](auto& o) -> auto& { return o.LinesECenterX; }),
      IntKey("LiECenterY", "30", [](auto& o) -> auto& { return o.LinesECenterY; }),
      IntKey("LiThickness", "100", [](auto& o) -> auto& { return o.LinesThickness; }),
      IntKey("LiAngle", "0", [](auto& o) -> auto& { return o.LinesAngle; }),
      EnumKey<TPxRenderOperation, kRenderOperationCount>("LiBlending", "0", [](auto& o) -> auto& { return o.LinesBlending; }),
  };
  return keys;
}

std::string SectionName(size_t index) { return "Watermark" + IntToStr(Int64(index)); }

}  // namespace

// The count rules, not the sections present: with WatermarkNum 3 and only Watermark0 in the file,
// the other two are made wholly of defaults. A missing or negative count gives an empty array.
TWatermarksArray ReadWatermarks(const TIniDocument& doc) {
  const TIniLine* num = doc.FindKey("General", "WatermarkNum");
  const Integer count = num ? ToInteger(num->value) : 0;
  // Checked before the loop, since absent sections do not stop it and a huge count would build
  // that many default watermarks. Exactly kMaxTemplateWatermarks is still accepted.
  if (count > kMaxTemplateWatermarks)
    throw EConvertError("The template holds " + num->value + " watermarks, more than " +
                        IntToStr(kMaxTemplateWatermarks));
  TWatermarksArray watermarks;
  for (Integer i = 0; i < count; ++i) {
    const std::string section = SectionName(size_t(i));
    // Value-initialised, so that a field without a key in the table is zero and not indeterminate.
    TWatermarkOptions o{};
    for (const TTemplateKey& key : TemplateKeys()) {
      const TIniLine* line = doc.FindKey(section, key.Name);
      try {
        // Only a key that is not found takes the default; an empty value on a found line goes to
        // the parser as it stands.
        key.Read(o, line ? line->value : key.Default);
      } catch (const EConvertError& e) {
        // Raised anew to add the place, for example "[Watermark0] PosX: 'abc' is not a valid
        // integer value". One bad value gives up the whole template; no partial array is returned.
        throw EConvertError("[" + section + "] " + key.Name + ": " + e.Message());
      }
    }
    // A shared file's numbers are someone else's: the drawing takes them only as far as
    // the options window could have set them.
    ClampToWatermarkLimits(o);
    watermarks.push_back(std::move(o));
  }
  return watermarks;
}

TWatermarksArray ReadWatermarksFile(const std::string& file_name) {
  std::string text;
  const int error = ReadWholeFile(file_name, text);
  // Must precede the general error test, which would otherwise turn a file not yet there into an
  // exception.
  if (error == ENOENT) return {};
  if (error != 0) throw EFOpenError("Cannot open file \"" + file_name + "\". " + std::strerror(error));
  TIniDocument doc;
  doc.Parse(text);
  return ReadWatermarks(doc);
}

// When fewer watermarks are written than the file held, the surplus sections remain, but
// ReadWatermarks stops at the new WatermarkNum and does not reach them. Standard exceptions become
// False, so the caller has a single failure path.
bool WriteWatermarksFile(const std::string& file_name, const TWatermarksArray& watermarks) {
  try {
    TIniFile ini(file_name);
    ini.WriteInteger("General", "WatermarkNum", Integer(watermarks.size()));
    for (size_t i = 0; i < watermarks.size(); ++i)
      for (const TTemplateKey& key : TemplateKeys()) ini.WriteString(SectionName(i), key.Name, key.Write(watermarks[i]));
    return ini.UpdateFile();
  } catch (const std::exception&) {
    return false;
  }
}
