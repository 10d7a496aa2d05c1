/*
 * Finds cameras through libgphoto2's detection and a file of simulated ones, then lists, downloads
 * and deletes pictures on the one that is connected. Connect builds a fresh Impl that owns the
 * library's context and camera; the other operations go through it and give up early while camera
 * is null. The library reports back through the context into Impl's static callbacks, and Download
 * lends them its caller's progress function and cancel flag for a single transfer. That lent state
 * has no lock, so calls on one TCamera must not overlap.
 */
#include "platform/os/camera.h"

#include <gphoto2/gphoto2.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kDirectoryModel = "Directory Browse";

std::string GpError(const std::string& what, int code) { return what + ": " + gp_result_as_string(code); }

// Owner for objects the library creates through an out-parameter: &x.p goes to the creating call,
// and Free runs at the end of the scope on whichever return is taken. A p still null is left
// alone.
template <class T, int (*Free)(T*)>
struct TGpPtr {
  T* p = nullptr;
  ~TGpPtr() {
    if (p) Free(p);
  }
};

// Only the first tab splits a line: "Test", a tab and "/tmp/cam" give the name "Test" and the port
// "disk:/tmp/cam". Lines with no tab, or with nothing on one side of it, are skipped; a file that
// cannot be opened gives an empty list.
std::vector<TCameraInfo> SimulatedCameras() {
  std::vector<TCameraInfo> cameras;
  const char* list = std::getenv(kSimulatedCamerasVariable);
  if (!list || !*list) return cameras;
  std::ifstream file(list);
  std::string line;
  while (std::getline(file, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    cameras.push_back({line.substr(0, tab), kDirectoryModel, "disk:" + line.substr(tab + 1)});
  }
  return cameras;
}

}  // namespace

std::vector<TCameraInfo> ListCameras() {
  std::vector<TCameraInfo> cameras;
  GPContext* context = gp_context_new();
  TGpPtr<CameraList, gp_list_free> list;
  // A failure here skips detection only; the simulated cameras are still added below.
  if (context && gp_list_new(&list.p) == GP_OK && gp_camera_autodetect(list.p, context) >= GP_OK) {
    for (int i = 0; i < gp_list_count(list.p); ++i) {
      const char* model = nullptr;
      const char* port = nullptr;
      if (gp_list_get_name(list.p, i, &model) != GP_OK || gp_list_get_value(list.p, i, &port) != GP_OK) continue;
      if (!model || !port || std::string(port).rfind("disk:", 0) == 0) continue;
      cameras.push_back({model, model, port});
    }
  }
  if (context) gp_context_unref(context);
  for (TCameraInfo& simulated : SimulatedCameras()) cameras.push_back(std::move(simulated));
  return cameras;
}

struct TCamera::Impl {
  GPContext* context = nullptr;
  Camera* camera = nullptr;
  // The transfer running now: the library reports its progress and asks whether to stop
  // through the context, for whatever call it is in; only a download's are passed on.
  const std::function<void(int)>* progress = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  float target = 0;

  ~Impl() {
    if (camera) {
      // Exit still uses the context, so the context is released last.
      gp_camera_exit(camera, context);
      gp_camera_unref(camera);
    }
    if (context) gp_context_unref(context);
  }

  static unsigned int Start(GPContext*, float target, const char*, void* data) {
    static_cast<Impl*>(data)->target = target;
    return 1;
  }
  static void Update(GPContext*, unsigned int, float current, void* data) {
    Impl* self = static_cast<Impl*>(data);
    // target is 0 until Start has run, and the test keeps that out of the division. With a target
    // of 3, a current of 2 gives 66.7 + 0.5, cut to 67; a current past the target is held at 100.
    if (self->progress && *self->progress && self->target > 0)
      (*self->progress)(std::min(100, int(current * 100 / self->target + 0.5f)));
  }
  static void Stop(GPContext*, unsigned int, void*) {}
  static GPContextFeedback Cancel(GPContext*, void* data) {
    const Impl* self = static_cast<Impl*>(data);
    // Without a lent flag the answer is to go on, so connecting, listing and deleting are not
    // stopped from here.
    return self->cancel && *self->cancel ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
  }

