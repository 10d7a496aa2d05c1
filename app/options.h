// The program's settings: a process-wide object that loads "Options.ini" when it is made,
// writes every setting back when it is freed, and reads and writes the per-device import
// sections on request. The GUI thread, the save threads, the update check and the import
// threads all read and write it, so every field is an atomic or guarded by a mutex.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/imptypes.h"
#include "app/singleton.h"
#include "imagebase/params/params_format_fields.h"
#include "platform/pximage/resample_filter.h"

enum TSaveImageFormat : uint8_t { ifJpeg, ifGif, ifPNG, ifTIFF, ifPSD };
enum TResizeSizeType : uint8_t { rtPixels, rtPercent };

class TOptions {
 public:
  // The singleton, made on first use (on the GUI thread, at start).
  static TOptions* GetOptions();
  // Frees the singleton, which writes every setting and clears "Handle"; a later
  // GetOptions makes a new one.
  static void FreeOptions();

  // Always raises "Cant create class TOptions": the settings exist once, through GetOptions.
  TOptions();
  ~TOptions();
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  // A copy of every setting as it stands, for a worker to read from start to end while the
  // GUI goes on changing the settings. Take it on the GUI thread, where the settings are
  // changed, and it is one consistent state. The copy writes nothing back when it goes.
  std::shared_ptr<const TOptions> Snapshot() const;

  TDeviceOptions GetDeviceOptions(const std::string& device_name) const;
  void SetDeviceOptions(const TDeviceOptions& device_options);

  const std::string& IniFileName() const { return IniFile; }
  const std::string& AppPath() const { return ExePath; }
  const std::string& AppDataFolder() const { return ADataFolder; }
  const std::string& TemplateDataFolder() const { return TDFolder; }

  bool ConvertImages() const { return CImages; }
  void SetConvertImages(bool v) { CImages = v; }
  bool ReplaceOriginalImages() const { return ReplaceOriginal; }
  void SetReplaceOriginalImages(bool v) { ReplaceOriginal = v; }
  std::string SaveImagesFolder() const;
  void SetSaveImagesFolder(const std::string& v);
  bool DeleteConfirmed() const { return CDelete; }
  void SetDeleteConfirmed(bool v) { CDelete = v; }
  std::string LastFolder() const;
  void SetLastFolder(const std::string& v);
  TResampleFilter ZoomFilter() const { return ZFilter; }
  void SetZoomFilter(TResampleFilter v) { ZFilter = v; }
  bool SaveToDisk() const { return SDisk; }
  void SetSaveToDisk(bool v) { SDisk = v; }
  Integer CacheSize() const { return CSize; }
  void SetCacheSize(Integer v) { CSize = v; }
  bool FirstStart() const { return FStart; }
  void SetFirstStart(bool v) { FStart = v; }
  bool CheckUpdatesOnStart() const { return CUpdates; }
  void SetCheckUpdatesOnStart(bool v) { CUpdates = v; }
  Integer WindowWidth() const { return WWidth; }
  void SetWindowWidth(Integer v) { WWidth = v; }
  Integer WindowHeight() const { return WHeight; }
  void SetWindowHeight(Integer v) { WHeight = v; }
  Integer WindowTop() const { return WTop; }
  void SetWindowTop(Integer v) { WTop = v; }
  Integer WindowLeft() const { return WLEFT; }
  void SetWindowLeft(Integer v) { WLEFT = v; }
  bool WindowMaximed() const { return Maximized; }
  void SetWindowMaximed(bool v) { Maximized = v; }
  bool SaveOriginalFormat() const { return SaveOriginal; }
  void SetSaveOriginalFormat(bool v) { SaveOriginal = v; }
  TSaveImageFormat SavingFormat() const { return SaveFormat; }
  void SetSavingFormat(TSaveImageFormat v) { SaveFormat = v; }
  Byte JpegQuality() const { return JQuality; }
  void SetJpegQuality(Byte v) { JQuality = v; }
  Byte JpegSmooth() const { return JSmooth; }
  void SetJpegSmooth(Byte v) { JSmooth = v; }
  bool JpegProgressive() const { return JProgressive; }
  void SetJpegProgressive(bool v) { JProgressive = v; }
  Integer GIFColorNum() const { return GColorNum; }
  void SetGIFColorNum(Integer v) { GColorNum = v; }
  bool GIFUseTransparentColor() const { return GUseTColor; }
  void SetGIFUseTransparentColor(bool v) { GUseTColor = v; }
  TColor GIFTransparentColor() const { return GTransparentColor; }
  void SetGIFTransparentColor(TColor v) { GTransparentColor = v; }
  TIOTIFFCompression TIFFCompression() const { return TCompression; }
  void SetTIFFCompression(TIOTIFFCompression v) { TCompression = v; }
  // The compression as the save dialog lists it; a stored code outside its six choices
  // reads back as that code's own ordinal, and setting a value outside them changes nothing.
  TTiffComp TiffShowCompression() const;
  void SetTiffShowCompression(TTiffComp v);
  Byte TIFFJpegCompLevel() const { return TJCompLevel; }
  void SetTIFFJpegCompLevel(Byte v) { TJCompLevel = v; }
  TIOPNGFilter PNGFilter() const { return PFilter; }
  void SetPNGFilter(TIOPNGFilter v) { PFilter = v; }
  Byte PNGCompressionLevel() const { return PCompLevel; }
  void SetPNGCompressionLevel(Byte v) { PCompLevel = v; }
  bool Resize() const { return RResize; }
  void SetResize(bool v) { RResize = v; }
  bool HaveResizeWidth() const { return RWidth; }
  void SetHaveResizeWidth(bool v) { RWidth = v; }
  bool HaveResizeHeight() const { return RHeight; }
  void SetHaveResizeHeight(bool v) { RHeight = v; }
  Integer ResizeWidth() const { return RWidthSize; }
  void SetResizeWidth(Integer v) { RWidthSize = v; }
  Integer ResizeHeight() const { return RHeightSize; }
  void SetResizeHeight(Integer v) { RHeightSize = v; }
  TResizeSizeType ResizeSizeMode() const { return RSizeMode; }
  void SetResizeSizeMode(TResizeSizeType v) { RSizeMode = v; }
  TResampleFilter ResizeFilter() const { return RFilter; }
  void SetResizeFilter(TResampleFilter v) { RFilter = v; }
  bool ResizeKeepRatio() const { return RKeepRatio; }
  void SetResizeKeepRatio(bool v) { RKeepRatio = v; }
  bool ResizeNotSmallImages() const { return RNotResizeSmall; }
  void SetResizeNotSmallImages(bool v) { RNotResizeSmall = v; }

