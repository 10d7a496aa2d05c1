/*
 * Wraps one conversation with a plug-in and lends it the caller's stream, parameters and progress.
 * The constructor locks, opens a handle and passes the callbacks together with the context's
 * address. The plug-in hands that address back as userData, and the callbacks work on whatever the
 * context points to. Information queries answer only while the handle is open, and Finish closes
 * it before unlocking.
 */
#include "imageio/plugins/plugin_call.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// The callbacks run inside the plug-in's code: nothing may unwind through it, so every
// failure becomes an answer of nothing done.
TPXPCallContext& Context(void* userData) { return *static_cast<TPXPCallContext*>(userData); }

void ProgressCallback(int32_t percentage, void* userData) {
  try {
    if (const TProgressRec* progress = Context(userData).Progress) progress->Report(percentage);
  } catch (...) {
  }
}

int32_t ReadCallback(void* buffer, int32_t bufferLength, void* userData) {
  TPXPCallContext& ctx = Context(userData);
  if (!buffer || bufferLength <= 0 || !ctx.Stream) return 0;
  try {
    // The result fits 32 bits because no more than bufferLength bytes are asked for.
    return int32_t(ctx.Stream->Read(buffer, bufferLength));
  } catch (...) {
    return 0;
  }
}

int32_t WriteCallback(const void* buffer, int32_t bufferLength, void* userData) {
  TPXPCallContext& ctx = Context(userData);
  if (!buffer || bufferLength <= 0 || !ctx.Stream) return 0;
  // Stays 0 when the stream throws, so an exception takes the same short-write path below.
  Int64 written = 0;
  try {
    written = ctx.Stream->Write(buffer, bufferLength);
  } catch (...) {
  }
  // The plug-in may not look at the answer: a short write still fails the save.
  if (written < bufferLength && ctx.Progress) ctx.Progress->Fail(kShortWriteReason);
  return int32_t(written);
}

void PositionSetCallback(int32_t position, void* userData) {
  TPXPCallContext& ctx = Context(userData);
  if (!ctx.Stream) return;
  try {
    ctx.Stream->Seek(Int64(position), soBeginning);
  } catch (...) {
  }
}

int32_t PositionGetCallback(void* userData) {
  TPXPCallContext& ctx = Context(userData);
  try {
    return ctx.Stream ? int32_t(uint32_t(ctx.Stream->Position())) : 0;
  } catch (...) {
    return 0;
  }
}

int32_t LengthCallback(void* userData) {
  TPXPCallContext& ctx = Context(userData);
  try {
    // Only the low 32 bits are passed: a size of 3000000000 arrives as -1294967296, the same bits
    // read as signed.
    return ctx.Stream ? int32_t(uint32_t(ctx.Stream->Size())) : 0;
  } catch (...) {
    return 0;
  }
}

void GetParameterCallback(const char* param, char* value, void* userData) {
  TPXPCallContext& ctx = Context(userData);
  if (!param || !value || !ctx.Params) return;
  try {
    const std::string text = ctx.Params->GetProperty(param);
    // The plug-in's buffer has no size on this interface: never more than its documented room.
    const size_t n = std::min(text.size(), size_t(PXP_PARAM_VALUE_SIZE - 1));
    std::memcpy(value, text.data(), n);
    // The copy above left room for this zero byte, so a longer text is cut but still terminated.
    value[n] = 0;
  } catch (...) {
    // A failed lookup reads as an empty value instead of leaving the plug-in's buffer unset.
    value[0] = 0;
  }
}

void SetParameterCallback(const char* param, const char* value, void* userData) {
  TPXPCallContext& ctx = Context(userData);
  if (!param || !value || !ctx.Params) return;
  try {
    ctx.Params->SetProperty(param, value);
  } catch (...) {
  }
}

}  // namespace

// The plug-in is given the address of Context, so the context must outlive this call; declare it
// first.
TPluginCall::TPluginCall(TPxIOPlugin& Plugin, TPXPCallContext& Context) : plugin_(Plugin) {
  // Taken before PXP_Initialize, so opening the handle is serialised as well. Without a mutex,
  // lock_ stays empty and Finish skips the unlock.
  if (plugin_.PluginsCS) lock_ = std::unique_lock<std::mutex>(*plugin_.PluginsCS);
  handle_ = plugin_.PXP_Initialize(plugin_.pluginFormat);
  open_ = true;
  plugin_.PXP_SetCallBacks(handle_, ProgressCallback, ReadCallback, WriteCallback, PositionSetCallback,
                           PositionGetCallback, LengthCallback, GetParameterCallback, SetParameterCallback,
                           &Context);
}

// May run repeatedly: the destructor calls it again after an early end, and both tests then fail.
// Finalizing comes first so that it still happens under the lock.
void TPluginCall::Finish() {
  if (open_) plugin_.PXP_Finalize(handle_);
  open_ = false;
  if (lock_.owns_lock()) lock_.unlock();
}

bool TPluginCall::TryIntInfo(Integer Info, Integer& Value) const {
  if (!open_) return false;
  const void* p = plugin_.PXP_GetInfo(handle_, Info);
  if (!p) return false;
  // Copies sizeof(Integer) bytes, whatever the alignment of the plug-in's pointer. Value is left
  // alone when there is no answer.
  std::memcpy(&Value, p, sizeof Value);
  return true;
}

Integer TPluginCall::IntInfo(Integer Info, Integer Fallback) const {
  Integer value = Fallback;
  return TryIntInfo(Info, value) ? value : Fallback;
}

std::string TPluginCall::TextInfo(Integer Info) const {
  if (!open_) return {};
  const char* p = static_cast<const char*>(plugin_.PXP_GetInfo(handle_, Info));
  // The text is copied, so it stays valid after the handle is closed. The bound ends the scan when
  // no zero byte turns up.
  return p ? std::string(p, strnlen(p, 4096)) : std::string();
}
