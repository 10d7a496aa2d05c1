// The asynchronous mode: deferral to workers, messages to the view in order on the GUI
// thread, cancelling, waiting, suspension, and workers taking turns on one container.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/core/stream.h"
#include "tests/imageio/image_io_fake_codec.h"
#include "tests/imageio/image_io_fake_view.h"
#include "tests/imageio/image_io_member_io.h"
#include "tests/support/test_support.h"

namespace {

using fakecodec::Ctl;

class ImageIOAsync : public testing::Test {
 protected:
  void SetUp() override {
    Ctl().Reset();
    fakecodec::FileType();
    view.ParentWindow = true;
    io.SetAttachedPxImage(&view);
    io.SetAsyncMode(true);
    io.OnProgress = [](void*, Integer) {};
    io.OnFinishWork = [](void*) {};
  }
  std::string WriteFake(const std::string& name, int w, int h, int seed = 0) {
    const std::string path = dir.file(name);
    bwtest::WriteFileBytes(path, fakecodec::Encode(w, h, 72, 72, seed));
    return path;
  }
  static int Count(const std::vector<TDeliveredMessage>& messages, Cardinal msg) {
    int n = 0;
    for (const auto& m : messages) n += m.Msg == msg;
    return n;
  }
  bwtest::TempDir dir;
  TTestDispatcher dispatcher;  // this thread is the GUI thread
  TFakeView view{dispatcher};
  TMemberIO io;
};

TEST_F(ImageIOAsync, DeferredLoadAnswersAtOnceAndReportsInOrderOnTheGuiThread) {
  const std::string path = WriteFake("four.bwfk", 5, 4, 2);
  Ctl().WaitAtRow = 0;  // the load cannot have ended when the call returns
  EXPECT_EQ(io.LoadFromFileFakeRows(path), -1);
  EXPECT_EQ(io.AsyncRunning(), 1);
  Ctl().AwaitWaiting();
  Ctl().Release();
  const auto delivered = view.DeliverUntil(PXM_WORKDONE);
  const std::vector<TDeliveredMessage> expected{{PXM_PROGRESS, 25, {}}, {PXM_PROGRESS, 50, {}},
                                                {PXM_PROGRESS, 75, {}}, {PXM_PROGRESS, 100, {}},
                                                {PXM_REPAINT, 0, {}},   {PXM_PROGRESS, 100, {}},
                                                {PXM_WORKDONE, 0, {}}};
  EXPECT_EQ(delivered, expected);
  for (const auto& m : delivered) EXPECT_EQ(m.Thread, std::this_thread::get_id());
  io.WaitThreads(false);
  EXPECT_EQ(io.AsyncRunning(), 0);
  EXPECT_FALSE(io.Aborting());
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 5, 4, 2));
  EXPECT_EQ(io.Params().Height(), 4);  // the deferred result is only seen through the parameters
  EXPECT_EQ(view.Repaints, 0);         // a worker never paints the view itself
  EXPECT_EQ(view.ImageChanges, 1);
}

TEST_F(ImageIOAsync, OwnContainerRunsOnTheCallingThread) {
  const std::string path = WriteFake("own.bwfk", 3, 2);
  TMemberIO alone;
  alone.SetAsyncMode(true);
  EXPECT_EQ(alone.LoadFromFileFakeRows(path), 2);
  EXPECT_EQ(alone.AsyncRunning(), 0);
  EXPECT_TRUE(fakecodec::Holds(*alone.PxBitmap(), 3, 2, 0));
}

TEST_F(ImageIOAsync, GenericOperationsDeferAsAWhole) {
  const std::string path = WriteFake("g.bwfk", 3, 3, 7);
  io.LoadFromFile(path);
  view.DeliverUntil(PXM_WORKDONE);
  io.WaitThreads(false);
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 3, 3, 7));

  // A buffer load keeps its stream alive on the worker after the call has returned.
  const auto bytes = fakecodec::Encode(2, 2, 72, 72, 5);
  io.LoadFromBuffer(bytes.data(), Integer(bytes.size()), 0);
  io.WaitThreads(false);
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 2, 2, 5));
}

