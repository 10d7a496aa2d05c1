// Cameras through libgphoto2: which are connected, their pictures, downloading one to a file
// and deleting one. A camera is known by its port, which stays while it is connected, not by
// a position in a list that changes as devices come and go.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/filecopy.h"

struct TCameraInfo {
  std::string Name;   // what the user sees: the camera's model
  std::string Model;  // the library's model name, which chooses its driver
  std::string Port;   // "usb:001,004", ...
  bool operator==(const TCameraInfo&) const = default;
};

// One file on a camera.
struct TCameraItem {
  std::string Folder;  // "/store_00010001/DCIM/100CANON"
  std::string Name;    // as the camera gives it; not trusted as a path
};

// The environment variable naming a file of simulated cameras, one a line: the name, a tab,
// a folder. Each is served by the library's "Directory Browse" driver on the port
// "disk:<folder>". This is how tests and demonstrations reach the real library without a
// camera; autodetection never offers such ports.
inline constexpr const char* kSimulatedCamerasVariable = "BRACKWATER_SIMULATED_CAMERAS";

// The connected cameras in the library's order, then the simulated ones. Mass-storage ports
// ("disk:") are left out: a mounted card is listed as a card. An error gives what was found.
std::vector<TCameraInfo> ListCameras();

class TCamera {
 public:
  TCamera();
  ~TCamera();
  TCamera(const TCamera&) = delete;
  TCamera& operator=(const TCamera&) = delete;

  // Connects to the camera on that port; False with LastError set when it does not answer.
  bool Connect(const TCameraInfo& info);
  // Every file on the camera, folder by folder in the camera's order. An error leaves the
  // list short and LastError set.
  std::vector<TCameraItem> ListItems();
  // Writes the item to target whole: the bytes go to a temporary file beside it, which is
  // flushed, checked against the camera's size and renamed over target. progress gets the
  // transfer's percentage; *cancel stops it. A failure leaves no file of its own behind.
  TFileCopyResult Download(const TCameraItem& item, const std::string& target,
                           const std::function<void(int percent)>& progress, const std::atomic<bool>* cancel);
  bool Delete(const TCameraItem& item);
  const std::string& LastError() const { return last_error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string last_error_;
};
