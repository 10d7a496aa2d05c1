/*
 * Turns a list of files into a batch of jobs, runs it on worker threads and tells the viewer and
 * the browser how far it is. Both list forms of SaveFiles fill the watermark and effect fields and
 * then call StartBatch, which plans the jobs, makes a new batch_ and starts the threads. Callbacks
 * from the threads count fifths of files and ended threads. The last thread to end, or a queued
 * call when there are no jobs, leads to EndBatch. Failures stay in batch_ until the next batch
 * takes its place.
 */
#include "batch/saveengine.h"

#include <QCoreApplication>

#include <algorithm>

#include "app/filefailures.h"
#include "app/options.h"
#include "app/processorcount.h"
#include "batch/savethread.h"
#include "batch/watermark_file.h"
#include "platform/core/thread.h"

TSaveEngine* TSaveEngine::GetSave() { return TSingletonHolder<TSaveEngine>::Get(); }
void TSaveEngine::FreeSave() { TSingletonHolder<TSaveEngine>::Free(); }
TSaveEngine::TSaveEngine() { RaiseCantCreateClass("TSaveEngine"); }
TSaveEngine::TSaveEngine(TSingletonHolder<TSaveEngine>::TTag) {}
TSaveEngine::~TSaveEngine() { CancelAndWait(); }

void TSaveEngine::SetHandles(std::atomic<Integer>* Prog, std::atomic<bool>* CHandle) {
  Progress = Prog;
  PTerminated = CHandle;
}

void TSaveEngine::SaveFile(const std::string& FileName, const TRenderOptions& ROptions, bool AAll,
                           const TWatermarksArray& WArray) {
  SaveFiles(std::vector<std::string>{FileName}, ROptions, AAll, WArray);
}

void TSaveEngine::SaveFiles(const std::vector<std::string>& FilesList, const TRenderOptions& ROptions, bool AAll,
                            const TWatermarksArray& WArray, TExistingOutputs Existing) {
  RenderOptions = ROptions;
  HaveEffects = true;
  ApplyAll = AAll;
  WatermarksArray = WArray;
  StartBatch(FilesList, Existing);
}

void TSaveEngine::SaveFiles(const std::vector<std::string>& FilesList, const std::string& WatermarkTemplate,
                            TExistingOutputs Existing) {
  WatermarksArray.clear();
  HaveEffects = false;
  ApplyAll = false;
  try {
    if (!WatermarkTemplate.empty()) LoadTemplate(WatermarkTemplate, WatermarksArray);
  } catch (const std::exception& e) {
    // Files saved without the watermarks they were meant to carry would go out unmarked:
    // the batch saves nothing and says why.
    StartBatch({}, Existing);
    // StartBatch has to come first, because it makes the batch_ that takes this failure. The end
    // of an empty batch is queued rather than called, so the reason is already here when the
    // frames hear of it.
    batch_->AddFailure(WatermarkTemplate, e.what());
    return;
  }
  StartBatch(FilesList, Existing);
}

void TSaveEngine::LoadTemplate(const std::string& Name, TWatermarksArray& Watermarks) {
  std::string folder = TOptions::GetOptions()->TemplateDataFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // The array is assigned only after the read succeeds; when it raises, SaveFiles still holds the
  // array it cleared.
  Watermarks = ReadWatermarksFile(folder + Name + ".bwt");
}