// The buffer and text forms make a stream of their own; handed to a worker, that stream
// must live as long as the worker reads or writes it, long after the call returned.
TEST_F(ImageIOAsync, BufferAndTextFormsOutliveTheirCall) {
  const auto bytes = fakecodec::Encode(3, 6, 72, 72, 8);
  Ctl().WaitAtRow = 2;  // the worker is still reading when the call has returned
  io.LoadFromBuffer(bytes.data(), Integer(bytes.size()), fakecodec::FileType());
  EXPECT_EQ(io.AsyncRunning(), 1);
  Ctl().AwaitWaiting();
  Ctl().Release();
  io.WaitThreads(false);
  EXPECT_FALSE(io.Aborting());
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 3, 6, 8));
  dispatcher.ProcessMessages();
  EXPECT_EQ(Count(view.Delivered, PXM_WORKDONE), 1);

  // The text export saves into a memory stream of its own on the worker: the file holds
  // the image's bytes in hexadecimal.
  Ctl().WaitAtRow = -1;
  view.Delivered.clear();
  const std::string text = dir.file("image.txt");
  io.SuspendThreads();
  io.SaveToText(text, fakecodec::FileType(), pxtfHex);
  io.SuspendThreads();  // returns once the new worker is held
  EXPECT_EQ(io.AsyncRunning(), 1);
  EXPECT_FALSE(std::filesystem::exists(text));
  io.ResumeThreads();
  io.WaitThreads(false);
  EXPECT_FALSE(io.Aborting());
  const std::vector<uint8_t> written = bwtest::ReadFileBytes(text);
  const std::string content(written.begin(), written.end());
  EXPECT_EQ(content.rfind("\\ Size=" + std::to_string(13 + 3 * 6 * 3) + "\n0x42,0x57,0x46,0x4B,", 0), 0u) << content;
  EXPECT_EQ(io.Params().FileName(), text);
  dispatcher.ProcessMessages();
  EXPECT_EQ(Count(view.Delivered, PXM_WORKDONE), 1);
}

TEST_F(ImageIOAsync, FailuresOnWorkersArriveAsEndOfWork) {
  // A file that cannot be opened raises on a worker: nobody sees the exception, the view
  // gets its end of work and the flag tells what happened.
  io.LoadFromFileFake(dir.file("missing.bwfk"));
  auto delivered = view.DeliverUntil(PXM_WORKDONE);
  io.WaitThreads(false);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(Count(delivered, PXM_WORKDONE), 1);

  // So does a route this system has no service for.
  view.Delivered.clear();
  io.SetAborting(false);
  io.LoadFromFile("http://example.org/x.bwfk");
  delivered = view.DeliverUntil(PXM_WORKDONE);
  io.WaitThreads(false);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(Count(delivered, PXM_WORKDONE), 1);
}

TEST_F(ImageIOAsync, WaitThreadsWithAbortStopsTheRunningLoad) {
  const std::string path = WriteFake("long.bwfk", 4, 50);
  Ctl().WaitAtRow = 10;  // waits until released or cancelled
  io.LoadFromFileFake(path);
  Ctl().AwaitWaiting();
  io.WaitThreads(true);
  EXPECT_EQ(io.AsyncRunning(), 0);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(Ctl().RowsRead, 10);
  const auto delivered = view.DeliverUntil(PXM_WORKDONE);
  EXPECT_EQ(delivered.back(), (TDeliveredMessage{PXM_WORKDONE, 0, {}}));
}

TEST_F(ImageIOAsync, CancelBeforeAWaitingWorkerOpensItsFileIsKept) {
  const std::string first = WriteFake("first.bwfk", 4, 20, 1);
  const std::string second = WriteFake("second.bwfk", 4, 20, 2);
  Ctl().WaitAtRow = 5;
  io.LoadFromFileFake(first);
  Ctl().AwaitWaiting();
  io.LoadFromFileFake(second);  // waits for its turn behind the first
  io.SetAborting(true);         // the user cancels both before the second file is opened
  io.WaitThreads(false);
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(Ctl().Reads, 1);  // the second reader never ran
  EXPECT_EQ(Ctl().RowsRead, 5);
  // Each deferred operation still ends with its own end of work.
  dispatcher.ProcessMessages();
  EXPECT_EQ(Count(view.Delivered, PXM_WORKDONE), 2);

  // Work asked for after the cancel runs normally.
  Ctl().WaitAtRow = -1;
  io.LoadFromFileFake(second);
  io.WaitThreads(false);
  EXPECT_FALSE(io.Aborting());
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 4, 20, 2));
}

