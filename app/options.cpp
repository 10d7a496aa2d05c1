/*
 * Holds the settings in memory and moves them to and from the ini file through one table,
 * TOptionKeys::All, which pairs a key name with a function to text and one from text. Loading,
 * saving and snapshots walk that same table. The private constructor sets the file paths, loads,
 * then publishes the main window's handle; the destructor saves and sets the handle back to 0,
 * unless the object is a snapshot. Per-device import settings bypass the fields and pass straight
 * between the file and a TDeviceOptions.
 */
#include "app/options.h"

#include <filesystem>
#include <functional>
#include <vector>

#include "app/mainwindowhandle.h"
#include "app/settingvalues.h"
#include "platform/core/exception.h"
#include "platform/core/inifile.h"
#include "platform/core/text.h"
#include "platform/os/userfolders.h"

namespace {

// Follows the link to the running executable, so the answer doesn't depend on the folder the
// program was started from; the current folder serves when the link can't be read. Both results
// end in a slash, ready for a file name.
std::string ProgramFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path().string() + "/";
  return exe.parent_path().string() + "/";
}

std::string DefaultDownloadPath() { return GetSpecialFolder(CSIDL_MYPICTURES) + "/Brackwater Imported/"; }

// Reads a value only when it is there and converts; anything else keeps what the field holds,
// which is its default.
void ReadKey(const TIniFile& ini, const std::string& section, const char* key,
             const std::function<void(const std::string&)>& apply) {
  // The existence test separates a missing key from one stored with empty text: the empty text is
  // still handed to apply, so a folder saved as empty comes back empty instead of as its default.
  if (ini.ValueExists(section, key)) apply(ini.ReadString(section, key, ""));
}

}  // namespace

// The keys of the main section in the order they are written, each bound to its field.
struct TOptionKeys {
  // Text and Parse take the object as an argument, so one static table serves the singleton and
  // its snapshots alike.
  struct TKey {
    const char* Name;
    std::function<std::string(const TOptions&)> Text;
    std::function<void(TOptions&, const std::string&)> Parse;
  };

  // The lambdas capture the member pointer by value, so they stay valid after this call returns.
  // The field is assigned only after a successful parse, since v starts without a value.
  static TKey Flag(const char* name, std::atomic<bool> TOptions::*field) {
    return {name, [field](const TOptions& o) { return BoolToSettingText(o.*field); },
            [field](TOptions& o, const std::string& text) {
              bool v;
              if (TryParseSettingBool(text, v)) o.*field = v;
            }};
  }

  // Integers, bytes, colours and enumerations: decimal text within the field's range.
  template <class T>
  static TKey Number(const char* name, std::atomic<T> TOptions::*field, Int64 low, Int64 high) {
    return {name, [field](const TOptions& o) { return IntToStr(Int64((o.*field).load())); },
            [field, low, high](TOptions& o, const std::string& text) {
              // The range is checked on 64 bits before the value is narrowed to T: 300 for a byte
              // field is refused and the field kept, where a bare cast would store 44.
              Int64 v;
              if (TryParseSettingInteger(text, low, high, v)) o.*field = T(v);
            }};
  }
  template <class E>
  static TKey Enum(const char* name, std::atomic<E> TOptions::*field, int count) {
    // The count is the last ordinal plus one: SaveFormat passes ifPSD + 1, which is 5, and so
    // accepts 0 to 4. An enumerator added at the end needs its table row changed too, or its
    // stored value is refused on loading.
    return Number(name, field, 0, count - 1);
  }
  static TKey Int(const char* name, std::atomic<Integer> TOptions::*field) {
    return Number(name, field, INT32_MIN, INT32_MAX);
  }
  // A colour is stored as the signed number the class library writes.
  static TKey Color(const char* name, std::atomic<TColor> TOptions::*field) {
    // Bits FF000000 are written as -16777216. Reading accepts that form and the unsigned
    // 4278190080, hence the wide range from INT32_MIN to UINT32_MAX.
    return {name, [field](const TOptions& o) { return IntToStr(Int64(int32_t((o.*field).load()))); },
            [field](TOptions& o, const std::string& text) {
              Int64 v;
              if (TryParseSettingInteger(text, INT32_MIN, UINT32_MAX, v)) o.*field = TColor(v);
            }};
  }
  static TKey Byte8(const char* name, std::atomic<Byte> TOptions::*field) { return Number(name, field, 0, 255); }

  // Goes through the getter and setter instead of a member pointer, so that table access to the
  // folder texts takes text_mutex_ like any other.
  static TKey Text(const char* name, std::string (TOptions::*get)() const,
                   void (TOptions::*set)(const std::string&)) {
    return {name, [get](const TOptions& o) { return (o.*get)(); },
            [set](TOptions& o, const std::string& text) { (o.*set)(text); }};
  }

