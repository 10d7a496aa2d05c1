// The search of a card's picture folder for the files to import: recursive, files only,
// the extensions the image layer reads, in any letter case. It runs on its own thread and
// reports on the GUI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/thread.h"
#include "platform/core/types.h"

class TCardSearchThread : public TThread {
 public:
  // Starts at once. OnSearchProgress gets the number of files found so far after each
  // folder; OnEndSearch the full paths, folder by folder in name order. Both run on the
  // GUI thread. *cancel stops the search (OnEndSearch still runs, with what was found).
  TCardSearchThread(std::string Path, const std::atomic<bool>* cancel,
                    std::function<void(Integer found)> OnSearchProgress,
                    std::function<void(const std::vector<std::string>& files)> OnEndSearch);
  ~TCardSearchThread() override;

 protected:
  void Execute() override;

 private:
  void SearchFolder(const std::string& folder, int depth);

  std::string Path;
  const std::atomic<bool>* Cancel;
  std::function<void(Integer)> OnSearchProgress;
  std::function<void(const std::vector<std::string>&)> OnEndSearch;
  std::vector<std::string> Found;
  std::vector<std::string> Extensions;  // lower case, with the dot
};