TEST_F(ImageIOAsync, WorkersTakeTurnsAndTheLastDeferredWins) {
  std::vector<std::string> files;
  for (int seed = 0; seed < 6; ++seed)
    files.push_back(WriteFake("t" + std::to_string(seed) + ".bwfk", 40, 30, seed));
  for (const auto& f : files) io.LoadFromFileFake(f);
  io.WaitThreads(false);
  EXPECT_EQ(Ctl().Reads, 6);
  EXPECT_EQ(Ctl().MostActive, 1);  // never two readers on one container at once
  EXPECT_TRUE(fakecodec::Holds(view.Bitmap, 40, 30, 5));
  dispatcher.ProcessMessages();
  EXPECT_EQ(Count(view.Delivered, PXM_WORKDONE), 6);
}

TEST_F(ImageIOAsync, WithoutAWindowTheEventsRunOnTheWorker) {
  const std::string path = WriteFake("nowin.bwfk", 2, 2);
  view.ParentWindow = false;
  std::thread::id progress_thread, finish_thread;
  bool in_worker = false;
  io.OnProgress = [&](void*, Integer) {
    progress_thread = std::this_thread::get_id();
    in_worker = io.InWorkerThread();
  };
  io.OnFinishWork = [&](void*) { finish_thread = std::this_thread::get_id(); };
  io.LoadFromFileFake(path);
  io.WaitThreads(false);
  EXPECT_NE(progress_thread, std::this_thread::get_id());
  EXPECT_EQ(finish_thread, progress_thread);
  EXPECT_TRUE(in_worker);
  EXPECT_EQ(dispatcher.ProcessMessages(), 0);
}

TEST_F(ImageIOAsync, NoProgressEventMeansNoProgressMessages) {
  const std::string path = WriteFake("quiet.bwfk", 2, 3);
  io.OnProgress = nullptr;
  io.LoadFromFileFake(path);
  const auto delivered = view.DeliverUntil(PXM_WORKDONE);
  EXPECT_EQ(Count(delivered, PXM_PROGRESS), 0);
  EXPECT_EQ(Count(delivered, PXM_REPAINT), 1);
}

TEST_F(ImageIOAsync, SuspendedWorkersDoNotStartUntilResumed) {
  const std::string path = WriteFake("s.bwfk", 2, 2);
  io.SuspendThreads();
  io.LoadFromFileFake(path);
  io.SuspendThreads();  // returns once the new worker is held
  EXPECT_EQ(Ctl().Reads, 0);
  EXPECT_EQ(io.AsyncRunning(), 1);
  io.ResumeThreads();
  io.WaitThreads(false);
  EXPECT_EQ(Ctl().Reads, 1);
}

TEST_F(ImageIOAsync, DestroyingTheObjectWaitsForItsWorker) {
  const std::string path = WriteFake("d.bwfk", 2, 8);
  auto owner = std::make_unique<TMemberIO>();
  owner->SetAttachedPxImage(&view);
  owner->SetAsyncMode(true);
  Ctl().WaitAtRow = 3;
  owner->LoadFromFileFake(path);
  Ctl().AwaitWaiting();
  std::thread releaser([] { Ctl().Release(); });
  owner.reset();
  releaser.join();
  EXPECT_EQ(Ctl().RowsRead, 8);  // the load had finished before the object went
  EXPECT_EQ(Ctl().Active, 0);
}

TEST_F(ImageIOAsync, DestroyedViewCancelsWorkOnItsContainer) {
  const std::string path = WriteFake("v.bwfk", 2, 30);
  auto shortLived = std::make_unique<TFakeView>(dispatcher);
  TMemberIO viewer;
  viewer.SetAttachedPxImage(shortLived.get());
  viewer.SetAsyncMode(true);
  Ctl().WaitAtRow = 4;
  viewer.LoadFromFileFake(path);
  Ctl().AwaitWaiting();
  shortLived.reset();  // the view goes while its container is being written
  EXPECT_EQ(viewer.AsyncRunning(), 0);
  EXPECT_TRUE(viewer.Aborting());
  EXPECT_EQ(viewer.AttachedPxImage(), nullptr);
  EXPECT_TRUE(viewer.PxBitmapCreated());
}

}  // namespace
