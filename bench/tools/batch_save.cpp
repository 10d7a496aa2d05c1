// Saves a batch the way a photographer's everyday job does: every photo fitted into
// 1024 x 1024 (or BOX x BOX) with Lanczos 3, a text watermark in the bottom-right corner, JPEG quality 80,
// into a folder, on as many save threads as asked. One whole process, to time against a
// reference tool's processes doing the same job. Settings live in a throw-away folder.
//   bw_batch_save [--full-decode] [--box BOX] OUT_FOLDER THREADS FILE...
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/watermarkdefaults.h"
#include "batch/saveengine.h"
#include "platform/os/qtdispatcher.h"

int main(int argc, char** argv) {
  bool full_decode = false;
  int box = 1024;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--full-decode") == 0) full_decode = true;
    else if (std::strcmp(argv[first], "--box") == 0 && first + 1 < argc) box = std::atoi(argv[++first]);
    else break;
  }
  if (argc < first + 3 || box <= 0) {
    std::fprintf(stderr, "usage: %s [--full-decode] [--box BOX] OUT_FOLDER THREADS FILE...\n", argv[0]);
    return 2;
  }
  char config[] = "/tmp/batch_save_configXXXXXX";
  if (!mkdtemp(config)) return 1;
  setenv("XDG_CONFIG_HOME", config, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  InstallQtSyncDispatcher();

  TOptions* o = TOptions::GetOptions();
  o->SetSaveImagesFolder(argv[first]);
  o->SetReplaceOriginalImages(false);
  o->SetConvertImages(true);
  o->SetSavingFormat(ifJpeg);
  o->SetJpegQuality(80);
  o->SetResize(true);
  o->SetResizeSizeMode(rtPixels);
  o->SetResizeKeepRatio(true);
  o->SetResizeNotSmallImages(true);
  o->SetResizeWidth(box);
  o->SetResizeHeight(box);
  o->SetResizeFilter(rfLanczos3);
  TWatermarkOptions text{};
  DefaultWatermarkOptions(wtText, text);
  text.Text = "Brackwater";
  text.TextFont.Name = "DejaVu Sans";
  text.TextFont.Size = 36;
  text.PositionZone = wpRightBottom;
  text.PosX = 10;
  text.PosY = 10;

  std::vector<std::string> files(argv + first + 2, argv + argc);
  TSaveEngine* engine = TSaveEngine::GetSave();
  engine->ThreadCount = std::atoi(argv[first + 1]);
  engine->ScaledJpegDecoding = !full_decode;
  std::atomic<Integer> progress{0};
  std::atomic<bool> cancel{false};
  engine->SetHandles(&progress, &cancel);
  engine->SaveFiles(files, TRenderOptions{}, false, {text});
  // Sleeps until the threads' reports arrive: the form of the call with a time limit never
  // waits, and spun a whole core that the save threads needed.
  while (engine->Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const size_t failed = engine->Failures().size();
  for (const TSaveFailure& f : engine->Failures()) std::fprintf(stderr, "%s: %s\n", f.FileName.c_str(), f.Reason.c_str());
  TSaveEngine::FreeSave();
  TOptions::FreeOptions();
  std::error_code ignored;
  std::filesystem::remove_all(config, ignored);
  return failed == 0 ? 0 : 1;
}