  // Appends a folder's files, then walks its subfolders depth first. A failed call records its
  // message and the walk goes on, so items may be partial and error holds the last failure.
  void ListFolder(const std::string& folder, std::vector<TCameraItem>& items, std::string& error, int depth) {
    TGpPtr<CameraList, gp_list_free> files, folders;
    gp_list_new(&files.p);
    gp_list_new(&folders.p);
    int rc = gp_camera_folder_list_files(camera, folder.c_str(), files.p, context);
    if (rc < GP_OK) error = GpError("Cannot list \"" + folder + "\"", rc);
    for (int i = 0; rc >= GP_OK && i < gp_list_count(files.p); ++i) {
      const char* name = nullptr;
      if (gp_list_get_name(files.p, i, &name) == GP_OK && name) items.push_back({folder, name});
    }
    // Cameras nest a few levels (storage, DCIM, 100XXXXX); a deeper tree is a loop.
    if (depth >= 16) return;
    rc = gp_camera_folder_list_folders(camera, folder.c_str(), folders.p, context);
    if (rc < GP_OK) error = GpError("Cannot list \"" + folder + "\"", rc);
    for (int i = 0; rc >= GP_OK && i < gp_list_count(folders.p); ++i) {
      const char* name = nullptr;
      if (gp_list_get_name(folders.p, i, &name) != GP_OK || !name) continue;
      // The root already ends in a slash: "/" and "DCIM" give "/DCIM", then "100CANON" gives
      // "/DCIM/100CANON".
      ListFolder(folder == "/" ? "/" + std::string(name) : folder + "/" + name, items, error, depth + 1);
    }
  }
};

TCamera::TCamera() : impl_(std::make_unique<Impl>()) {}
TCamera::~TCamera() = default;

bool TCamera::Connect(const TCameraInfo& info) {
  // Replacing Impl lets go of an earlier camera before the new one is opened, so a failed Connect
  // leaves none connected.
  impl_ = std::make_unique<Impl>();
  Impl& d = *impl_;
  // The directory driver serves whatever folder its port names, and on any other kind of
  // port the file system's root: only an existing folder of a "disk:" port is a camera.
  if (info.Model == kDirectoryModel) {
    std::error_code ec;
    // The test for "disk:/" demands an absolute folder, while substr(5) drops only "disk:", so
    // "disk:/tmp/cam" is checked as "/tmp/cam". The ec form answers false on an error instead of
    // throwing.
    if (info.Port.rfind("disk:/", 0) != 0 || !std::filesystem::is_directory(info.Port.substr(5), ec)) {
      last_error_ = "\"" + info.Name + "\" does not answer";
      return false;
    }
  }
  d.context = gp_context_new();
  gp_context_set_progress_funcs(d.context, &Impl::Start, &Impl::Update, &Impl::Stop, &d);
  gp_context_set_cancel_func(d.context, &Impl::Cancel, &d);
  TGpPtr<CameraAbilitiesList, gp_abilities_list_free> abilities;
  TGpPtr<GPPortInfoList, gp_port_info_list_free> ports;
  int rc = gp_abilities_list_new(&abilities.p);
  if (rc >= GP_OK) rc = gp_abilities_list_load(abilities.p, d.context);
  // The lookup gives an index or a negative code; an earlier failure is carried in rc, so one test
  // covers all three calls.
  const int model = rc >= GP_OK ? gp_abilities_list_lookup_model(abilities.p, info.Model.c_str()) : rc;
  if (model < GP_OK) {
    last_error_ = GpError("No driver for \"" + info.Model + "\"", model);
    return false;
  }
  CameraAbilities camera_abilities;
  gp_abilities_list_get_abilities(abilities.p, model, &camera_abilities);
  rc = gp_port_info_list_new(&ports.p);
  if (rc >= GP_OK) rc = gp_port_info_list_load(ports.p);
  const int port = rc >= GP_OK ? gp_port_info_list_lookup_path(ports.p, info.Port.c_str()) : rc;
  GPPortInfo port_info;
  if (port < GP_OK || gp_port_info_list_get_info(ports.p, port, &port_info) < GP_OK) {
    last_error_ = GpError("No port \"" + info.Port + "\"", port);
    return false;
  }
  gp_camera_new(&d.camera);
  gp_camera_set_abilities(d.camera, camera_abilities);
  gp_camera_set_port_info(d.camera, port_info);
  rc = gp_camera_init(d.camera, d.context);
  if (rc < GP_OK) {
    // Null tells the destructor not to exit a camera that never initialised, and the other methods
    // that none is connected.
    gp_camera_unref(d.camera);
    d.camera = nullptr;
    last_error_ = GpError("\"" + info.Name + "\" does not answer", rc);
    return false;
  }
  return true;
}

