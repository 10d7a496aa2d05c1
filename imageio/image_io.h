// The image I/O object: every load, save and metadata rewrite goes through one. An instance
// works on one image container, its own or attached (a caller's container or an image view's),
// owns the parameters object that readers fill and writers read, and can run its loads and
// saves on worker threads of its own (asynchronous mode).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imageio/params.h"
#include "imageio/params_owner.h"
#include "imageio/progress.h"
#include "imageio/view_link.h"
#include "platform/core/thread.h"
#include "platform/pximage/bitmap.h"

class TStream;
class TPxMask;
class TPxIOThread;

using TPxFinishWorkEvent = std::function<void(void* Sender)>;

class TPxImageIO : public TIOParamsOwner {
 public:
  TPxImageIO();
  // A new object attached to the caller's container.
  static std::unique_ptr<TPxImageIO> CreateFromBitmap(TPxBitmap* Bitmap);
  // Waits for the workers first: a running load never outlives its object.
  virtual ~TPxImageIO();
  TPxImageIO(const TPxImageIO&) = delete;
  TPxImageIO& operator=(const TPxImageIO&) = delete;

  // --- The container and what it is attached to -----------------------------------------
  TPxBitmap* PxBitmap() const { return fPxBitmap; }
  void SetPxBitmap(TPxBitmap* Value);
  TPxBitmap* AttachedPxBitmap() const { return fPxBitmap; }
  void SetAttachedPxBitmap(TPxBitmap* Value);
  TPxViewLink* AttachedPxImage() const { return fPxImageView; }
  void SetAttachedPxImage(TPxViewLink* Value);
  // True while the object works on a container of its own.
  bool PxBitmapCreated() const { return fOwnBitmap != nullptr; }

  TIOParamsVals& Params() { return *fParams; }
  const TIOParamsVals& Params() const { return *fParams; }

  // --- Properties -------------------------------------------------------------------------
  // The abort flag of the running operation; readable and writable from any thread. Setting
  // it to True is a cancel request that the running (or the next deferred) operation keeps.
  bool Aborting() const override { return fAborting.load(); }
  void SetAborting(bool Value) override;
  bool AsyncMode() const { return fAsyncMode; }
  void SetAsyncMode(bool Value) { fAsyncMode = Value; }
  Integer AsyncRunning();
  Integer ThreadsCount() { return AsyncRunning(); }
  bool StreamHeaders() const { return fStreamHeaders; }
  void SetStreamHeaders(bool Value) { fStreamHeaders = Value; }
  bool AutoAdjustDPI() const { return fAutoAdjustDPI; }
  void SetAutoAdjustDPI(bool Value) { fAutoAdjustDPI = Value; }
  bool FilteredAdjustDPI() const { return fFilteredAdjustDPI; }
  void SetFilteredAdjustDPI(bool Value) { fFilteredAdjustDPI = Value; }
  TColor Background() const;
  void SetBackground(TColor Value);
  bool ChangeBackground() const { return fChangeBackground; }
  void SetChangeBackground(bool Value) { fChangeBackground = Value; }
  bool NativePixelFormat() const { return fParams->IsNativePixelFormat; }
  void SetNativePixelFormat(bool Value) { fParams->IsNativePixelFormat = Value; }

  // The user's events. On a worker with a view in a window they reach the view as messages
  // instead; otherwise they run on the thread of the operation.
  TPxProgressEvent OnProgress;
  TPxFinishWorkEvent OnFinishWork;

  // --- Publishing and progress ------------------------------------------------------------
  // Publishes a changed image to the attached view.
  void Update();
  virtual void ReportProgress(void* Sender, Integer per);
  // The end of every load and save: progress 100, then the end-of-work event.
  virtual void SignalWorkDone();
  // Progress for an acquisition loop; answers whether to go on.
  bool ProgressAndContinue(Integer per);
  // Copies the parameters' resolution to an attached image view.
  virtual void SyncViewDpi();