  static const std::vector<TKey>& All() {
    // Built on the first call, which the language makes safe between threads, and kept until the
    // program ends. The names are the file's format: a renamed key no longer finds its stored
    // value, and the field falls back to its default.
    static const std::vector<TKey> keys = {
        Text("LastFolder", &TOptions::LastFolder, &TOptions::SetLastFolder),
        Flag("ReplaceOriginal", &TOptions::ReplaceOriginal),
        Flag("ConvertImages", &TOptions::CImages),
        Text("SaveImagesFolder", &TOptions::SaveImagesFolder, &TOptions::SetSaveImagesFolder),
        Enum("ZoomFilter", &TOptions::ZFilter, rfProjectWB + 1),
        Flag("StoreDisk", &TOptions::SDisk),
        Int("CacheSize", &TOptions::CSize),
        Flag("FirstStart", &TOptions::FStart),
        Flag("CheckUpdatesOnStartup", &TOptions::CUpdates),
        Flag("SaveOriginal", &TOptions::SaveOriginal),
        Enum("SaveFormat", &TOptions::SaveFormat, ifPSD + 1),
        Byte8("JpegQuality", &TOptions::JQuality),
        Byte8("JpegSmooth", &TOptions::JSmooth),
        Flag("JpegProgressive", &TOptions::JProgressive),
        Int("Gifcolorsnum", &TOptions::GColorNum),
        Flag("GifUseTransparentColor", &TOptions::GUseTColor),
        Color("Gifbackcolor", &TOptions::GTransparentColor),
        Enum("TiffCompression", &TOptions::TCompression, ioTIFF_UNKNOWN + 1),
        Byte8("TiffJpegCompression", &TOptions::TJCompLevel),
        Enum("PngFilter", &TOptions::PFilter, ioPNG_FILTER_ALL + 1),
        Byte8("PngCompLevel", &TOptions::PCompLevel),
        Flag("Resize", &TOptions::RResize),
        Flag("DoResizeWidth", &TOptions::RWidth),
        Flag("DoResizeHeight", &TOptions::RHeight),
        Int("ResizeWidth", &TOptions::RWidthSize),
        Int("ResizeHeight", &TOptions::RHeightSize),
        Enum("ResizeSizeMode", &TOptions::RSizeMode, rtPercent + 1),
        Enum("ResizeFilter", &TOptions::RFilter, rfProjectWB + 1),
        Flag("ResizeKeepRatio", &TOptions::RKeepRatio),
        Flag("ResizeSmallImagesNot", &TOptions::RNotResizeSmall),
        Flag("Maximized", &TOptions::Maximized),
        Int("WTop", &TOptions::WTop),
        Int("WLeft", &TOptions::WLEFT),
        Int("WHeight", &TOptions::WHeight),
        Int("WWidth", &TOptions::WWidth),
    };
    return keys;
  }
};

TOptions* TOptions::GetOptions() { return TSingletonHolder<TOptions>::Get(); }

void TOptions::FreeOptions() { TSingletonHolder<TOptions>::Free(); }

// A constructor that raises leaves no object behind, so ~TOptions doesn't run and no defaults are
// saved over the file.
TOptions::TOptions() { RaiseCantCreateClass("TOptions"); }

TOptions::TOptions(TSingletonHolder<TOptions>::TTag) {
  // The paths must be set before LoadOptions, which opens IniFile.
  ADataFolder = GetSpecialFolder(CSIDL_APPDATA) + "/Brackwater/";
  TDFolder = ADataFolder + "Templates/";
  IniFile = ADataFolder + "Options.ini";
  // The whole chain: without the program's own folder no setting could ever be kept.
  std::error_code ignored;
  std::filesystem::create_directories(TDFolder, ignored);
  LoadOptions();
  TIniFile ini(IniFile);
  // Written at once instead of with the other settings at the end, because a second start looks
  // for it while this instance runs. The value is what MainWindowHandle answers at this moment; it
  // isn't refreshed later.
  ini.WriteString(kOptionsSection, kHandleKey, IntToStr(MainWindowHandle()));
  ini.UpdateFile();
  ExePath = ProgramFolder();
}

// The mutex isn't copied: reading a folder text locks the source's, storing it locks the new
// object's own.
TOptions::TOptions(const TOptions& source, TSnapshotTag)
    : IniFile(source.IniFile),
      ExePath(source.ExePath),
      ADataFolder(source.ADataFolder),
      TDFolder(source.TDFolder),
      snapshot_(true) {
  // Through the stored texts, so that a setting added to the table is copied too.
  for (const auto& key : TOptionKeys::All()) key.Parse(*this, key.Text(source));
  // Has no row in the table, so it is copied by hand; another field without a row would need the
  // same.
  CDelete = source.CDelete.load();
}

std::shared_ptr<const TOptions> TOptions::Snapshot() const {
  // The constructor is private, which std::make_shared couldn't reach, so the object is made with
  // new here.
  return std::shared_ptr<const TOptions>(new TOptions(*this, TSnapshotTag{}));
}

TOptions::~TOptions() {
  // A snapshot that saved would put old values over newer ones and set "Handle" to 0 while the
  // program still runs.
  if (!snapshot_) SaveOptions();
}

