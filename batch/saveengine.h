// The save engine: saves batches of images on worker threads, one per processor, each
// taking the next file from one shared queue. Exists once, through GetSave. It reports to
// the frame that handed in its progress variables last (SetHandles), and calls the viewer's
// and the browser's save progress while they are visible.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/imptypes.h"
#include "app/singleton.h"
#include "batch/savebatch.h"
#include "platform/core/types.h"

class TSaveThread;

// What the engine asks of a frame; empty members are not called.
struct TSaveFrameCalls {
  std::function<bool()> Visible;
  // Shows the frame's progress panel for a batch ("Saving files").
  std::function<void(const std::string& Caption)> ShowProgressPanel;
  // The frame reads its Progress: 100 ends the batch.
  std::function<void()> UpdateSaveProgress;
};

class TSaveEngine {
 public:
  static TSaveEngine* GetSave();
  static void FreeSave();
  // Always raises "Cant create class TSaveEngine".
  TSaveEngine();
  // Cancels a running batch and waits for its threads.
  ~TSaveEngine();

  // The frame shown last hands in its progress variables: a batch reports there.
  void SetHandles(std::atomic<Integer>* Prog, std::atomic<bool>* CHandle);
  void SetViewerCalls(TSaveFrameCalls Calls) { ViewerCalls = std::move(Calls); }
  void SetBrowserCalls(TSaveFrameCalls Calls) { BrowserCalls = std::move(Calls); }

  // The viewer's Apply of one file or of a selection: adjustments, one-shot effects and
  // watermarks; AAll writes each file over itself with the parameters it was read with.
  // Existing says what becomes of files already in the outputs' places (the caller asked
  // the user); unless told to replace them, the batch keeps them and saves under free names.
  void SaveFile(const std::string& FileName, const TRenderOptions& ROptions, bool AAll, const TWatermarksArray& WArray);
  void SaveFiles(const std::vector<std::string>& FilesList, const TRenderOptions& ROptions, bool AAll,
                 const TWatermarksArray& WArray, TExistingOutputs Existing = eoKeepBoth);
  // The save dialog's files: no adjustments; the watermarks of the named template, none
  // when the name is empty or no such template file exists.
  void SaveFiles(const std::vector<std::string>& FilesList, const std::string& WatermarkTemplate,
                 TExistingOutputs Existing = eoKeepBoth);

  // Main thread, from the save threads: a fifth of a file is done; a thread has ended.
  void FinishFilePart();
  void FinishAllFiles();

  // Cancels the running batch and waits for its threads, on the main thread.
  void CancelAndWait();
  // True while threads of the last batch run.
  bool Running() const { return running_ > 0; }
  // The files of the last batch that could not be saved, with the reason.
  std::vector<TSaveFailure> Failures() const;
  // Those files as one report to the user, empty when every file was saved. Handed out once
  // per batch: every frame that hears the batch's end may ask, the user is told once.
  std::string TakeFailuresReport();

  // Save threads per batch; 0 takes one per processor. Never more than the batch's files.
  Integer ThreadCount = 0;
  // A JPEG reduced to half its size or less is decoded by the library at 1/2, 1/4 or 1/8 of
  // its size, as far as that still holds the result's pixels.
  bool ScaledJpegDecoding = true;

  std::atomic<Integer>* Progress = nullptr;
  std::atomic<bool>* PTerminated = nullptr;
  Integer FCount = 0;
  // Fifths of a file done in the running batch.
  Integer FDoneParts = 0;
  bool HaveEffects = false;
  TRenderOptions RenderOptions;
  TWatermarksArray WatermarksArray;
  bool ApplyAll = false;

 private:
  friend class TSingletonHolder<TSaveEngine>;
  explicit TSaveEngine(TSingletonHolder<TSaveEngine>::TTag);
  void StartBatch(const std::vector<std::string>& FilesList, TExistingOutputs Existing);
  void ReportToFrames();
  void EndBatch();
  // The template file "<Name>.bwt" of the templates folder read into Watermarks; empty
  // when it does not exist. Raises when the file cannot be read or is damaged.
  void LoadTemplate(const std::string& Name, TWatermarksArray& Watermarks);

  TSaveFrameCalls ViewerCalls;
  TSaveFrameCalls BrowserCalls;
  std::shared_ptr<TSaveBatch> batch_;
  std::vector<std::unique_ptr<TSaveThread>> threads_;
  Integer running_ = 0;
  bool reporting_ = false;
  // Counts batches, so that the end of an empty batch, reported later, finds its own.
  unsigned generation_ = 0;
  bool failures_reported_ = false;
};
