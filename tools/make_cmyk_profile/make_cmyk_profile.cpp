// Writes the built-in CMYK profile: an ICC version 2.2 output profile, CMYK data and Lab
// connection space, built from the ink model, stored deflated as a C++ source file.
//   make_cmyk_profile <output.cpp> [profile.icc]
#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ink_model.h"

namespace {

constexpr char kDescription[] = "Brackwater Press CMYK (ink model)";
constexpr char kCopyright[] = "Copyright the Brackwater developers, free to use and redistribute";
constexpr cmsUInt32Number kDeviceGrid = 11;  // CMYK -> Lab
constexpr cmsUInt32Number kLabGrid = 17;     // Lab -> CMYK

int InkToLabSampler(const cmsUInt16Number In[], cmsUInt16Number Out[], void*) {
  const cmsCIELab lab = InkToLab(In[0] / 65535.0, In[1] / 65535.0, In[2] / 65535.0, In[3] / 65535.0);
  cmsFloat2LabEncodedV2(Out, &lab);
  return TRUE;
}

// Black generation: black replaces the part of the gray component above a quarter.
float BlackFor(float gray_component) { return std::clamp((gray_component - 0.25f) / 0.75f, 0.0f, 1.0f); }

// Distance between what the inks print and the target, in the encoded Lab domain.
float Miss(const cmsPipeline* forward, const float target[3], const float cmyk[4]) {
  float lab[3];
  cmsPipelineEvalFloat(cmyk, lab, forward);
  float d = 0;
  for (int i = 0; i < 3; ++i) d += (lab[i] - target[i]) * (lab[i] - target[i]);
  return d;
}

// The CMY that print the target over a fixed black, searched from a few starting points
// because the search can stall near the edge of the gamut.
void SolveCmy(const cmsPipeline* forward, const float target[4], float best[4]) {
  static const float kStarts[][3] = {{0.3f, 0.3f, 0.3f}, {0.05f, 0.05f, 0.05f}, {0.7f, 0.7f, 0.7f}, {0.9f, 0.5f, 0.5f},
                                     {0.5f, 0.9f, 0.5f}, {0.5f, 0.5f, 0.9f}};
  float best_miss = -1;
  for (const auto& start : kStarts) {
    float hint[4] = {start[0], start[1], start[2], target[3]};
    float cmyk[4] = {0, 0, 0, target[3]};
    cmsPipelineEvalReverseFloat(const_cast<float*>(target), cmyk, hint, forward);
    cmyk[3] = target[3];
    const float miss = Miss(forward, target, cmyk);
    if (best_miss < 0 || miss < best_miss) {
      best_miss = miss;
      std::copy(cmyk, cmyk + 4, best);
    }
  }
}

int LabToInkSampler(const cmsUInt16Number In[], cmsUInt16Number Out[], void* cargo) {
  const cmsPipeline* forward = static_cast<const cmsPipeline*>(cargo);
  float target[4] = {In[0] / 65535.0f, In[1] / 65535.0f, In[2] / 65535.0f, 0.0f};
  float cmyk[4];
  SolveCmy(forward, target, cmyk);
  target[3] = BlackFor(std::min({cmyk[0], cmyk[1], cmyk[2]}));
  SolveCmy(forward, target, cmyk);
  for (int i = 0; i < 4; ++i) Out[i] = cmsUInt16Number(std::clamp(cmyk[i], 0.0f, 1.0f) * 65535.0f + 0.5f);
  return TRUE;
}

cmsPipeline* SampledPipeline(cmsUInt32Number inputs, cmsUInt32Number outputs, cmsUInt32Number grid,
                             cmsSAMPLER16 sampler, void* cargo) {
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, inputs, outputs);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, grid, inputs, outputs, nullptr);
  if (!lut || !clut || !cmsStageSampleCLut16bit(clut, sampler, cargo, 0) ||
      !cmsPipelineInsertStage(lut, cmsAT_END, clut))
    return nullptr;
  return lut;
}

bool SetText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  const bool ok = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
  cmsMLUfree(mlu);
  return ok;
}

std::vector<unsigned char> BuildProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(profile, 2.2);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
  cmsPipeline* forward = SampledPipeline(4, 3, kDeviceGrid, InkToLabSampler, nullptr);
  cmsPipeline* reverse = forward ? SampledPipeline(3, 4, kLabGrid, LabToInkSampler, forward) : nullptr;
  std::vector<unsigned char> bytes;
  cmsUInt32Number size = 0;
  if (reverse && SetText(profile, cmsSigProfileDescriptionTag, kDescription) &&
      SetText(profile, cmsSigCopyrightTag, kCopyright) &&
      cmsWriteTag(profile, cmsSigMediaWhitePointTag, const_cast<cmsCIEXYZ*>(cmsD50_XYZ())) &&
      cmsWriteTag(profile, cmsSigAToB0Tag, forward) && cmsWriteTag(profile, cmsSigBToA0Tag, reverse) &&
      cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) bytes.clear();
  }
  if (reverse) cmsPipelineFree(reverse);
  if (forward) cmsPipelineFree(forward);
  cmsCloseProfile(profile);
  return bytes;
}

// The engine stamps the header with the time of saving; a fixed date makes every run of
// the generator give the same bytes.
void FixCreationDate(std::vector<unsigned char>& profile) {
  const unsigned short date[6] = {2015, 7, 5, 12, 0, 0};
  for (int i = 0; i < 6 && profile.size() >= 36; ++i) {
    profile[24 + 2 * i] = static_cast<unsigned char>(date[i] >> 8);
    profile[25 + 2 * i] = static_cast<unsigned char>(date[i]);
  }
}

std::vector<unsigned char> Deflate(const std::vector<unsigned char>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<unsigned char> packed(size);
  if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  packed.resize(size);
  return packed;
}

bool WriteSource(const std::string& path, const std::vector<unsigned char>& packed, size_t unpacked) {
  std::ofstream out(path, std::ios::binary);
  out << "// Generated by tools/make_cmyk_profile from its ink model; do not edit.\n"
         "#include \"imagebase/cms/cms_builtin_cmyk_data.h\"\n\n"
         "const size_t kBuiltinCmykProfileSize = " << unpacked << ";\n"
         "const size_t kBuiltinCmykProfileDeflatedSize = " << packed.size() << ";\n"
         "const unsigned char kBuiltinCmykProfileDeflated[] = {";
  for (size_t i = 0; i < packed.size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    out << ' ' << unsigned(packed[i]) << ',';
  }
  out << "\n};\n";
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output.cpp> [profile.icc]\n", argv[0]);
    return 2;
  }
  std::vector<unsigned char> profile = BuildProfile();
  FixCreationDate(profile);
  const std::vector<unsigned char> packed = profile.empty() ? profile : Deflate(profile);
  if (packed.empty() || !WriteSource(argv[1], packed, profile.size())) {
    std::fprintf(stderr, "could not build the profile\n");
    return 1;
  }
  if (argc > 2) {
    std::ofstream icc(argv[2], std::ios::binary);
    icc.write(reinterpret_cast<const char*>(profile.data()), std::streamsize(profile.size()));
  }
  std::printf("%zu bytes, %zu deflated\n", profile.size(), packed.size());
  return 0;
}