std::vector<TCameraItem> TCamera::ListItems() {
  std::vector<TCameraItem> items;
  if (!impl_->camera) return items;
  std::string error;
  impl_->ListFolder("/", items, error, 0);
  if (!error.empty()) last_error_ = error;
  return items;
}

TFileCopyResult TCamera::Download(const TCameraItem& item, const std::string& target,
                                  const std::function<void(int)>& progress, const std::atomic<bool>* cancel) {
  TFileCopyResult result;
  Impl& d = *impl_;
  if (!d.camera) {
    result.Reason = "The camera is not connected";
    return result;
  }
  TGpPtr<CameraFile, gp_file_free> file;
  gp_file_new(&file.p);
  // Impl keeps pointers to the caller's arguments, so they are cleared as soon as the transfer
  // returns; a later library call could otherwise follow them after they are gone.
  d.progress = &progress;
  d.cancel = cancel;
  d.target = 0;
  if (progress) progress(0);
  const int rc = gp_camera_file_get(d.camera, item.Folder.c_str(), item.Name.c_str(), GP_FILE_TYPE_NORMAL, file.p,
                                    d.context);
  d.progress = nullptr;
  d.cancel = nullptr;
  // Not every driver asks whether to stop while it reads: a cancel during the transfer
  // still writes nothing.
  if (rc < GP_OK || (cancel && *cancel)) {
    result.Cancelled = rc == GP_ERROR_CANCEL || (cancel && *cancel);
    result.Reason = GpError("Cannot download \"" + item.Name + "\"", rc);
    return result;
  }
  const char* data = nullptr;
  unsigned long size = 0;
  gp_file_get_data_and_size(file.p, &data, &size);
  CameraFileInfo info;
  // The size is compared only when the driver reports one; without it the bytes are taken as they
  // came.
  if (gp_camera_file_get_info(d.camera, item.Folder.c_str(), item.Name.c_str(), &info, d.context) >= GP_OK &&
      (info.file.fields & GP_FILE_INFO_SIZE) && info.file.size != uint64_t(size)) {
    result.Reason = "\"" + item.Name + "\" arrived incomplete";
    return result;
  }

  const std::string temporary = TemporaryNameBeside(target);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    result.Reason = "Cannot create \"" + target + "\"";
    return result;
  }
  bool written = true;
  // write may take only part of the bytes, so the loop goes on from done and tries an interrupted
  // call again. An empty picture skips the loop and is committed as an empty file.
  for (unsigned long done = 0; done < size && written;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) done += static_cast<unsigned long>(n);
    else if (n < 0 && errno != EINTR) written = false;
  }
  if (!written) {
    ::close(fd);
    ::unlink(temporary.c_str());
    result.Reason = "Cannot write \"" + target + "\"";
    return result;
  }
  // A failed commit has already removed the temporary file, so only the descriptor is left to
  // close.
  result.Copied = CommitTemporaryFile(fd, temporary, target, result.Reason);
  ::close(fd);
  if (result.Copied && progress) progress(100);
  return result;
}

bool TCamera::Delete(const TCameraItem& item) {
  if (!impl_->camera) return false;
  const int rc = gp_camera_file_delete(impl_->camera, item.Folder.c_str(), item.Name.c_str(), impl_->context);
  if (rc < GP_OK) last_error_ = GpError("Cannot delete \"" + item.Name + "\"", rc);
  return rc >= GP_OK;
}