void TOptions::LoadOptions() {
  // The folder texts have no default in the class, so they get one here before the stored values
  // are read over them. Assigned without the lock, as this runs while the object is still being
  // constructed.
  LFolder = GetSpecialFolder(CSIDL_DESKTOP);
  SIFolder = GetSpecialFolder(CSIDL_MYPICTURES);
  const TIniFile ini(IniFile);
  for (const auto& key : TOptionKeys::All())
    ReadKey(ini, kOptionsSection, key.Name, [&](const std::string& text) { key.Parse(*this, text); });
  // The confirmation isn't stored, so it has to be given anew in each run.
  CDelete = false;
}

void TOptions::SaveOptions() {
  TIniFile ini(IniFile);
  for (const auto& key : TOptionKeys::All()) ini.WriteString(kOptionsSection, key.Name, key.Text(*this));
  // A second start reads 0 as no window to deliver to.
  ini.WriteString(kOptionsSection, kHandleKey, "0");
  ini.UpdateFile();
}

// Returns a copy made under the lock; a reference would be read after the lock was released, while
// another thread might be changing the text.
std::string TOptions::SaveImagesFolder() const {
  std::lock_guard lock(text_mutex_);
  return SIFolder;
}

void TOptions::SetSaveImagesFolder(const std::string& v) {
  std::lock_guard lock(text_mutex_);
  SIFolder = v;
}

std::string TOptions::LastFolder() const {
  std::lock_guard lock(text_mutex_);
  return LFolder;
}

void TOptions::SetLastFolder(const std::string& v) {
  std::lock_guard lock(text_mutex_);
  LFolder = v;
}

namespace {

// The save dialog's TIFF choices and the codes they store.
constexpr TIOTIFFCompression kTiffCodes[] = {ioTIFF_UNCOMPRESSED, ioTIFF_LZW, ioTIFF_JPEG,
                                             ioTIFF_PACKBITS, ioTIFF_ZIP, ioTIFF_DEFLATE};

}  // namespace

// The position in kTiffCodes is the dialog's ordinal, so the array must keep the order of
// TTiffComp. The default ioTIFF_JPEG stands at index 2 and reads as TTiffComp(2).
TTiffComp TOptions::TiffShowCompression() const {
  // Loaded once, so the whole search compares against one value even if another thread sets a new
  // one meanwhile.
  const TIOTIFFCompression code = TCompression;
  for (size_t i = 0; i < std::size(kTiffCodes); ++i)
    if (kTiffCodes[i] == code) return TTiffComp(i);
  return TTiffComp(code);
}

void TOptions::SetTiffShowCompression(TTiffComp v) {
  // As size_t a negative value becomes a huge one, so the single comparison covers both ends of
  // the array.
  if (size_t(v) < std::size(kTiffCodes)) TCompression = kTiffCodes[v];
}

TDeviceOptions TOptions::GetDeviceOptions(const std::string& device_name) const {
  // Filled by position, so the values must follow the field order of TDeviceOptions. A device with
  // no section in the file gets exactly these.
  TDeviceOptions options{device_name, false, DefaultDownloadPath(), true, true, "", true};
  try {
    // Opened inside the try, so a failure here still returns the defaults.
    const TIniFile ini(IniFile);
    const std::string& s = device_name;
    ReadKey(ini, s, "DeleteAfterImport", [&](const std::string& t) { TryParseSettingBool(t, options.DeleteAfterImport); });
    ReadKey(ini, s, "DownloadPath", [&](const std::string& t) { options.DownloadPath = t; });
    ReadKey(ini, s, "CreateSubfolder", [&](const std::string& t) { TryParseSettingBool(t, options.CreateSubfolder); });
    ReadKey(ini, s, "ImportAutomatically", [&](const std::string& t) { TryParseSettingBool(t, options.ImportAutomatically); });
    ReadKey(ini, s, "SubfolderName", [&](const std::string& t) { options.SubfolderName = t; });
    ReadKey(ini, s, "SubfolderDate", [&](const std::string& t) { TryParseSettingBool(t, options.SubfolderDate); });
  } catch (...) {
    // An unreadable file: the import goes on with what was read.
  }
  return options;
}

// The device's name is the section. The key names must match those in GetDeviceOptions, or a
// stored value would never be found again.
void TOptions::SetDeviceOptions(const TDeviceOptions& o) {
  try {
    TIniFile ini(IniFile);
    ini.WriteString(o.Name, "DeleteAfterImport", BoolToSettingText(o.DeleteAfterImport));
    ini.WriteString(o.Name, "DownloadPath", o.DownloadPath);
    ini.WriteString(o.Name, "CreateSubfolder", BoolToSettingText(o.CreateSubfolder));
    ini.WriteString(o.Name, "ImportAutomatically", BoolToSettingText(o.ImportAutomatically));
    ini.WriteString(o.Name, "SubfolderName", o.SubfolderName);
    ini.WriteString(o.Name, "SubfolderDate", BoolToSettingText(o.SubfolderDate));
    ini.UpdateFile();
  } catch (...) {
    // The import goes on without its settings stored.
  }
}
