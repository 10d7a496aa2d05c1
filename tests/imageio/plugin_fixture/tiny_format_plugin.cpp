// A format plug-in of the tests' own: "TINY" files hold a 16-byte header (the magic, then
// width, height and pixel-format code as little-endian 32-bit numbers) and the rows, or for
// code 0 a whole encoded image. The text of the parameter RAW_EXTRAPARAMS steers it:
// "lie" reports a data size too small for the image, "meta" asks the host for the file's
// metadata, "slow" holds each read a while so that overlapping calls show, "orig" reports
// an original size twice the image's, "preview-nil" answers no data in previews.
// Built with TINY_CONCURRENT it declares that it may be called concurrently.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imageio/plugins/pxp_interface.h"

namespace {

// The counters belong to the loaded library and not to one handle, so reads on different handles
// add up here. They are atomic because the concurrent build may be entered by several threads at
// once. The maximum is never put back, so it covers all reads since loading.
std::atomic<int> g_inside{0};
std::atomic<int> g_max_inside{0};
// Stays -1 until a read has received a terminated parameter text; 0 therefore means an empty text
// arrived.
std::atomic<int> g_last_param_length{-1};
// Goes from true to false only, so one overrun in one read still shows after later reads that
// behave.
std::atomic<bool> g_canary_intact{true};

#ifdef TINY_CONCURRENT
constexpr int32_t kReadCapability = PXP_CAN_READ | PXP_CAN_WRITE | PXP_CONCURRENT;
#else
constexpr int32_t kReadCapability = PXP_CAN_READ | PXP_CAN_WRITE;
#endif

struct Format {
  int32_t capability;
  const char* name;
  const char* extensions;
};
// The position in this table is the format number that PXP_Initialize stores, so a handle's format
// must be 0 to 2. A new row also needs a change to kFormatCount and to the capability copy in
// PXP_GetInfo.
const Format kFormats[] = {
    {kReadCapability, "Tiny image", "tiny;tny"},
    {PXP_CAN_WRITE, "Tiny writer", "tnw"},
    {PXP_CAN_READ, "Tiny probe", "tnp"},
};
int32_t kFormatCount = 3;

// The state of one session, from PXP_Initialize to PXP_Finalize. PXP_GetInfo hands out pointers
// into it, so these end with the handle, and the one to the pixels already when a further read
// resizes the vector.
struct Handle {
  int32_t format = 0;
  TPXP_Progress progress = nullptr;
  TPXP_Read read = nullptr;
  TPXP_Write write = nullptr;
  TPXP_PositionSet posset = nullptr;
  TPXP_PositionGet posget = nullptr;
  TPXP_Length length = nullptr;
  TPXP_GetParameter getparam = nullptr;
  TPXP_SetParameter setparam = nullptr;
  void* user = nullptr;
  int32_t width = 0, height = 0, code = 0, size = 0, original_width = 0, original_height = 0;
  std::vector<unsigned char> data;
  // Borrowed from the caller of PXP_SetInfo: the pixels must stay alive until PXP_ExecuteWrite has
  // written them.
  const unsigned char* write_data = nullptr;
  std::string options;
  bool have_data = false;
};

// Each byte is widened to unsigned before its shift, since a top byte of 128 or more would
// otherwise reach the sign bit of an int. The bytes 10 01 00 00 (hex) give 16 + 256 = 272.
int32_t Le32(const unsigned char* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// Rows are rounded up to whole bytes without further padding: code 1 at width 10 gives (10 + 7) /
// 8 = 2, code 5 gives (240 + 7) / 8 = 30. Code 0 and codes outside the table give 0.
int64_t RowBytes(int32_t code, int64_t width) {
  static const int bits[] = {0, 1, 8, 8, 16, 24, 32, 32, 48};
  return code >= 1 && code <= 8 ? (width * bits[code] + 7) / 8 : 0;
}

// The options, read through a buffer of exactly the room the host promises, with a canary
// behind it.
std::string Options(Handle& h) {
  // The filling must not be zero: it marks the 16 canary bytes, and it lets the search below
  // notice a host that wrote no terminator.
  std::vector<char> buffer(PXP_PARAM_VALUE_SIZE + 16, 'Z');
  h.getparam("RAW_EXTRAPARAMS", buffer.data(), h.user);
  // Text without a terminator in the promised room counts as no options, because strlen and the
  // returned string both rely on one.
  if (std::memchr(buffer.data(), 0, PXP_PARAM_VALUE_SIZE) == nullptr) return {};
  for (int i = PXP_PARAM_VALUE_SIZE; i < PXP_PARAM_VALUE_SIZE + 16; ++i)
    if (buffer[size_t(i)] != 'Z') g_canary_intact = false;
  g_last_param_length = int(std::strlen(buffer.data()));
  return buffer.data();
}

// A plain substring search, so several words can be combined in one parameter text, in any order.
bool Has(const Handle& h, const char* word) { return h.options.find(word) != std::string::npos; }

// Fills the handle through the host's callbacks, which must have been set before. Each early
// return comes before have_data is set, so on a new handle PXP_GetInfo then answers null for the
// data and its size.
void Read(Handle& h, bool preview) {
  h.setparam("RAW_CAMERA", "Tiny camera", h.user);
  h.progress(50, h.user);
  const int32_t length = h.length(h.user);
  h.posset(0, h.user);
  unsigned char head[16];
  if (length < 16 || h.read(head, 16, h.user) != 16 || std::memcmp(head, "TINY", 4) != 0) return;
  // Checks the host's own bookkeeping: after a read of 16 bytes from position 0 it must report
  // position 16.
  if (h.posget(h.user) != 16) return;
  h.width = Le32(head + 4);
  h.height = Le32(head + 8);
  h.code = Le32(head + 12);
  // Done before the preview exit, so a preview without data still reports the original size along
  // with width, height and code.
  if (Has(h, "orig")) {
    h.original_width = h.width * 2;
    h.original_height = h.height * 2;
  }
  if (preview && Has(h, "preview-nil")) return;
  // Not negative, as files shorter than the header have already been turned away.
  int64_t bytes = length - 16;
  h.data.resize(size_t(bytes));
  if (bytes > 0 && h.read(h.data.data(), int32_t(bytes), h.user) != bytes) return;
  h.size = int32_t(bytes);
  // Trailing bytes are left out of the reported size. Code 5 at 10 by 2 needs 60 bytes: with 100
  // after the header the size becomes 60, with 40 it stays 40. For code 0 the encoded image counts
  // whole.
  if (h.code != 0) {
    const int64_t need = RowBytes(h.code, h.width) * h.height;
    if (need >= 0 && need <= bytes) h.size = int32_t(need);
  }
  // Comes after the real size is worked out, so that it wins; the buffer itself keeps all its
  // bytes.
  if (Has(h, "lie")) h.size = 4;
  h.have_data = true;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void PXP_UseCDECL() {}

__attribute__((visibility("default"))) void* PXP_Initialize(int32_t format) {
  auto* h = new Handle;
  h->format = format;
  return h;
}

__attribute__((visibility("default"))) void PXP_Finalize(void* handle) { delete static_cast<Handle*>(handle); }

__attribute__((visibility("default"))) void* PXP_GetInfo(void* handle, int32_t info) {
  Handle& h = *static_cast<Handle*>(handle);
  // The host receives plain void pointers, so it gets the address of a writable copy and not of
  // the constant table.
  static int32_t capability[3] = {kFormats[0].capability, kFormats[1].capability, kFormats[2].capability};
  static int32_t one = 1;
  switch (info) {
    case PXP_INFO_CAPABILITY: return &capability[h.format];
    case PXP_INFO_FORMATNAME: return const_cast<char*>(kFormats[h.format].name);
    case PXP_INFO_EXTENSIONS: return const_cast<char*>(kFormats[h.format].extensions);
    case PXP_INFO_FORMATCOUNT: return &kFormatCount;
    // The options are fetched in PXP_ExecuteRead, so before a read the answer is null whatever the
    // parameter says.
    case PXP_INFO_WANTSMETADATA: return Has(h, "meta") ? &one : nullptr;
    case PXP_INFO_WIDTH: return &h.width;
    case PXP_INFO_HEIGHT: return &h.height;
    case PXP_INFO_PIXELFORMAT: return &h.code;
    case PXP_INFO_DATA: return h.have_data ? h.data.data() : nullptr;
    case PXP_INFO_DATASIZE: return h.have_data ? &h.size : nullptr;
    // Zero stands for "not set" and is answered with null, not with a pointer to 0.
    case PXP_INFO_ORIGINALWIDTH: return h.original_width ? &h.original_width : nullptr;
    case PXP_INFO_ORIGINALHEIGHT: return h.original_height ? &h.original_height : nullptr;
    default: return nullptr;
  }
}

// The three numbers are copied out of the value, whereas for the data the value is itself the
// pixel pointer and only that is kept. Other codes are ignored.
__attribute__((visibility("default"))) void PXP_SetInfo(void* handle, int32_t info, void* value) {
  Handle& h = *static_cast<Handle*>(handle);
  if (info == PXP_INFO_WIDTH) h.width = *static_cast<int32_t*>(value);
  if (info == PXP_INFO_HEIGHT) h.height = *static_cast<int32_t*>(value);
  if (info == PXP_INFO_PIXELFORMAT) h.code = *static_cast<int32_t*>(value);
  if (info == PXP_INFO_DATA) h.write_data = static_cast<const unsigned char*>(value);
}

__attribute__((visibility("default"))) void PXP_SetCallBacks(void* handle, TPXP_Progress progressfun, TPXP_Read readfun,
                                                             TPXP_Write writefun, TPXP_PositionSet posset,
                                                             TPXP_PositionGet posget, TPXP_Length lenfun,
                                                             TPXP_GetParameter getparam, TPXP_SetParameter setparam,
                                                             void* userData) {
  Handle& h = *static_cast<Handle*>(handle);
  h.progress = progressfun;
  h.read = readfun;
  h.write = writefun;
  h.posset = posset;
  h.posget = posget;
  h.length = lenfun;
  h.getparam = getparam;
  h.setparam = setparam;
  h.user = userData;
}

__attribute__((visibility("default"))) void PXP_ExecuteRead(void* handle, int32_t parametersOnly) {
  Handle& h = *static_cast<Handle*>(handle);
  // The result of the increment is used and not a second look at g_inside, which another thread
  // may have changed by then.
  const int inside = ++g_inside;
  int seen = g_max_inside;
  // Raises the maximum without a lock. A failed exchange loads the current maximum into seen, so
  // the loop either tries again or ends because another thread has recorded as many.
  while (inside > seen && !g_max_inside.compare_exchange_weak(seen, inside)) {
  }
  h.options = Options(h);
  // The wait lies between the increment and the decrement of g_inside; that is what makes
  // overlapping calls count as such.
  if (Has(h, "slow")) std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Read(h, parametersOnly != 0);
  --g_inside;
}

// Writes the layout that Read expects: the numbers go out lowest byte first, so width 272 becomes
// 10 01 00 00 (hex).
__attribute__((visibility("default"))) void PXP_ExecuteWrite(void* handle) {
  Handle& h = *static_cast<Handle*>(handle);
  unsigned char head[16] = {'T', 'I', 'N', 'Y'};
  const int32_t fields[3] = {h.width, h.height, h.code};
  for (int f = 0; f < 3; ++f)
    for (int b = 0; b < 4; ++b) head[4 + 4 * f + b] = (unsigned char)(uint32_t(fields[f]) >> (8 * b));
  h.write(head, 16, h.user);
  // The length comes from RowBytes, so the caller's rows must be packed without padding. Without
  // pixels only the header is written.
  if (h.write_data) h.write(h.write_data, int32_t(RowBytes(h.code, h.width) * h.height), h.user);
}

// Looks at four bytes from wherever the host stands and leaves the handle's fields alone. A file
// shorter than that is answered with 0.
__attribute__((visibility("default"))) int32_t PXP_ExecuteTry(void* handle) {
  Handle& h = *static_cast<Handle*>(handle);
  unsigned char magic[4];
  return h.read(magic, 4, h.user) == 4 && std::memcmp(magic, "TINY", 4) == 0;
}

__attribute__((visibility("default"))) void PXP_AddParameter(void*, const char*) {}

// For the tests: the most reads that were inside the plug-in at one time, and what the
// last getparam delivered.
__attribute__((visibility("default"))) int32_t TinyMaxInside() { return g_max_inside; }
__attribute__((visibility("default"))) int32_t TinyLastParamLength() { return g_last_param_length; }
__attribute__((visibility("default"))) int32_t TinyCanaryIntact() { return g_canary_intact ? 1 : 0; }
}
