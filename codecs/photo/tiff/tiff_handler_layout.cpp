/*
 * Answers questions about tag codes and field types from constants alone, without any state.
 */
#include "codecs/photo/tiff/tiff_handler_layout.h"

namespace tiff_handler {

bool IsSubDirectoryTag(Word tag) { return tag == 34665 || tag == 34853 || tag == 40965; }

Word OffsetPartner(Word tag, Word version) {
  switch (tag) {
    case 273: return 279;
    case 324: return 325;
    case 513: return 514;
    // Paired under the HD Photo version alone; in other files this code is an ordinary value.
    case 48320: return version == kHdPhotoVersion ? 48321 : 0;
    case 48322: return version == kHdPhotoVersion ? 48323 : 0;
    default: return 0;
  }
}

Integer TypeSize(Word type) {
  static constexpr Byte kSizes[14] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type <= 13 ? kSizes[type] : 0;
}

}  // namespace tiff_handler
