// Imports a card's photos the way the program does, the search of the picture folder and
// then the copy thread (each photo to a temporary name, flushed, size-checked, renamed),
// into a folder, and ends: one whole process, to time against `cp -r` followed by `sync`.
#include <atomic>
#include <cstdio>
#include <vector>

#include "app/sharedtext.h"
#include "import/cardsearch.h"
#include "import/copythread.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PICTURE_FOLDER TARGET_FOLDER\n", argv[0]);
    return 2;
  }
  std::atomic<bool> cancel{false};
  std::vector<std::string> found;
  // Without a GUI, the threads' reports run on the threads themselves.
  TCardSearchThread(argv[1], &cancel, nullptr, [&](const std::vector<std::string>& files) { found = files; }).WaitFor();
  std::atomic<Integer> progress{0};
  TSharedText device_file;
  TImportJob job;
  job.Options.DownloadPath = argv[2];
  job.Progress = &progress;
  job.DeviceFile = &device_file;
  job.Cancel = &cancel;
  TCopyThread copy(found, job);
  copy.Start();
  copy.WaitFor();
  if (progress != 201) {
    std::fprintf(stderr, "the copy did not finish\n");
    return 1;
  }
  std::printf("%zu files\n", found.size());
  return 0;
}