  // --- Asynchronous mode ------------------------------------------------------------------
  // True on a worker of this object.
  bool InWorkerThread() const;
  // Returns when no worker runs; with Aborts, the running and the waiting ones are cancelled.
  // Called from one of the object's own workers it cannot wait for itself: it only cancels.
  void WaitThreads(bool Aborts);
  // Workers pause at their next progress report (or before they start) until resumed.
  void SuspendThreads();
  void ResumeThreads();

  // --- Generic operations -----------------------------------------------------------------
  // ImageFormat 0 or less: by the name's extension.
  virtual void LoadFromFile(const std::string& FileName, Integer ImageFormat = -1);
  virtual void LoadFromFileFormat(const std::string& FileName, Integer FileFormat);
  // By content, reconciled with the extension.
  virtual void LoadFromFileAuto(const std::string& FileName);
  virtual void SaveToFile(const std::string& FileName, Integer ImageFormat = -1);
  virtual void LoadFromStream(TStream& Stream);
  virtual void LoadFromStreamFormat(TStream& Stream, Integer FileFormat);
  virtual void SaveToStream(TStream& Stream, Integer FileType);
  // The buffer is read in place; it must stay valid until the work has ended.
  virtual void LoadFromBuffer(const void* Buffer, Integer BufferSize, Integer Format);
  // Program resources have no counterpart here: a clean failure.
  void LoadFromResource(const std::string& ModulePath, const std::string& ResourceType,
                        const std::string& ResourceName, Integer Format);
  // Windows metafiles have no renderer here: a clean failure.
  void ImportMetafile(const std::string& FileName, Integer Width, Integer Height, bool WithAlpha);
  void ImportMetafile(TStream& Stream, Integer Width, Integer Height, bool WithAlpha);

 protected:
  // --- The shared protocols that each format's operation runs with its codec call ---------
  // A reader call: reads Stream into the container; a transparency mask it returns is copied
  // into the alpha channel.
  using TReadCall = std::function<void(TStream& Stream, TPxBitmap& Bitmap, TProgressRec& Progress,
                                       std::unique_ptr<TPxMask>& Mask)>;
  using TWriteCall = std::function<void(TStream& Stream, TPxBitmap& Bitmap, TProgressRec& Progress)>;
  struct TLoadStep {
    Integer FileType = 0;
    TReadCall Read;
    bool DefaultDpi = true;  // missing resolutions take the global defaults
    bool AutoDpi = true;     // square the pixels when AutoAdjustDPI is on
    bool ViewDpi = true;     // copy the resolution to the view
    // Buffer size of the reader over a file (0: the file stream itself).
    int FileBufferSize = 8192;
    // Format extras after the resolution reaches the view (background colours and such).
    std::function<void()> AfterRead;
  };
  struct TSaveStep {
    Integer FileType = 0;
    TWriteCall Write;
    // Pixel formats the writer takes as they are; any other is converted to 24-bit RGB in
    // the container itself first. Empty: no conversion.
    TSet<TPxPixelFormat> KeepFormats;
  };
  // Formats most writers take: everything else becomes 24-bit RGB.
  static constexpr TSet<TPxPixelFormat> kRgbOrBilevel{px24RGB, px1g};

  void LoadFileProtocol(const std::string& FileName, const TLoadStep& Step);
  void LoadStreamProtocol(TStream& Stream, const TLoadStep& Step);
  void SaveFileProtocol(const std::string& FileName, const TSaveStep& Step);
  void SaveStreamProtocol(TStream& Stream, const TSaveStep& Step);

  // The deferral test every deferrable operation starts with.
  bool ShouldDefer() const;
  // A progress record pointing at this object's callback and abort flag.
  TProgressRec MakeProgressRec();
  // Starts an operation: the abort flag becomes Initial, or True when a cancel was requested
  // since the operation was asked for (on a worker: since it was deferred).
  void BeginOperation(bool Initial);
  // After the file opened: False unless a cancel arrived meanwhile.
  void ClearAbortingUnlessCancelled();
  // Sets the flag without counting as a cancel request (codec failure, worker exception).
  void MarkFailed() { fAborting.store(true); }
  // False without a container or when its format is outside a non-empty Allowed set.
  bool PrepareBitmap(TSet<TPxPixelFormat> Allowed);
  void ApplyDefaultDpi();
  void ApplyAutoAdjustDpi();
  // Runs Body and then SignalWorkDone, which also runs when Body raises; the exception
  // passes on, and whoever learns of the end through the event sees the abort flag set.
  template <class F> void SignalingWork(F&& Body) {
    try {
      Body();
    } catch (...) {
      MarkFailed();
      SignalWorkDone();
      throw;
    }
    SignalWorkDone();
  }
  // An operation that cannot be done (no container, no format, a platform service this
  // system lacks): the abort flag and the end of work, delivered like any end of work.
  void FailWork(const std::string& Name);

