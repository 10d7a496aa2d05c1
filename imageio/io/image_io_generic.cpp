// Loads and saves that do not name a format: the choice by extension, type number or content,
// and the registry path for formats whose records carry working routines (plug-ins).
#include <algorithm>

#include "imageio/io/async_thread.h"
#include "imageio/io/detect.h"
#include "imagebase/registry/file_types.h"
#include "imageio/io/format_routes.h"
#include "imageio/io/image_io.h"
#include "imagebase/registry/registry.h"
#include "imagebase/registry/registry_name_extension.h"
#include "imageio/io/failure_reasons.h"
#include "platform/core/text.h"

namespace {

// A null record is refused too, so callers can pass on the result of a registry lookup unchecked.
// A built-in record that holds only the marker is also refused: its reader is reached through the
// route tables, not through this pointer.
bool CanRead(const TPxFileFormatInfo* entry) {
  return entry && entry->ReadFunction && entry->ReadFunction != BuiltinReadMarker;
}

// A built-in record's writer only marks the capability: it would create the file and write
// nothing.
bool CanWrite(const TPxFileFormatInfo* entry) {
  return entry && entry->WriteFunction && entry->WriteFunction != BuiltinWriteMarker;
}

bool IsUrl(std::string_view name) {
  return StartsText("http://", name) || StartsText("https://", name) || StartsText("ftp://", name);
}

bool IsMetafile(Integer type) { return type == ftWMF || type == ftEMF; }

}  // namespace

// When the work is to be deferred, the call repeats itself on the worker, and that second pass
// sets the state. Both strings are captured by value because the caller's own may be gone by then.
void TPxImageIO::FailWork(const std::string& Why, const std::string& FileName) {
  if (ShouldDefer()) {
    // Delivered like any deferred end of work, so a view that waits for it gets it.
    TPxIOThread::Launch(*this, pxLoadSaveFile1, [this, Why, FileName] { FailWork(Why, FileName); });
    return;
  }
  // Order matters: an earlier reason is cleared before the new one is marked, and the file name is
  // stored before SignalWorkDone, whose NoteEndOfWork builds the log line from both.
  fFailureReason.Clear();
  fOperationFile = FileName;
  MarkFailed(Why);
  SignalWorkDone();
}

// Picks the reader by type number when ImageFormat is above 0, otherwise by the lower-cased
// extension, so "A.JPG" is looked up as ".jpg". Each refusal goes through FailWork, so the caller
// still gets an end of work.
void TPxImageIO::LoadFromFile(const std::string& FileName, Integer ImageFormat) {
  if (!fPxBitmap) return FailWork(kNoImageReason, FileName);
  if (FileName.empty()) return FailWork(kNoFileNameReason);
  const std::string ext = LowerCase(FileNameExtension(FileName));
  // Downloads and video files belong to platform services this system does not have.
  if (IsUrl(FileName) || ext == ".avi") return FailWork(kNoServiceReason, FileName);
  if (ImageFormat > 0) return LoadFromFileFormat(FileName, ImageFormat);
  const TPxFileFormatInfo* entry = FindFormatByExtension(ext);
  if (!entry) return FailWork(kUnknownExtensionReason, FileName);  // also the media files, which have no player here
  // A built-in record without a file route falls through to the registry path, where CanRead turns
  // the marker down and the load ends with a reason.
  if (entry->InternalFormat) {
    if (IsMetafile(entry->FileType)) return ImportMetafile(FileName, -1, -1, true);
    if (const TPxFileRoute load = BuiltinFileLoad(entry->FileType, false)) return load(*this, FileName);
  }
  // ImageFormat goes along unchanged beside the type that was found, so a deferred load can repeat
  // LoadFromFile with its original arguments.
  LoadFileByRegistry(FileName, ImageFormat, entry->FileType, true);
}

// Here the type number outranks the extension. The PostScript and PDF case hands over with -1,
// which makes LoadFromFile choose by extension and so cannot lead back here.
void TPxImageIO::LoadFromFileFormat(const std::string& FileName, Integer FileFormat) {
  const TPxFileFormatInfo* entry = FindFormatByType(FileFormat);
  if (!fPxBitmap) return FailWork(kNoImageReason, FileName);
  if (!entry) return FailWork(kUnknownTypeReason, FileName);
  if (entry->InternalFormat) {
    if (IsMetafile(FileFormat)) return ImportMetafile(FileName, -1, -1, true);
    if (const TPxFileRoute load = BuiltinFileLoad(FileFormat, true)) return load(*this, FileName);
    // Formats this system only writes: the name decides.
    if (FileFormat == ftPS || FileFormat == ftPDF) return LoadFromFile(FileName, -1);
  }
  LoadFileByRegistry(FileName, FileFormat, FileFormat, false);
}

// Content comes first: a detected type above 0 overrides a misleading extension, and the extension
// is used only when detection finds nothing.
void TPxImageIO::LoadFromFileAuto(const std::string& FileName) {
  const Integer type = DetectFileFileType(FileName, false);
  if (type > 0) LoadFromFileFormat(FileName, type);
  else LoadFromFile(FileName, -1);
}