 private:
  friend class TSingletonHolder<TOptions>;
  explicit TOptions(TSingletonHolder<TOptions>::TTag);
  struct TSnapshotTag {};
  TOptions(const TOptions& source, TSnapshotTag);
  void LoadOptions();
  void SaveOptions();
  friend struct TOptionKeys;

  std::string IniFile;
  std::string ExePath;
  std::string ADataFolder;
  std::string TDFolder;
  bool snapshot_ = false;  // a copy: never written back
  mutable std::mutex text_mutex_;  // guards the two folder texts below
  std::atomic<bool> CImages{true};
  std::atomic<bool> ReplaceOriginal{false};
  std::string SIFolder;
  std::atomic<bool> CDelete{false};
  std::string LFolder;
  std::atomic<TResampleFilter> ZFilter{rfNone};
  std::atomic<bool> SDisk{true};
  std::atomic<Integer> CSize{50};
  std::atomic<bool> FStart{true};
  std::atomic<bool> CUpdates{true};
  std::atomic<Integer> WWidth{1040};
  std::atomic<Integer> WHeight{658};
  std::atomic<Integer> WTop{0};
  std::atomic<Integer> WLEFT{0};
  std::atomic<bool> Maximized{true};
  std::atomic<bool> SaveOriginal{true};
  std::atomic<TSaveImageFormat> SaveFormat{ifJpeg};
  std::atomic<Byte> JQuality{100};
  std::atomic<Byte> JSmooth{50};
  std::atomic<bool> JProgressive{false};
  std::atomic<Integer> GColorNum{-1};
  std::atomic<bool> GUseTColor{false};
  std::atomic<TColor> GTransparentColor{0};
  std::atomic<TIOTIFFCompression> TCompression{ioTIFF_JPEG};
  std::atomic<Byte> TJCompLevel{100};
  std::atomic<TIOPNGFilter> PFilter{ioPNG_FILTER_ALL};
  std::atomic<Byte> PCompLevel{5};
  std::atomic<bool> RResize{false};
  std::atomic<bool> RWidth{true};
  std::atomic<bool> RHeight{false};
  std::atomic<Integer> RWidthSize{1024};
  std::atomic<Integer> RHeightSize{1024};
  std::atomic<TResizeSizeType> RSizeMode{rtPixels};
  std::atomic<TResampleFilter> RFilter{rfBilinear};
  std::atomic<bool> RKeepRatio{true};
  std::atomic<bool> RNotResizeSmall{true};
};

// The section of the main settings.
inline constexpr const char* kOptionsSection = "Brackwater Options";
// The key that publishes the running instance's main window.
inline constexpr const char* kHandleKey = "Handle";
