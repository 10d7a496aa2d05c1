/*
 * Keeps the list of cards and cameras and runs imports from the selected one. A camera import is a
 * single download worker; a card import is a search worker whose end callback starts a copy
 * worker. Each download or copy gets a job with a copy of the device's settings and pointers to
 * the shared progress and cancel variables. Workers stay in one list until a later import drops
 * the finished ones or StopWorkers ends them all.
 */
#include "import/importmanager.h"

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>

#include "app/flashdrives.h"
#include "app/options.h"
#include "import/cameraimportthread.h"
#include "import/cardsearch.h"
#include "import/copythread.h"
#include "platform/core/datetime.h"
#include "platform/os/camera.h"

namespace {

// "/media/card//" becomes "/media/card", while "/" alone stays as it is.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Why a folder named to import from is no card of the list: an import takes a removable
// drive's photos and may delete them there, so any other folder is refused, with a reason.
std::string NotACardReason(const std::string& mount_point, const TMountSource& source) {
  std::error_code ec;
  if (!std::filesystem::exists(mount_point, ec)) return "there is no such folder";
  if (!std::filesystem::is_directory(mount_point, ec)) return "it is not a folder";
  for (const TMountEntry& entry : ReadMountTable(source.TablePath)) {
    // The caller passes mount_point already trimmed, so only the table's side is trimmed here.
    if (WithoutTrailingSlashes(entry.MountPoint) != mount_point) continue;
    if (!IsRemovableMount(entry, source)) continue;
    return DcimFolderOf(entry.MountPoint).empty() ? "the drive holds no DCIM folder, where cameras keep their photos"
                                                  : "it is not among the memory cards found";
  }
  return "it is not a removable drive (a memory card or a camera's storage)";
}

}  // namespace

TImport* TImport::GetImport() { return TSingletonHolder<TImport>::Get(); }
void TImport::FreeImport() { TSingletonHolder<TImport>::Free(); }
// The singleton holder uses the tagged constructor below instead, which keeps a second manager
// from being made directly.
TImport::TImport() { RaiseCantCreateClass("TImport"); }
TImport::TImport(TSingletonHolder<TImport>::TTag) {}
// The workers' callbacks capture this object, so they must have ended before its members go.
TImport::~TImport() { StopWorkers(); }

// A null pointer selects the manager's own variable, so the four pointers can be dereferenced
// without a check. A job copies them when it is made, so a later change does not reach that job.
void TImport::ReceiveProgressPointers(std::atomic<Integer>* PCamPr, TSharedText* PDevFile, std::atomic<bool>* PCan,
                                      std::atomic<Integer>* SFiles) {
  PCameraPr = PCamPr ? PCamPr : &OwnProgress;
  PDeviceFile = PDevFile ? PDevFile : &OwnDeviceFile;
  PCancel = PCan ? PCan : &OwnCancel;
  PSFiles = SFiles ? SFiles : &OwnSearchedFiles;
}

// Null when the index lies outside the list, as it does for an empty list.
const TDevice* TImport::Selected() const {
  if (SelectedDevice < 0 || size_t(SelectedDevice) >= DevicesList.size()) return nullptr;
  return &DevicesList[size_t(SelectedDevice)];
}

TDevice* TImport::Selected() {
  return const_cast<TDevice*>(static_cast<const TImport*>(this)->Selected());
}