// CatchReaderErrors also tells which entry point asked: true means LoadFromFile, false
// LoadFromFileFormat. The deferred branch relies on this to repeat the right one on the worker.
void TPxImageIO::LoadFileByRegistry(const std::string& FileName, Integer ImageFormat, Integer FileType,
                                    bool CatchReaderErrors) {
  const TPxFileFormatInfo* entry = FindFormatByType(FileType);
  if (!CanRead(entry)) return FailWork(kCannotReadReason, FileName);
  if (ShouldDefer()) {
    if (CatchReaderErrors) TPxIOThread::CreateLoadSaveFile2(*this, &TPxImageIO::LoadFromFile, FileName, ImageFormat);
    else TPxIOThread::CreateLoadSaveFileFormat(*this, &TPxImageIO::LoadFromFileFormat, FileName, FileType);
    return;
  }
  // Name and type are emptied first and set again inside the read step, so a file that cannot be
  // opened does not leave the previous file's name and type behind.
  fParams->SetFileName(std::string());
  fParams->SetFileType(0);
  TLoadStep step;
  step.FileType = FileType;
  step.DefaultDpi = false;
  const TPxReadImageStream read = entry->ReadFunction;
  // FileName is held by reference, so the step must run before this method returns; the reader
  // pointer and the type are copies.
  step.Read = [this, read, CatchReaderErrors, &FileName, FileType](TStream& S, TPxBitmap& B, TProgressRec& R,
                                                                   std::unique_ptr<TPxMask>&) {
    fParams->SetFileName(FileName);
    fParams->SetFileType(FileType);
    // Without catching, a reader's exception leaves through the protocol. With it, the exception
    // becomes a failure reason, the step returns normally and FinishLoad still runs.
    if (!CatchReaderErrors) return read(S, B, *fParams, R, false);
    try {
      read(S, B, *fParams, R, false);
    } catch (...) {
      MarkFailedByCurrentException();
    }
  };
  LoadFileProtocol(FileName, step);
}

void TPxImageIO::LoadFromStream(TStream& Stream) {
  if (!fPxBitmap) return FailWork(kNoImageReason);
  // Detection moves the stream, so the position is kept and restored before reading. An image that
  // starts at byte 100 of a larger stream is read from byte 100, not from 0.
  const Int64 pos = Stream.Position();
  const Integer type = DetectStreamFileType(Stream);
  const TPxFileFormatInfo* entry = FindFormatByType(type);
  if (!entry) return FailWork(kUnknownFormatReason);
  Stream.SetPosition(pos);
  if (entry->InternalFormat) {
    if (IsMetafile(type)) return ImportMetafile(Stream, -1, -1, true);
    if (const TPxStreamRoute load = BuiltinStreamLoad(type, true)) return load(*this, Stream);
  }
  LoadStreamByRegistry(Stream, type);
}

// Type 0 means unknown and leaves the choice to the content; metafile types take the same way.
void TPxImageIO::LoadFromStreamFormat(TStream& Stream, Integer FileFormat) {
  if (FileFormat == 0) return LoadFromStream(Stream);
  const TPxFileFormatInfo* entry = FindFormatByType(FileFormat);
  if (!fPxBitmap) return FailWork(kNoImageReason);
  if (!entry) return FailWork(kUnknownTypeReason);
  if (entry->InternalFormat) {
    if (IsMetafile(FileFormat)) return LoadFromStream(Stream);
    if (const TPxStreamRoute load = BuiltinStreamLoad(FileFormat, false)) return load(*this, Stream);
  }
  LoadStreamByRegistry(Stream, FileFormat);
}

void TPxImageIO::LoadStreamByRegistry(TStream& Stream, Integer FileType) {
  const TPxFileFormatInfo* entry = FindFormatByType(FileType);
  if (!CanRead(entry)) return FailWork(kCannotReadReason);
  if (ShouldDefer()) {
    TPxIOThread::CreateLoadSaveStreamFormat(*this, &TPxImageIO::LoadFromStreamFormat, Stream, FileType);
    return;
  }
  TLoadStep step;
  step.FileType = FileType;
  step.DefaultDpi = false;
  const TPxReadImageStream read = entry->ReadFunction;
  // A plug-in reader finds its format by the type it is handed.
  step.Read = [this, read, FileType](TStream& S, TPxBitmap& B, TProgressRec& R, std::unique_ptr<TPxMask>&) {
    fParams->SetFileType(FileType);
    read(S, B, *fParams, R, false);
  };
  LoadStreamProtocol(Stream, step);
}