  // --- Parameters-object callbacks --------------------------------------------------------
  TPxBitmap* ParamsOwnerBitmap() override { return fPxBitmap; }
  void ParamsOwnerDpiXChanged(Integer dpi) override;
  void ParamsOwnerDpiYChanged(Integer dpi) override;

 private:
  friend class TPxIOThread;

  // The reader call with what follows it, and the conversion before a writer.
  void RunReader(TStream& Stream, const TLoadStep& Step);
  void FinishLoad(const TLoadStep& Step, const std::string& FileName);
  void ConvertForWriter(const TSaveStep& Step);

  // Registry routes (formats whose records carry working routines). File loads reached by
  // extension turn a reader's exception into the abort flag; those reached by type let it out.
  void LoadFileByRegistry(const std::string& FileName, Integer ImageFormat, Integer FileType,
                          bool CatchReaderErrors);
  void LoadStreamByRegistry(TStream& Stream, Integer FileType);
  // The member of a built-in format; False when the format has none here.
  bool LoadBuiltinFile(Integer FileType, const std::string& FileName);
  bool LoadBuiltinStream(Integer FileType, TStream& Stream);
  bool SaveBuiltinFile(const std::string& FileName, Integer ImageFormat);
  bool SaveBuiltinStream(TStream& Stream, Integer FileType);

  // An attached view that is not a thumbnail grid.
  bool HasImageView() const;
  void ViewBitmapChanged(TPxViewLink* Sender, bool Destroying);
  void ViewFreed();
  void DetachViewEvents();
  void DropView();
  void UseOwnBitmap();

  // Worker bookkeeping.
  void AddWorker(std::unique_ptr<TPxIOThread> Worker);
  void WorkerEnded(TPxIOThread* Worker);
  void WaitTurn(TPxIOThread& Worker);
  void EndTurn();
  void JoinEndedWorkers();
  void PausePoint();

  std::unique_ptr<TPxBitmap> fOwnBitmap;
  TPxBitmap* fPxBitmap = nullptr;
  TPxViewLink* fPxImageView = nullptr;
  void* fPxImageViewBitmapChangeHandle = nullptr;
  void* fPxImageViewFreeHandle = nullptr;
  TColor fBackground = 0;
  bool fChangeBackground = false;
  bool fStreamHeaders = false;
  bool fAutoAdjustDPI = false;
  bool fFilteredAdjustDPI = false;
  std::atomic<bool> fAsyncMode{false};
  std::unique_ptr<TIOParamsVals> fParams;
  TAbortFlag fAborting{false};
  // Counts cancel requests, so that an operation that starts or opens its file after one
  // still ends aborted.
  std::atomic<uint32_t> fCancelCount{0};
  uint32_t fOperationCancelCount = 0;
  TPxProgressEvent fOnIntProgress;

  // Workers: the running ones in deferral order, and those that ended and await joining.
  TCriticalSection fAsyncThreadsCS;
  std::vector<TPxIOThread*> fAsyncThreads;
  std::vector<std::unique_ptr<TPxIOThread>> fOwnedThreads;
  TEvent fAsyncThreadsFinishEvent{false, false};
  // Workers take turns in deferral order: no two write the container at the same time.
  std::mutex fTurnMutex;
  std::condition_variable fTurnChanged;
  uint64_t fNextTurn = 0;
  uint64_t fCurrentTurn = 0;
  // Cooperative suspension.
  std::atomic<bool> fSuspendRequested{false};
};

// Start and end of the image layer: the LZW coders, the format registry, colour management.
void InitImageIOUnit();
void FinalizeImageIOUnit();