// Rebuilding invalidates pointers obtained from Selected. The selected index is not adjusted here:
// the dialog clamps it afterwards, and StartImportByName sets it anew.
void TImport::UpdateDevicesList() {
  DevicesList.clear();
  TOptions* options = TOptions::GetOptions();
  TFlashArray cards;
  GetFlashDrives(cards, MountSource);
  for (const TFlashData& card : cards) {
    TDevice device;
    device.DeviceType = dtFlash;
    device.DevicePath = card.Path;
    device.DeviceOptions = options->GetDeviceOptions(card.Name);
    device.DeviceOptions.Name = card.Name;
    DevicesList.push_back(std::move(device));
  }
  const std::vector<TCameraInfo> cameras = ListCameras();
  for (size_t idx = 0; idx < cameras.size(); ++idx) {
    const TCameraInfo& info = cameras[idx];
    if (DeviceInList(info.Name, DevicesList)) continue;
    TCamera camera;
    if (!camera.Connect(info)) continue;
    TDevice device;
    device.DeviceType = dtCamera;
    device.DevicePath = info.Port;
    device.CameraModel = info.Model;
    // This is the position among the connected cameras, not in DevicesList: with one card and two
    // cameras, the second camera has CameraID 1 but list index 2.
    device.CameraID = Integer(idx);
    for (const TCameraItem& item : camera.ListItems())
      if (!IsVideoFileName(item.Name)) ++device.DevicePhotosNum;
    device.DeviceOptions = options->GetDeviceOptions(info.Name);
    device.DeviceOptions.Name = info.Name;
    DevicesList.push_back(std::move(device));
  }
}

// Keeps the order of DevicesList, which the dialog relies on to match entries to devices by index.
std::vector<std::string> TImport::GetDevicesList() {
  UpdateDevicesList();
  std::vector<std::string> names;
  for (const TDevice& device : DevicesList)
    names.push_back(device.DeviceType == dtFlash ? device.DevicePath + ": " + device.DeviceOptions.Name
                                                 : device.DeviceOptions.Name);
  return names;
}

// Needs a selected device, which both callers check beforehand. The settings are copied, so later
// edits in the dialog do not affect a running import.
TImportJob TImport::MakeJob(std::function<void()> report) {
  TImportJob job;
  job.Options = Selected()->DeviceOptions;
  job.Progress = PCameraPr;
  job.DeviceFile = PDeviceFile;
  job.Cancel = PCancel;
  job.Report = std::move(report);
  job.AskOverwrite = [this](const std::string& text, bool& dont_show_again) {
    // The box opens in the state the last question left it. A camera import sets it to true at its
    // start, so if the user leaves it ticked, the first answer decides for the rest of that
    // import.
    bool ticked = OverwriteDontShowAgain;
    const bool ok = Calls.AskOverwrite && Calls.AskOverwrite(text, ticked);
    OverwriteDontShowAgain = ticked;
    dont_show_again = ticked;
    return ok;
  };
  job.ShowMessage = [this](const std::string& text) {
    if (Calls.ShowMessage) Calls.ShowMessage(text);
  };
  return job;
}

void TImport::StartImport() {
  const TDevice* device = Selected();
  if (!device) return;
  // Only finished workers are dropped, so one still running keeps its place in the list and its
  // thread object.
  ReleaseFinishedWorkers();
  *PCancel = false;
  // Until here the dialog's edits exist only in the list in memory; this hands them to the
  // options.
  TOptions::GetOptions()->SetDeviceOptions(device->DeviceOptions);
  if (device->DeviceType == dtCamera) {
    if (Calls.ShowProgressPanel) Calls.ShowProgressPanel("Downloading files", ptCameraCopy);
    OverwriteDontShowAgain = true;
    TCameraInfo camera{device->DeviceOptions.Name, device->CameraModel, device->DevicePath};
    Workers.push_back(std::make_unique<TCameraImportThread>(std::move(camera), MakeJob([this] {
      if (Calls.UpdateImportProgress) Calls.UpdateImportProgress();
    })));
  } else {
    if (Calls.ShowProgressPanel) Calls.ShowProgressPanel("Searching files", ptFlashCopy);
    StartCardSearch(device->DevicePath);
  }
}

