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
#include <string_view>
#include <vector>

#include "imageio/io/image_io_steps.h"
#include "imagebase/params/params.h"
#include "imagebase/params/params_owner.h"
#include "imagebase/params/progress.h"
#include "imageio/io/view_link.h"
#include "platform/core/thread.h"
#include "platform/pximage/bitmap.h"

class TStream;
class TPxMask;
class TPxIOThread;
class TPxSaveFileStream;
struct TPostScriptDocument;
struct TPdfDocument;

using TPxFinishWorkEvent = std::function<void(void* Sender)>;

// Forms of SaveToText.
enum TPxTextFormat : uint8_t { pxtfPascal, pxtfHex, pxtfBase64, pxtfASCIIArt };
// Where Seek goes.
enum TPxIOSeekDestination : uint8_t { pxioSeekFirst, pxioSeekPrior, pxioSeekNext, pxioSeekLast };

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
  // Why the most recent operation failed, in words to show a user ("PNG: incorrect header
  // check", "the file ends inside strip 3"): the first reason its reader, writer or this
  // object gave. Empty after a success, and after a failure that gave no reason; the abort
  // flag remains what tells success from failure. Read it once the work has ended (after
  // the end-of-work event, or after WaitThreads in asynchronous mode).
  std::string LastFailureReason() const { return fFailureReason.Text(); }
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

  // Steps through the frames of a multi-frame file; answers the frame index gone to.
  Integer Seek(TPxIOSeekDestination Destination, const std::string& FileName = std::string());
  // Writes the image as source text: a byte array, hexadecimal bytes, Base64 or ASCII art.
  virtual void SaveToText(const std::string& FileName, Integer ImageFormat, TPxTextFormat TextFormat);
  // Windows metafiles have no renderer here: a clean failure.
  void MergeMetafile(const std::string& FileName, Integer x, Integer y, Integer Width, Integer Height);

  // --- Metadata written into existing files from Params, the pixels never decoded. They run
  // on the calling thread whatever AsyncMode says. The file forms replace the file only
  // with a whole new one (written beside it, flushed, renamed over it): on False the file is
  // as it was. A file that cannot be read raises. ------------------------------------------
  // The IPTC resource of the file's APP13 becomes Params' IPTC_Info; other resources stay.
  bool InjectJpegIPTC(const std::string& FileName);
  bool InjectJpegIPTCStream(TStream& InputStream, TStream& OutputStream);
  // The file's EXIF block becomes one made from Params' EXIF fields.
  bool InjectJpegEXIF(const std::string& FileName);
  bool InjectJpegEXIFStream(TStream& InputStream, TStream& OutputStream);
  // The EXIF tags of page pageIndex of a TIFF become Params' EXIF fields.
  bool InjectTIFFEXIF(const std::string& FileName, Integer pageIndex);
  bool InjectTIFFEXIF(const std::string& InputFileName, const std::string& OutputFileName, Integer pageIndex);
  bool InjectTIFFEXIF(TStream& InputStream, TStream& OutputStream, Integer pageIndex);

  // --- Reading parameters only: Params is filled, the pixels are not decoded --------------
  // The outcome is Params().FileType(): 0 after any failure.
  virtual void ParamsFromFile(const std::string& FileName);
  virtual void ParamsFromFileFormat(const std::string& FileName, Integer format);
  virtual void ParamsFromStream(TStream& Stream);
  virtual void ParamsFromStreamFormat(TStream& Stream, Integer format);
  virtual void ParamsFromBuffer(const void* Buffer, Integer BufferSize, Integer Format);
  // Params becomes a copy of the parameters of another I/O object.
  void AssignParams(const TPxImageIO& Source);
  void AssignParams(const TIOParamsVals& Source);

  // --- One format each. File loads open the file for reading, file saves create or
  // truncate it, page inserts open it for reading and writing. Loads and saves with an
  // Integer result answer -1 when they were handed to a worker. ---------------------------
  // TIFF; loads answer the page count, inserts and replacements the pages afterwards.
  Integer LoadFromFileTIFF(const std::string& FileName);
  Integer LoadFromStreamTIFF(TStream& Stream);
  void SaveToFileTIFF(const std::string& FileName);
  void SaveToStreamTIFF(TStream& Stream);
  Integer InsertToFileTIFF(const std::string& FileName);
  Integer InsertToStreamTIFF(TStream& Stream);
  Integer ReplaceFileTIFF(const std::string& FileName);
  Integer ReplaceStreamTIFF(TStream& Stream);
  // GIF; loads answer the frame count and compose animation frames up to GIF_ImageIndex.
  Integer LoadFromFileGIF(const std::string& FileName);
  Integer LoadFromStreamGIF(TStream& Stream);
  void SaveToFileGIF(const std::string& FileName);
  void SaveToStreamGIF(TStream& Stream);
  Integer InsertToFileGIF(const std::string& FileName);
  Integer ReplaceFileGIF(const std::string& FileName);
  // JPEG; saves rebuild the metadata markers first.
  void LoadFromFileJpeg(const std::string& FileName);
  void LoadFromStreamJpeg(TStream& Stream);
  void SaveToFileJpeg(const std::string& FileName);
  void SaveToStreamJpeg(TStream& Stream);
  // PCX and its multi-page form DCX.
  void LoadFromFilePCX(const std::string& FileName);
  void LoadFromStreamPCX(TStream& Stream);
  void SaveToFilePCX(const std::string& FileName);
  void SaveToStreamPCX(TStream& Stream);
  void LoadFromFileDCX(const std::string& FileName);
  void LoadFromStreamDCX(TStream& Stream);
  void SaveToFileDCX(const std::string& FileName);
  void SaveToStreamDCX(TStream& Stream);
  void InsertToFileDCX(const std::string& FileName);
  // BMP.
  void LoadFromFileBMP(const std::string& FileName);
  void LoadFromStreamBMP(TStream& Stream);
  void SaveToFileBMP(const std::string& FileName);
  void SaveToStreamBMP(TStream& Stream);
  // Icons (read and written) and cursors (read only).
  void LoadFromFileICO(const std::string& FileName);
  void LoadFromStreamICO(TStream& Stream);
  void SaveToFileICO(const std::string& FileName);
  void SaveToStreamICO(TStream& Stream);
  void LoadFromFileCUR(const std::string& FileName);
  void LoadFromStreamCUR(TStream& Stream);
  // PNG.
  void LoadFromFilePNG(const std::string& FileName);
  void LoadFromStreamPNG(TStream& Stream);
  void SaveToFilePNG(const std::string& FileName);
  void SaveToStreamPNG(TStream& Stream);
  // Targa.
  void LoadFromFileTGA(const std::string& FileName);
  void LoadFromStreamTGA(TStream& Stream);
  void SaveToFileTGA(const std::string& FileName);
  void SaveToStreamTGA(TStream& Stream);
  // PBM, PGM and PPM.
  void LoadFromFilePXM(const std::string& FileName);
  void LoadFromStreamPXM(TStream& Stream);
  void SaveToFilePXM(const std::string& FileName);
  void SaveToStreamPXM(TStream& Stream);
  // JPEG 2000 in its box container (JP2) and as a bare code stream (J2K).
  void LoadFromFileJP2(const std::string& FileName);
  void LoadFromStreamJP2(TStream& Stream);
  void SaveToFileJP2(const std::string& FileName);
  void SaveToStreamJP2(TStream& Stream);
  void LoadFromFileJ2K(const std::string& FileName);
  void LoadFromStreamJ2K(TStream& Stream);
  void SaveToFileJ2K(const std::string& FileName);
  void SaveToStreamJ2K(TStream& Stream);
  // Wireless bitmaps.
  void LoadFromFileWBMP(const std::string& FileName);
  void LoadFromStreamWBMP(TStream& Stream);
  void SaveToFileWBMP(const std::string& FileName);
  void SaveToStreamWBMP(TStream& Stream);
  // PostScript and PDF (written only).
  void SaveToFilePS(const std::string& FileName);
  void SaveToStreamPS(TStream& Stream);
  void SaveToFilePDF(const std::string& FileName);
  void SaveToStreamPDF(TStream& Stream);
  // One open PostScript and one open PDF document, a page at a time: Create opens one on a
  // new file (completing a document of the kind still open), SaveTo adds the container as
  // the next page (a failed page is left out and sets the abort flag), Close completes the
  // file. These run on the calling thread whatever AsyncMode says; the object's destruction
  // completes a document left open.
  void CreatePSFile(const std::string& FileName);
  void SaveToPS();
  void ClosePSFile();
  void CreatePDFFile(const std::string& FileName);
  void SaveToPDF();
  void ClosePDFFile();
  // Camera RAW (read only), and the large JPEG kept inside a Canon CRW file.
  void LoadFromFileRAW(const std::string& FileName);
  void LoadFromStreamRAW(TStream& Stream);
  void LoadJpegFromFileCRW(const std::string& FileName);
  // Headerless pixel data: the container must already have the data's size and format.
  void LoadFromFileBMPRAW(const std::string& FileName);
  void LoadFromStreamBMPRAW(TStream& Stream);
  void SaveToFileBMPRAW(const std::string& FileName);
  void SaveToStreamBMPRAW(TStream& Stream);
  // Photoshop.
  void LoadFromFilePSD(const std::string& FileName);
  void LoadFromStreamPSD(TStream& Stream);
  void SaveToFilePSD(const std::string& FileName);
  void SaveToStreamPSD(TStream& Stream);
  // DICOM (read only).
  void LoadFromFileDICOM(const std::string& FileName);
  void LoadFromStreamDICOM(TStream& Stream);
  // HD Photo.
  void LoadFromFileHDP(const std::string& FileName);
  void LoadFromStreamHDP(TStream& Stream);
  void SaveToFileHDP(const std::string& FileName);
  void SaveToStreamHDP(TStream& Stream);

 protected:
  // --- The shared protocols that each format's operation runs with its codec call ---------
  using TReadCall = TPxReadCall;
  using TWriteCall = TPxWriteCall;
  using TLoadStep = TPxLoadStep;
  using TSaveStep = TPxSaveStep;
  // Formats most writers take: everything else becomes 24-bit RGB.
  static constexpr TSet<TPxPixelFormat> kRgbOrBilevel{px24RGB, px1g};

  void LoadFileProtocol(const std::string& FileName, const TLoadStep& Step);
  void LoadStreamProtocol(TStream& Stream, const TLoadStep& Step);
  void SaveFileProtocol(const std::string& FileName, const TSaveStep& Step);
  void SaveStreamProtocol(TStream& Stream, const TSaveStep& Step);

  // The deferral test every deferrable operation starts with.
  bool ShouldDefer() const;
  // Hands the call to a new worker when ShouldDefer() says so; answers whether it did.
  bool Deferred(void (TPxImageIO::*Method)(const std::string&), const std::string& FileName);
  bool Deferred(void (TPxImageIO::*Method)(TStream&), TStream& Stream);
  bool Deferred(Integer (TPxImageIO::*Method)(const std::string&), const std::string& FileName);
  bool Deferred(Integer (TPxImageIO::*Method)(TStream&), TStream& Stream);
  // A progress record pointing at this object's callback and abort flag.
  TProgressRec MakeProgressRec();
  // Starts an operation: the abort flag becomes Initial, or True when a cancel was requested
  // since the operation was asked for (on a worker: since it was deferred).
  void BeginOperation(bool Initial);
  // After the file opened: False unless a cancel arrived meanwhile.
  void ClearAbortingUnlessCancelled();
  // Sets the flag without counting as a cancel request (codec failure, worker exception);
  // Why becomes the operation's failure reason unless one was given before.
  void MarkFailed(std::string_view Why = {}) {
    fFailureReason.Note(Why);
    fAborting.store(true);
  }
  // MarkFailed with the message of the exception being handled.
  void MarkFailedByCurrentException();
  // False without a container or when its format is outside a non-empty Allowed set.
  bool PrepareBitmap(TSet<TPxPixelFormat> Allowed);
  // Why a save cannot begin: there is no container, or it holds no picture, which would
  // make a file of nothing or a writer's failure without a reason. Null when it can.
  const char* SaveRefusal() const;
  void ApplyDefaultDpi();
  void ApplyAutoAdjustDpi();
  // Runs Body and then SignalWorkDone, which also runs when Body raises; the exception
  // passes on, and whoever learns of the end through the event sees the abort flag set.
  template <class F> void SignalingWork(F&& Body) {
    try {
      Body();
    } catch (...) {
      MarkFailedByCurrentException();
      SignalWorkDone();
      throw;
    }
    SignalWorkDone();
  }
  // An operation that cannot be done (no container, no format, a platform service this
  // system lacks): the abort flag, Why as the reason, and the end of work, delivered like
  // any end of work.
  void FailWork(const std::string& Why, const std::string& FileName = std::string());
  // Before the end of work: a cancel becomes the reason when none was given, and a failure
  // with a reason goes to the log.
  void NoteEndOfWork();

  // The file forms of the JPEG metadata injections: the whole file through Inject, progress
  // to this object, the end of work signalled also when the file cannot be read.
  bool RewriteJpegFile(const std::string& FileName,
                       const std::function<bool(TStream&, TStream&, TProgressRec&)>& Inject);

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
  // Framed: the 12-byte stream frame of the step goes in front of the data.
  void RunWriter(TStream& Stream, const TSaveStep& Step, bool Framed);

  // Adds the container as the next page of an open document through AddPage.
  void AddDocumentPage(bool DocumentOpen, const char* Kind,
                       const std::function<void(TPxBitmap&, TProgressRec&)>& AddPage);

  // GIF loads compose the frames of an animation; inserts and replacements of a frame.
  TLoadStep GifLoadStep(Integer& FrameCount);
  void ComposeGifFrames(TStream& Stream, TPxBitmap& Bitmap, TProgressRec& Progress, Integer& FrameCount);
  Integer InsertGifFrameInFile(const std::string& FileName, bool Replace);
  // The record of a parameters-only read: no progress, the object's abort flag.
  TProgressRec MakeSilentProgressRec();

  // Registry routes (formats whose records carry working routines). File loads reached by
  // extension turn a reader's exception into the abort flag; those reached by type let it out.
  void LoadFileByRegistry(const std::string& FileName, Integer ImageFormat, Integer FileType,
                          bool CatchReaderErrors);
  void LoadStreamByRegistry(TStream& Stream, Integer FileType);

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
  TFailureReason fFailureReason;
  // The file the running operation reads or writes, named in the log line of its failure.
  std::string fOperationFile;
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

  // The open multi-page documents, each with its file.
  std::unique_ptr<TPxSaveFileStream> fPS_stream;
  std::unique_ptr<TPostScriptDocument> fPS_handle;
  std::unique_ptr<TPxSaveFileStream> fPDF_stream;
  std::unique_ptr<TPdfDocument> fPDF_handle;
};

