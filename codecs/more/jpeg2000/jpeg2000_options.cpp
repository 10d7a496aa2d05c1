/*
 * Turns the encoder settings into words of text and parses such words into the library's
 * parameters, so both functions must agree on keys and values. An unknown key or value stops the
 * parse, with earlier words already applied.
 */
#include "codecs/more/jpeg2000/jpeg2000_options.h"

#include <sstream>

#include "imagebase/params/params.h"
#include "platform/core/text.h"

std::string Jpeg2000Options(const TIOParamsVals& params) {
  return "rate=" + FloatToStr(params.fJ2000_Rate) +
         (params.fJ2000_ScalableBy == ioJ2000_Resolution ? " prg=rlcp" : " prg=lrcp");
}

bool ApplyJpeg2000Options(const std::string& options, opj_cparameters_t& out) {
  std::istringstream words(options);
  std::string word;
  bool have_rate = false;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "rate") {
      Double rate = 0;
      if (!TryStrToFloat(value, rate) || !(rate > 0)) return false;
      out.tcp_numlayers = 1;
      // A rate of 0.25 gives 1 / 0.25 = 4, a quarter of the raw size.
      out.cp_disto_alloc = 1;
      // The library counts a compression ratio; 0 means lossless.
      out.tcp_rates[0] = rate >= 1 ? 0.0f : float(1.0 / rate);
      have_rate = true;
    } else if (key == "prg") {
      if (value == "lrcp") out.prog_order = OPJ_LRCP;
      else if (value == "rlcp") out.prog_order = OPJ_RLCP;
      else return false;
    } else {
      return false;
    }
  }
  // A missing prg leaves the caller's progression order as it was.
  return have_rate;
}
