// The import manager: knows the cameras and cards and runs imports from them. Exists once,
// through GetImport. It owns its workers (the card search, the camera download, the card
// copy): freeing it cancels and joins them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/imptypes.h"
#include "app/sharedtext.h"
#include "app/singleton.h"
#include "import/importfiles.h"
#include "platform/os/mounts.h"

class TThread;
struct TImportJob;

// How the manager reaches the browser frame and the import dialog; each runs on the GUI
// thread. The browser fills the first three, the dialog the rest.
struct TImportCalls {
  std::function<void(const std::string& caption, TProgressType type)> ShowProgressPanel;
  std::function<void()> UpdateImportProgress;
  std::function<void()> UpdateImportSDProgress;
  // Shows the main window and the import dialog modally.
  std::function<void()> ShowImportDialog;
  std::function<bool()> ImportDialogShowing;
  // The dialog's overwrite question and plain message.
  TOverwriteQuestion AskOverwrite;
  std::function<void(const std::string& text)> ShowMessage;
};

class TImport {
 public:
  static TImport* GetImport();
  static void FreeImport();
  // Always raises "Cant create class TImport".
  TImport();
  ~TImport();

  // The browser's progress variables, which the import and its workers write.
  void ReceiveProgressPointers(std::atomic<Integer>* PCamPr, TSharedText* PDevFile, std::atomic<bool>* PCan,
                               std::atomic<Integer>* SFiles);

  // Rebuilds DevicesList: the cards in mount-table order, then the cameras not already
  // listed under their name, each with its stored settings.
  void UpdateDevicesList();
  // UpdateDevicesList, then the names to show: a camera's name, or a card's mount point,
  // ": " and its label.
  std::vector<std::string> GetDevicesList();
  // Imports from the selected device.
  void StartImport();
  // Imports from the device of that name (a camera's name exactly, or a card's mount
  // point), or opens the dialog when it is not to import automatically. A name that
  // matches no device imports nothing, never another device's photos, and is reported
  // through ShowMessage, naming it and why.
  void StartImportByName(const std::string& Name, TDeviceType Device);
  // The card copy of the files the search found.
  void StartCopyFiles(const std::vector<std::string>& FilesList);
  // True while a search, download or copy runs.
  bool Busy() const;
  // Cancels the workers and waits for them, the GUI still answering their calls.
  void StopWorkers();

  Integer DeviceSelected() const { return SelectedDevice; }
  void SetDeviceSelected(Integer index) { SelectedDevice = index; }

  // The selected device's values; with no such device the getters answer empty values and
  // the setters do nothing. Setting changes the list in memory only.
  std::string D_Name() const { return Selected() ? Selected()->DeviceOptions.Name : std::string(); }
  void SetD_Name(const std::string& v) { if (TDevice* d = Selected()) d->DeviceOptions.Name = v; }
  bool D_DeleteAfterImport() const { return Selected() && Selected()->DeviceOptions.DeleteAfterImport; }
  void SetD_DeleteAfterImport(bool v) { if (TDevice* d = Selected()) d->DeviceOptions.DeleteAfterImport = v; }
  std::string D_DownloadPath() const { return Selected() ? Selected()->DeviceOptions.DownloadPath : std::string(); }
  void SetD_DownloadPath(const std::string& v) { if (TDevice* d = Selected()) d->DeviceOptions.DownloadPath = v; }
  bool D_CreateSubfolder() const { return Selected() && Selected()->DeviceOptions.CreateSubfolder; }
  void SetD_CreateSubfolder(bool v) { if (TDevice* d = Selected()) d->DeviceOptions.CreateSubfolder = v; }
  bool D_ImportAutomatically() const { return Selected() && Selected()->DeviceOptions.ImportAutomatically; }
  void SetD_ImportAutomatically(bool v) { if (TDevice* d = Selected()) d->DeviceOptions.ImportAutomatically = v; }
  std::string D_SubfolderName() const { return Selected() ? Selected()->DeviceOptions.SubfolderName : std::string(); }
  void SetD_SubfolderName(const std::string& v) { if (TDevice* d = Selected()) d->DeviceOptions.SubfolderName = v; }
  bool D_SubfolderDate() const { return Selected() && Selected()->DeviceOptions.SubfolderDate; }
  void SetD_SubfolderDate(bool v) { if (TDevice* d = Selected()) d->DeviceOptions.SubfolderDate = v; }
  Integer D_PhotosCount() const { return Selected() ? Selected()->DevicePhotosNum : 0; }
  std::string D_Path() const { return Selected() ? Selected()->DevicePath : std::string(); }
  TDeviceType D_Type() const { return Selected() ? Selected()->DeviceType : dtCamera; }
  Integer D_CameraID() const { return Selected() ? Selected()->CameraID : 0; }

  std::vector<TDevice> DevicesList;
  std::atomic<Integer>* PCameraPr = &OwnProgress;
  TSharedText* PDeviceFile = &OwnDeviceFile;
  std::atomic<bool>* PCancel = &OwnCancel;
  std::atomic<Integer>* PSFiles = &OwnSearchedFiles;

  TImportCalls Calls;
  // Where cards are looked for; tests point it at a simulated mount table.
  TMountSource MountSource;
  // The state "Do not display this message again" keeps between questions: a camera
  // import starts with it ticked, a card import keeps what the last question left.
  bool OverwriteDontShowAgain = false;

 private:
  friend class TSingletonHolder<TImport>;
  explicit TImport(TSingletonHolder<TImport>::TTag);
  const TDevice* Selected() const;
  TDevice* Selected();
  TImportJob MakeJob(std::function<void()> report);
  void StartCardSearch(const std::string& mount_point);
  void ReleaseFinishedWorkers();

  Integer SelectedDevice = 0;
  std::vector<std::unique_ptr<TThread>> Workers;

  std::atomic<Integer> OwnProgress{0};
  TSharedText OwnDeviceFile;
  std::atomic<bool> OwnCancel{false};
  std::atomic<Integer> OwnSearchedFiles{0};
};
