// The save engine: writes batches of images on worker threads. Exists once, through GetSave.
#pragma once

#include <atomic>

#include "app/singleton.h"
#include "platform/core/types.h"

class TSaveEngine {
 public:
  static TSaveEngine* GetSave();
  static void FreeSave();
  // Always raises "Cant create class TSaveEngine".
  TSaveEngine();
  ~TSaveEngine();

  // The frame shown last hands in its progress variables: a batch reports there.
  void SetHandles(std::atomic<Integer>* Prog, std::atomic<bool>* CHandle) {
    Progress = Prog;
    PTerminated = CHandle;
  }
  std::atomic<Integer>* Progress = nullptr;
  std::atomic<bool>* PTerminated = nullptr;

 private:
  friend class TSingletonHolder<TSaveEngine>;
  explicit TSaveEngine(TSingletonHolder<TSaveEngine>::TTag);
};