void TSaveEngine::StartBatch(const std::vector<std::string>& FilesList, TExistingOutputs Existing) {
  // Threads of an earlier batch have reported their end; they are freed here, unless the
  // batch starts from inside such a report, while its thread still waits for it.
  if (running_ == 0 && !reporting_) threads_.clear();
  // A flag left set by an earlier cancel would make Next return nullptr at once, so it is cleared
  // before any thread starts.
  if (PTerminated) *PTerminated = false;
  ++generation_;
  failures_reported_ = false;
  // Every thread reads the settings as they stand now, whatever the user changes later.
  std::shared_ptr<const TOptions> settings(std::shared_ptr<const TOptions>(), TOptions::GetOptions());
  const bool effects = HaveEffects;
  HaveEffects = false;
  std::vector<TSaveJob> jobs = PlanSaveJobs(FilesList, *settings, !effects ? false : ApplyAll, Existing);
  FCount = Integer(jobs.size());
  FDoneParts = 0;
  batch_ = std::make_shared<TSaveBatch>(std::move(jobs), settings, effects ? RenderOptions : TRenderOptions{},
                                        effects, effects && ApplyAll,
                                        std::make_shared<const TWatermarksArray>(WatermarksArray), PTerminated);
  batch_->ScaledJpegDecoding = ScaledJpegDecoding;
  const Integer processors = ThreadCount > 0 ? ThreadCount : Integer(ProcessorCount());
  // With 8 processors and 3 jobs, 3 threads start; without jobs none does, and the end is queued
  // below.
  const Integer count = std::min(processors, FCount);
  // Added rather than assigned, since threads of an earlier batch may still be counted. EndBatch
  // then waits for the last of them all.
  running_ += count;
  for (Integer i = 0; i < count; ++i) {
    threads_.push_back(std::make_unique<TSaveThread>(batch_, [this] { FinishFilePart(); }));
    threads_.back()->OnTerminate = [this](TThread*) { FinishAllFiles(); };
    threads_.back()->Start();
  }
  const bool viewer = ViewerCalls.Visible && ViewerCalls.Visible();
  const bool browser = BrowserCalls.Visible && BrowserCalls.Visible();
  if (viewer && ViewerCalls.ShowProgressPanel) ViewerCalls.ShowProgressPanel("Saving files");
  if (browser && BrowserCalls.ShowProgressPanel) BrowserCalls.ShowProgressPanel("Saving files");
  // No thread will report the end of an empty batch: it ends at once, after the frame's
  // handler that started it has returned.
  if (count == 0) {
    const unsigned generation = generation_;
    // A batch started before this call runs has raised generation_, so the stale call does
    // nothing. If threads of an earlier batch still run, the last of them ends the batch through
    // FinishAllFiles.
    const auto end = [this, generation] {
      if (generation == generation_ && running_ == 0) EndBatch();
    };
    if (QCoreApplication* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, end, Qt::QueuedConnection);
    else QueueOnMainThread(end);
  }
}

void TSaveEngine::FinishFilePart() {
  ++FDoneParts;
  if (!Progress || FCount <= 0) return;
  // A file has five parts, so each part is worth 20 / FCount per cent: with 3 files the seventh
  // part gives 46.67, stored as 47. A large batch can round up to 100 early: with 50 files, part
  // 249 gives 99.6.
  const Integer percent = Integer(std::clamp<Int64>(Round(FDoneParts * 20.0 / FCount), 0, 100));
  *Progress = percent;
  // The batch's end alone reports 100.
  if (percent != 100) ReportToFrames();
}

void TSaveEngine::FinishAllFiles() {
  if (running_ > 0) --running_;
  if (running_ == 0) EndBatch();
}

void TSaveEngine::EndBatch() {
  if (Progress) *Progress = 100;
  ReportToFrames();
}

void TSaveEngine::ReportToFrames() {
  const bool outer = reporting_;
  // A frame may start a batch from inside its report, which would otherwise free the thread that
  // is still waiting. Restoring the outer value keeps the flag set until the outermost report
  // returns.
  reporting_ = true;
  if (ViewerCalls.Visible && ViewerCalls.Visible() && ViewerCalls.UpdateSaveProgress) ViewerCalls.UpdateSaveProgress();
  if (BrowserCalls.Visible && BrowserCalls.Visible() && BrowserCalls.UpdateSaveProgress)
    BrowserCalls.UpdateSaveProgress();
  reporting_ = outer;
}

void TSaveEngine::CancelAndWait() {
  // Stop comes before the waiting, so that the threads find no further job and the wait covers
  // only the files already taken.
  if (batch_) batch_->Stop();
  for (auto& thread : threads_) thread->WaitFor();
  threads_.clear();
}

std::vector<TSaveFailure> TSaveEngine::Failures() const {
  return batch_ ? batch_->Failures() : std::vector<TSaveFailure>{};
}

std::string TSaveEngine::TakeFailuresReport() {
  const std::vector<TSaveFailure> failures = Failures();
  // An empty list leaves the flag alone, so asking before anything has failed does not use up the
  // batch's one report.
  if (failures.empty() || failures_reported_) return {};
  failures_reported_ = true;
  return FileFailuresMessage("Some images could not be saved:", failures);
}
