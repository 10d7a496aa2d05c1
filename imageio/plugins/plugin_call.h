// One call into a plug-in format: its lock, its handle from PXP_Initialize to PXP_Finalize,
// and the callbacks over the call's stream and parameters.
#pragma once

#include <mutex>
#include <string>

#include "imageio/plugins/format_plugins.h"

// What the callbacks reach through their userData.
struct TPXPCallContext {
  TProgressRec* Progress = nullptr;  // nil during a content test
  TStream* Stream = nullptr;
  TIOParamsVals* Params = nullptr;   // nil during a content test
};

class TPluginCall {
 public:
  // Takes the format's lock (unless it may be called concurrently), opens a handle and
  // hands the callbacks over.
  TPluginCall(TPxIOPlugin& Plugin, TPXPCallContext& Context);
  // Closes the handle, then leaves the lock.
  ~TPluginCall() { Finish(); }
  TPluginCall(const TPluginCall&) = delete;
  TPluginCall& operator=(const TPluginCall&) = delete;

  void* Handle() const { return handle_; }
  TPxIOPlugin& Plugin() const { return plugin_; }
  // The integer an information code points at; Fallback when the plug-in answers nil.
  Integer IntInfo(Integer Info, Integer Fallback) const;
  // True with the value when the plug-in answers the code.
  bool TryIntInfo(Integer Info, Integer& Value) const;
  // The text an information code points at (at most 4096 bytes); empty for nil.
  std::string TextInfo(Integer Info) const;
  // Ends the call early: later calls answer nothing.
  void Finish();

 private:
  TPxIOPlugin& plugin_;
  std::unique_lock<std::mutex> lock_;
  void* handle_ = nullptr;
  bool open_ = false;
};
