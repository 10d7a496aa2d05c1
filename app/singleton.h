// The process-wide objects (settings, save engine, import manager) exist once: made on first
// use through their Get function, freed by the main window. Their public constructors refuse.
#pragma once

#include <memory>
#include <mutex>
#include <string>

// Raises "Cant create class " followed by the class name.
[[noreturn]] void RaiseCantCreateClass(const std::string& class_name);

// Holds the one instance of T; T gives it access to a constructor taking TSingletonTag.
template <class T>
class TSingletonHolder {
 public:
  struct TTag {};
  static T* Get() {
    std::lock_guard lock(mutex_);
    if (!instance_) instance_.reset(new T(TTag{}));
    return instance_.get();
  }
  // Frees the instance, if any, outside the lock so that its destructor may use other
  // singletons; a later Get makes a new one.
  static void Free() {
    std::unique_ptr<T> freed;
    std::lock_guard lock(mutex_);
    freed.swap(instance_);
  }
  static bool Exists() {
    std::lock_guard lock(mutex_);
    return instance_ != nullptr;
  }

 private:
  static inline std::mutex mutex_;
  static inline std::unique_ptr<T> instance_;
};
