// Reads any byte sequence as a parameter record. A record that is refused must leave the
// object as it was; one that is read must be written back into a record that reads again.
// None may crash, hang, or allocate more than the record can describe.
#include <cstdint>
#include <cstdlib>

#include "codecs/photo/lzw/lzw_install.h"
#include "imageio/io/params_stream.h"
#include "platform/core/exception.h"
#include "platform/pximage/global_settings.h"

namespace {

std::vector<Byte> Save(const TIOParamsVals& p) {
  TMemoryStream s;
  SaveToStream(p, s);
  return s.Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (InstallDefaultLzwCoders(PxGlobalSettings()), true);
  (void)installed;
  TIOParamsVals params;
  const std::vector<Byte> before = Save(params);
  TPxMemStream stream(data, Int64(size));
  try {
    LoadFromStream(params, stream);
  } catch (const EParamsRecordError&) {
    if (Save(params) != before) std::abort();
    return 0;
  }
  const std::vector<Byte> saved = Save(params);
  TIOParamsVals again;
  TPxMemStream reread(saved.data(), Int64(saved.size()));
  LoadFromStream(again, reread);  // anything it raises is a fault
  return 0;
}
