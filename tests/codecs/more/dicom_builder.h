// Reading DICOM files in the tests, and small DICOM files written by the tests themselves (explicit little-endian), for layouts
// the reference tools do not make from a picture: 16-bit signed frames, palettes, planar
// colour, damaged lengths. The tools then convert them to the other transfer syntaxes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/more/dicom/dicom.h"
#include "tests/codecs/more/codec_harness.h"
#include "tests/support/tool_files.h"

namespace bwtest {

// One read of a file in memory, with its abort flag and reason.
struct DicomRead {
  TPxBitmap bitmap;
  TIOParamsVals params;
  ProgressProbe progress;
  TFailureReason reason;
};

inline void ReadDicom(const Bytes& bytes, DicomRead& out, bool preview = false) {
  out.progress.rec.Reason = &out.reason;
  TPxMemStream s(bytes.data(), Int64(bytes.size()));
  DecodeDicom(s, out.params, &out.bitmap, out.progress.rec, preview);
}

// Every sample of the image: words of a px16g, bytes of every row otherwise.
inline std::vector<int> SamplesOf(const TPxBitmap& b) {
  std::vector<int> out;
  for (int y = 0; y < b.Height(); ++y) {
    const Byte* row = b.GetScanLine(y);
    if (b.PixelFormat() == px16g) {
      for (int x = 0; x < b.Width(); ++x) out.push_back(reinterpret_cast<const Word*>(row)[x]);
    } else {
      const int per = b.PixelFormat() == px24RGB ? 3 : 1;
      for (int x = 0; x < b.Width() * per; ++x) out.push_back(row[x]);
    }
  }
  return out;
}

// dcm2pnm's frame with the file's first window, as 16-bit samples.
inline bool ToolFrame16(const ToolFileSet& files, const std::string& name, int frame, PnmImage& out) {
  const std::string png = files.path(name + std::to_string(frame) + ".png");
  const std::string pgm = files.path(name + std::to_string(frame) + ".pgm");
  // dcm2pnm renders compressed frames only once dcmdjpeg has expanded them.
  const std::string plain = files.path(name + ".plain.dcm");
  const std::string cmd = "(dcmdjpeg " + Quote(files.path(name)) + " " + Quote(plain) + " 2>/dev/null || cp " +
                          Quote(files.path(name)) + " " + Quote(plain) + ") && dcm2pnm -q +Wi 1 +F " + std::to_string(frame + 1) + " +on2 " + Quote(plain) +
                          " " + Quote(png) + " && " + kConvert + " " + Quote(png) + " -depth 16 " + Quote(pgm);
  return Run(cmd).exit_code == 0 && ReadPnm(pgm, out);
}

// The largest difference between our samples and a tool's; more than any sample can differ
// when their counts differ.
inline int WorstDiff(const std::vector<int>& ours, const PnmImage& tool) {
  if (ours.size() != tool.samples.size()) return 1 << 20;
  int worst = 0;
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - int(tool.samples[i])));
  return worst;
}

class DicomBuilder {
 public:
  // With preamble and "DICM", the meta group naming the transfer syntax.
  explicit DicomBuilder(const std::string& ts = "1.2.840.10008.1.2.1", bool preamble = true) {
    if (preamble) {
      out_.assign(128, 0);
      Raw("DICM");
    }
    std::vector<uint8_t> meta;
    std::swap(out_, meta);
    Element(0x0002, 0x0001, "OB", std::vector<uint8_t>{0, 1});
    Text(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7");
    Text(0x0002, 0x0003, "UI", "1.2.3.4.5.6.7");
    Text(0x0002, 0x0010, "UI", ts);
    std::vector<uint8_t> group = std::move(out_);
    out_ = std::move(meta);
    const uint32_t len = uint32_t(group.size());
    Element(0x0002, 0x0000, "UL", std::vector<uint8_t>{uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), uint8_t(len >> 24)});
    out_.insert(out_.end(), group.begin(), group.end());
  }

  DicomBuilder& Raw(const std::string& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  DicomBuilder& Raw(const std::vector<uint8_t>& bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // One element; long-length representations take the two reserved bytes.
  DicomBuilder& Element(uint16_t g, uint16_t e, const std::string& vr, const std::vector<uint8_t>& value) {
    Put16(g), Put16(e);
    Raw(vr);
    const bool longForm = vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT" || vr == "OF";
    if (longForm) Put16(0), Put32(uint32_t(value.size()));
    else Put16(uint16_t(value.size()));
    return Raw(value);
  }
  DicomBuilder& Text(uint16_t g, uint16_t e, const std::string& vr, std::string text) {
    if (text.size() % 2) text += vr == "UI" ? '\0' : ' ';
    return Element(g, e, vr, std::vector<uint8_t>(text.begin(), text.end()));
  }
  DicomBuilder& US(uint16_t g, uint16_t e, uint16_t v) { return Element(g, e, "US", {uint8_t(v), uint8_t(v >> 8)}); }
  // An element with an undefined length (sequences, encapsulated pixel data).
  DicomBuilder& Open(uint16_t g, uint16_t e, const std::string& vr) {
    Put16(g), Put16(e);
    Raw(vr);
    Put16(0), Put32(0xFFFFFFFF);
    return *this;
  }
  DicomBuilder& Item(uint32_t length) {
    Put16(0xFFFE), Put16(0xE000), Put32(length);
    return *this;
  }
  DicomBuilder& Delimiter(uint16_t e) {
    Put16(0xFFFE), Put16(e), Put32(0);
    return *this;
  }

  // The image descriptor of a grey or colour image, in element order up to the window.
  DicomBuilder& Image(int w, int h, int spp, const std::string& photometric, int bitsAllocated, int bitsStored,
                      int pixelRepresentation, int frames, int planar = 0) {
    Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7");
    Text(0x0008, 0x0018, "UI", "1.2.3.4.5.6.7");
    US(0x0028, 0x0002, uint16_t(spp));
    Text(0x0028, 0x0004, "CS", photometric);
    if (spp > 1) US(0x0028, 0x0006, uint16_t(planar));
    if (frames > 0) Text(0x0028, 0x0008, "IS", std::to_string(frames));
    US(0x0028, 0x0010, uint16_t(h));
    US(0x0028, 0x0011, uint16_t(w));
    US(0x0028, 0x0100, uint16_t(bitsAllocated));
    US(0x0028, 0x0101, uint16_t(bitsStored));
    US(0x0028, 0x0102, uint16_t(bitsStored - 1));
    return US(0x0028, 0x0103, uint16_t(pixelRepresentation));
  }
  DicomBuilder& Pixels(const std::vector<uint8_t>& data, bool words) {
    std::vector<uint8_t> even = data;
    if (even.size() % 2) even.push_back(0);
    return Element(0x7FE0, 0x0010, words ? "OW" : "OB", even);
  }
  static std::vector<uint8_t> Words(const std::vector<int>& samples) {
    std::vector<uint8_t> out;
    for (int s : samples) out.push_back(uint8_t(s)), out.push_back(uint8_t(unsigned(s) >> 8));
    return out;
  }

  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  void Put16(uint16_t v) { out_.push_back(uint8_t(v)), out_.push_back(uint8_t(v >> 8)); }
  void Put32(uint32_t v) { Put16(uint16_t(v)), Put16(uint16_t(v >> 16)); }
  std::vector<uint8_t> out_;
};

}  // namespace bwtest