// A built-in route, chosen from number and extension together, goes first. After that only a
// negative ImageFormat means "by extension": 0 is looked up as a type number, unlike in
// LoadFromFile.
void TPxImageIO::SaveToFile(const std::string& FileName, Integer ImageFormat) {
  if (!fPxBitmap) return FailWork(kNoImageReason, FileName);
  if (FileName.empty()) return FailWork(kNoFileNameReason);
  const std::string ext = LowerCase(FileNameExtension(FileName));
  if (const TPxFileRoute save = BuiltinFileSave(ImageFormat, ext)) return save(*this, FileName);
  const TPxFileFormatInfo* entry = ImageFormat >= 0 ? FindFormatByType(ImageFormat) : FindFormatByExtension(ext);
  if (!CanWrite(entry)) return FailWork(kCannotWriteReason, FileName);
  if (ShouldDefer()) {
    TPxIOThread::CreateLoadSaveFile2(*this, &TPxImageIO::SaveToFile, FileName, ImageFormat);
    return;
  }
  TSaveStep step;
  step.FileType = entry->FileType;
  // For a pixel format outside this set, ConvertForWriter changes the attached bitmap itself to
  // 24-bit RGB, so the image in memory stays converted after the save.
  step.KeepFormats = kRgbOrBilevel;
  const TPxWriteImageStream write = entry->WriteFunction;
  step.Write = [this, write, &FileName, type = entry->FileType](TStream& S, TPxBitmap& B, TProgressRec& R) {
    fParams->SetFileName(FileName);
    fParams->SetFileType(type);
    write(S, B, *fParams, R);
  };
  SaveFileProtocol(FileName, step);
}

// A stream has no name to fall back on, so the type number alone selects the writer.
void TPxImageIO::SaveToStream(TStream& Stream, Integer FileType) {
  if (!fPxBitmap) return FailWork(kNoImageReason);
  if (const TPxStreamRoute save = BuiltinStreamSave(FileType)) return save(*this, Stream);
  const TPxFileFormatInfo* entry = FindFormatByType(FileType);
  if (!CanWrite(entry)) return FailWork(kCannotWriteReason);
  if (ShouldDefer()) {
    TPxIOThread::CreateLoadSaveStreamFormat(*this, &TPxImageIO::SaveToStream, Stream, FileType);
    return;
  }
  TSaveStep step;
  step.FileType = FileType;
  step.KeepFormats = kRgbOrBilevel;
  const TPxWriteImageStream write = entry->WriteFunction;
  step.Write = [this, write, FileType](TStream& S, TPxBitmap& B, TProgressRec& R) {
    fParams->SetFileType(FileType);
    write(S, B, *fParams, R);
  };
  SaveStreamProtocol(Stream, step);
}

void TPxImageIO::LoadFromBuffer(const void* Buffer, Integer BufferSize, Integer Format) {
  if (!Buffer || BufferSize <= 0) return FailWork(kNoDataReason);
  auto stream = std::make_shared<TPxMemStream>(Buffer, BufferSize);
  // Deferral is settled here, before LoadFromStreamFormat could do it: that method knows the
  // stream only by reference, and this one would drop it on return.
  if (ShouldDefer()) {
    // The worker keeps the stream over the buffer alive until it has read it.
    TPxIOThread::Launch(*this, pxLoadSaveStreamFormat, [this, stream, Format] { LoadFromStreamFormat(*stream, Format); });
    return;
  }
  LoadFromStreamFormat(*stream, Format);
}

void TPxImageIO::LoadFromResource(const std::string& ModulePath, const std::string&, const std::string&, Integer) {
  FailWork(kNoServiceReason, ModulePath);
}

void TPxImageIO::ImportMetafile(const std::string& FileName, Integer, Integer, bool) {
  FailWork(kNoMetafileReason, FileName);
}

void TPxImageIO::ImportMetafile(TStream&, Integer, Integer, bool) { FailWork(kNoMetafileReason); }

void TPxImageIO::MergeMetafile(const std::string& FileName, Integer, Integer, Integer, Integer) {
  FailWork(kNoMetafileReason, FileName);
}

// Frame indexes start at 0. With 5 frames and index 4, Next gives min(4, 5) = 4, so nothing is
// reloaded. With a count of 0 it gives -1, which is raised to 0. The result is the frame asked
// for, not a sign that its load succeeded.
Integer TPxImageIO::Seek(TPxIOSeekDestination Destination, const std::string& FileName) {
  const Integer index = fParams->ImageIndex(), count = fParams->ImageCount();
  Integer target = 0;
  switch (Destination) {
    case pxioSeekFirst: target = 0; break;
    case pxioSeekPrior: target = std::max<Integer>(0, index - 1); break;
    case pxioSeekNext: target = std::min<Integer>(count - 1, index + 1); break;
    case pxioSeekLast: target = count - 1; break;
  }
  // A file whose frames were never counted has no last frame: stay at the first.
  target = std::max<Integer>(0, target);
  // A copy is needed, since the load clears the file name in fParams before it reads.
  const std::string name = FileName.empty() ? fParams->FileName() : FileName;
  // A name passed in forces a load even at the same index. The index is set first because
  // LoadFromFile has no parameter for it.
  if (!FileName.empty() || target != index) {
    fParams->SetImageIndex(target);
    LoadFromFile(name, -1);
  }
  return target;
}
