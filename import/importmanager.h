// The import manager: knows the cameras and cards and runs imports from them. Exists once,
// through GetImport.
#pragma once

#include <atomic>
#include <string>

#include "app/imptypes.h"
#include "app/singleton.h"

class TSharedText;

class TImport {
 public:
  static TImport* GetImport();
  static void FreeImport();
  // Always raises "Cant create class TImport".
  TImport();
  ~TImport();

  // Starts an import from the device of that name (a camera's name or a card's mount point).
  void StartImportByName(const std::string& name, TDeviceType device_type);
  // The browser's progress variables, which the import and its workers write.
  void ReceiveProgressPointers(std::atomic<Integer>* PCamPr, TSharedText* PDevFile, std::atomic<bool>* PCan,
                               std::atomic<Integer>* SFiles);
  // The selected device's download folder settings.
  std::string D_DownloadPath() const { return DevicesList.empty() ? std::string() : DevicesList[0].DeviceOptions.DownloadPath; }
  bool D_CreateSubfolder() const { return !DevicesList.empty() && DevicesList[0].DeviceOptions.CreateSubfolder; }
  std::string D_SubfolderName() const { return DevicesList.empty() ? std::string() : DevicesList[0].DeviceOptions.SubfolderName; }

  std::vector<TDevice> DevicesList;
  std::atomic<Integer>* PCameraPr = nullptr;
  TSharedText* PDeviceFile = nullptr;
  std::atomic<bool>* PCancel = nullptr;
  std::atomic<Integer>* PSFiles = nullptr;

 private:
  friend class TSingletonHolder<TImport>;
  explicit TImport(TSingletonHolder<TImport>::TTag);
};
