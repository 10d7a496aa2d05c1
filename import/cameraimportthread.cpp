/*
 * Runs one camera import on its own thread: connect, list the pictures, download them one by one,
 * then delete the transferred ones if asked. Files holds the pictures in listing order, and its
 * Transferred marks carry the result of the download loop to the delete loop. Failures of single
 * pictures gather in NotImported and are reported together at the end, so one bad picture does not
 * stop the rest.
 */
#include "import/cameraimportthread.h"

#include <filesystem>

namespace fs = std::filesystem;

TCameraImportThread::TCameraImportThread(TCameraInfo camera, TImportJob job)
    : TThread(true), Camera(std::move(camera)), Job(std::move(job)) {
  // Started last, when the members that Execute uses are set.
  Start();
}

TCameraImportThread::~TCameraImportThread() {
  Terminate();
  // The wait belongs here, because the members Execute works on are destroyed right after this
  // body.
  WaitFor();
}

void TCameraImportThread::DownloadFilesList(TCamera& camera) {
  // Videos are never imported, so they do not count among the pictures either.
  for (TCameraItem& item : camera.ListItems()) {
    if (IsVideoFileName(item.Name)) continue;
    TFileEntry entry;
    entry.Filename = fs::path(item.Name).stem().string();
    entry.Item = std::move(item);
    Files.push_back(std::move(entry));
  }
  PhotosNum = Integer(Files.size());
}

void TCameraImportThread::CameraProgress(int per) {
  // Finished pictures plus the current one's share: with 4 pictures, CurFile 1 and per 50, 25 +
  // 12.5 is reported as 38. Called only during a download, so PhotosNum is at least 1.
  Job.SetProgress(Integer(Round(100.0 / PhotosNum * CurFile + 100.0 / PhotosNum * per / 100)));
  SynchronizeReport(Job);
}

void TCameraImportThread::Finish() {
  Job.SetProgress(201);
  SynchronizeReport(Job);
  Terminate();
}

void TCameraImportThread::Execute() {
  TCamera camera;
  if (!camera.Connect(Camera)) {
    SynchronizedMessage(Job, camera.LastError());
    Finish();
    return;
  }
  DownloadFilesList(camera);
  TImportTargets targets(ImportFolder(Job.Options), SynchronizedQuestion(Job));
  if (!CreateImportFolder(Job.Options)) {
    SynchronizedMessage(Job, FolderFailureText(Job.Options));
    // Execute does not return here: the terminated state skips both loops, and the closing reports
    // still run.
    Terminate();
  }

  for (Integer i = 0; i < PhotosNum && !Terminated(); ++i) {
    if (Job.Cancelled()) {
      Terminate();
      break;
    }
    TFileEntry& entry = Files[size_t(i)];
    CurFile = i;
    const std::string name = PlainFileName(entry.Item.Name);
    const std::string ext = fs::path(name).extension().string();
    // Catches both "IMG", whose extension is empty, and "IMG.", whose extension is just the dot.
    if (ext.size() <= 1) {
      NotImported.push_back(entry.Item.Name + ": not a plain file name with an extension");
      continue;
    }
    FileName = targets.TargetFor(name);
    if (FileName.empty()) continue;  // the user kept the existing file
    if (Job.DeviceFile) Job.DeviceFile->Set(fs::path(FileName).filename().string());
    const TFileCopyResult result =
        camera.Download(entry.Item, FileName, [this](int per) { CameraProgress(per); }, Job.Cancel);
    if (result.Copied) {
      entry.Transferred = true;
      targets.Written(FileName);
    } else if (!result.Cancelled) {
      NotImported.push_back(entry.Item.Name + ": " + result.Reason);
    }
  }
  Job.SetProgress(100);
  SynchronizeReport(Job);

  if (Job.Options.DeleteAfterImport) {
    for (Integer i = 0; i < PhotosNum && !Terminated(); ++i) {
      if (Job.Cancelled()) {
        Terminate();
        break;
      }
      // The second of four pictures (i = 1) reports 125.
      Job.SetProgress(100 + Integer(Round(double(i) / PhotosNum * 100)));
      // Only what arrived whole in this run leaves the camera.
      const TFileEntry& entry = Files[size_t(i)];
      if (entry.Transferred && !camera.Delete(entry.Item))
        NotImported.push_back(entry.Item.Name + ": imported, but " + camera.LastError());
      SynchronizeReport(Job);
    }
  }
  ReportNotImported(Job, NotImported);
  Finish();
}