void TImport::StartCardSearch(const std::string& mount_point) {
  auto report = [this] {
    if (Calls.UpdateImportSDProgress) Calls.UpdateImportSDProgress();
  };
  auto progress = [this, report](Integer found) {
    *PSFiles = found;
    report();
  };
  auto end = [this, report](const std::vector<std::string>& files) {
    *PSFiles = Integer(files.size());
    *PCameraPr = 100;
    report();
    // The 100 set above closes the search phase, and the copy's progress counts on from it. A
    // cancelled search still reports its end but starts no copy.
    if (!*PCancel) StartCopyFiles(files);
  };
  std::string dcim = DcimFolderOf(mount_point);
  // A card without its picture folder: the search finds nothing and the import ends at once.
  if (dcim.empty()) dcim = WithoutTrailingSlashes(mount_point) + "/DCIM";
  Workers.push_back(std::make_unique<TCardSearchThread>(dcim, PCancel, progress, end));
}

void TImport::StartCopyFiles(const std::vector<std::string>& FilesList) {
  // Checked again because the device list may have been rebuilt while the search ran, and MakeJob
  // dereferences the selection.
  if (!Selected()) return;
  auto thread = std::make_unique<TCopyThread>(FilesList, MakeJob([this] {
    if (Calls.UpdateImportSDProgress) Calls.UpdateImportSDProgress();
  }));
  // The copy thread is created suspended. It is started before the move, which leaves the local
  // pointer empty.
  thread->Start();
  Workers.push_back(std::move(thread));
}

void TImport::StartImportByName(const std::string& Name, TDeviceType Device) {
  UpdateDevicesList();
  Integer match = -1;
  const std::string mount_point = WithoutTrailingSlashes(Name);
  for (size_t i = 0; i < DevicesList.size(); ++i) {
    const TDevice& device = DevicesList[i];
    if (device.DeviceType != Device) continue;
    // Camera names must match exactly, while for a card "/media/card/" and "/media/card" are the
    // same. The loop does not stop at a match, so the last of several wins.
    if ((Device == dtCamera && device.DeviceOptions.Name == Name) ||
        (Device == dtFlash && !Name.empty() && WithoutTrailingSlashes(device.DevicePath) == mount_point))
      match = Integer(i);
  }
  // A device that is gone by now (or never was one of ours) is nothing to import, and the
  // earlier selection is no stand-in for it. A device named for an import says why it is
  // none: it was named on purpose, by the agent or by hand.
  if (match < 0) {
    if (!Calls.ShowMessage) return;
    if (Device == dtFlash)
      Calls.ShowMessage(mount_point.empty() ? std::string("No drive was named to import from.")
                                            : "Cannot import from " + mount_point + ": " +
                                                  NotACardReason(mount_point, MountSource) + ".");
    else
      Calls.ShowMessage(Name.empty() ? std::string("No camera was named to import from.")
                                     : "Cannot import from the camera " + Name + ": no camera of that name is connected.");
    return;
  }
  // Set before the D_ calls below, which read and write the selected device.
  SelectedDevice = match;
  if (D_ImportAutomatically()) {
    // One form for the date folder, the dialog's, so that automatic and manual imports of
    // one day land in one folder.
    if (D_SubfolderDate()) SetD_SubfolderName(FormatDateTime("yyyy.mm.dd", Date()));
    StartImport();
    return;
  }
  // An open dialog is already running its modal loop and must not be opened a second time.
  if (Calls.ImportDialogShowing && Calls.ImportDialogShowing()) return;
  if (Calls.ShowImportDialog) Calls.ShowImportDialog();
}

bool TImport::Busy() const {
  return std::any_of(Workers.begin(), Workers.end(), [](const auto& worker) { return !worker->Finished(); });
}

void TImport::ReleaseFinishedWorkers() {
  std::erase_if(Workers, [](const auto& worker) { return worker->Finished(); });
}

// Raising the flag first matters: a search that ends while events are processed below checks it,
// and would otherwise add a copy worker to the list being shut down.
void TImport::StopWorkers() {
  *PCancel = true;
  for (auto& worker : Workers) worker->Terminate();
  // A worker may be waiting for the GUI thread to answer a report: keep answering.
  while (Busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Reached only when Busy finds no unfinished worker, so destroying them cannot block on one that
  // waits for this thread.
  Workers.clear();
}
