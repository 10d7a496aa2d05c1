// A world for import tests: a settings folder of its own, cards as folders that a simulated
// mount table reports as removable, cameras as folders that the camera library's directory
// driver serves, and the browser's side of the progress protocol recorded.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "import/importmanager.h"
#include "platform/os/camera.h"
#include "tests/app/config_folder.h"
#include "tests/support/test_support.h"

namespace bwtest {

inline std::vector<uint8_t> PhotoBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = uint8_t(random());
  // A JPEG's start, so that the name is not the only thing that looks like a photo.
  if (size >= 2) bytes[0] = 0xFF, bytes[1] = 0xD8;
  return bytes;
}

inline std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) names.push_back(std::filesystem::relative(it->path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class ImportWorld : public ::testing::Test {
 protected:
  ImportWorld() {
    cameras_file_ = world_.file("camera-list");
    WriteFileText(cameras_file_, "");
    setenv(kSimulatedCamerasVariable, cameras_file_.c_str(), 1);
    mount_table_ = world_.file("mounts");
    WriteFileText(mount_table_, "");
    import_ = TImport::GetImport();
    import_->MountSource.TablePath = mount_table_;
    import_->MountSource.RemovableRoots = {world_.file("media")};
    import_->MountSource.AskBlockDevice = false;
    import_->ReceiveProgressPointers(&progress_, &device_file_, &cancel_, &searched_);
    import_->Calls = TImportCalls();
    import_->Calls.ShowProgressPanel = [this](const std::string& caption, TProgressType type) {
      panels_.push_back({caption, type});
    };
    import_->Calls.UpdateImportProgress = [this] { Record(); };
    import_->Calls.UpdateImportSDProgress = [this] { Record(); };
    import_->Calls.AskOverwrite = [this](const std::string& text, bool& dont_show_again) {
      questions_.push_back(text);
      dont_show_again = answer_dont_show_again_;
      return answer_ok_;
    };
    import_->Calls.ShowMessage = [this](const std::string& text) { messages_.push_back(text); };
    import_->Calls.ShowImportDialog = [this] { ++dialogs_shown_; };
    import_->Calls.ImportDialogShowing = [] { return false; };
  }
  ~ImportWorld() override {
    TImport::FreeImport();
    unsetenv(kSimulatedCamerasVariable);
  }

  // A card mounted at media/<label>; its picture folder is made by the test.
  std::filesystem::path Card(const std::string& label) {
    const std::filesystem::path mount = world_.path() / "media" / label;
    std::filesystem::create_directories(mount);
    std::string table = "/dev/sdz1 " + mount.string() + " vfat rw 0 0\n";
    AppendFile(mount_table_, table);
    return mount;
  }
  // A camera named name whose pictures lie in a folder of its own.
  std::filesystem::path Camera(const std::string& name) {
    const std::filesystem::path folder = world_.path() / "cameras" / std::to_string(++camera_count_);
    std::filesystem::create_directories(folder);
    AppendFile(cameras_file_, name + "\t" + folder.string() + "\n");
    return folder;
  }
  static void AppendFile(const std::string& path, const std::string& text) {
    std::string old;
    for (uint8_t b : ReadFileBytes(path)) old.push_back(char(b));
    WriteFileText(path, old + text);
  }
  void SelectDevice(const std::string& name) {
    for (size_t i = 0; i < import_->DevicesList.size(); ++i)
      if (import_->DevicesList[i].DeviceOptions.Name == name) import_->SetDeviceSelected(Integer(i));
    ASSERT_EQ(import_->D_Name(), name);
  }
  // Waits until the import's workers have ended, the GUI loop answering them meanwhile.
  void WaitForImport() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !import_->Busy(); }, 60000));
  }
  void Record() {
    progress_seen_.push_back(progress_);
    if (on_report_) on_report_(progress_);
  }
  // The values seen, each run of repeats as one.
  std::vector<Integer> DistinctProgress() const {
    std::vector<Integer> values;
    for (Integer v : progress_seen_)
      if (values.empty() || values.back() != v) values.push_back(v);
    return values;
  }

  TempDir world_, target_;
  ConfigFolder config_;
  TImport* import_ = nullptr;
  std::string cameras_file_, mount_table_;
  int camera_count_ = 0;
  std::atomic<Integer> progress_{0};
  TSharedText device_file_;
  std::atomic<bool> cancel_{false};
  std::atomic<Integer> searched_{0};
  std::vector<std::pair<std::string, TProgressType>> panels_;
  std::vector<Integer> progress_seen_;
  std::function<void(Integer)> on_report_;
  std::vector<std::string> questions_, messages_;
  bool answer_ok_ = true, answer_dont_show_again_ = false;
  int dialogs_shown_ = 0;
};

}  // namespace bwtest
