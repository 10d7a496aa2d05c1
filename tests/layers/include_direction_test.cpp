// Layers point one way. Every source folder belongs to a layer, and each layer names the
// layers it may include; an include against the direction (a codec reaching for the I/O
// object or the registry, the parameters reaching for a codec, the agent for an image view,
// the platform for a program) fails here with the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TLayer {
  const char* name;
  std::vector<const char*> folders;  // path prefixes inside the repository
  std::set<std::string> may_use;     // layer names, itself included
};

// The library each folder builds into (CMakeLists.txt), from the bottom up.
const std::vector<TLayer> kLayers = {
    {"core", {"platform/core/"}, {"core"}},
    {"pximage", {"platform/pximage/"}, {"core", "pximage"}},
    {"imagebase", {"imagebase/"}, {"core", "pximage", "imagebase", "registry"}},
    // The registry is part of the image base, but the codecs below it must not know it.
    {"registry", {"imagebase/registry/"}, {"core", "pximage", "imagebase", "registry"}},
    // Codecs fill and read the parameters; they know nothing of the registry or the I/O object.
    {"codecs", {"codecs/"}, {"core", "pximage", "imagebase", "codecs"}},
    {"imageio", {"imageio/"}, {"core", "pximage", "imagebase", "registry", "codecs", "imageio"}},
    {"os", {"platform/os/"}, {"core", "os"}},
    {"widgets", {"platform/widgets/"}, {"core", "widgets"}},
    {"ui", {"ui/"}, {"core", "pximage", "imagebase", "registry", "codecs", "imageio", "os", "widgets", "ui"}},
    {"programs", {"app/", "batch/", "import/"},
     {"core", "pximage", "imagebase", "registry", "codecs", "imageio", "os", "widgets", "ui", "programs"}},
    // Shared objects we ship: the interface they export and the code they share with the codecs.
    {"plugins", {"plugins/"}, {"codecs", "imageio", "plugins"}},
    // Its own program: no image code at all.
    {"agent", {"agent/"}, {"core", "os", "widgets", "agent"}},
    // The decoders' helper program: the codecs' work in its children, nothing of the I/O object.
    {"decoder helper", {"decoder_helper/"}, {"core", "pximage", "imagebase", "codecs", "decoder helper"}},
};

// The folders whose sources are checked; an include of any other path is a library's own.
const std::vector<std::string> kRoots = {"platform", "imagebase", "codecs", "imageio", "ui",
                                         "app",      "batch",     "import", "agent",   "plugins",
                                         "decoder_helper"};

const TLayer* LayerOf(const std::string& path) {
  const TLayer* found = nullptr;
  size_t longest = 0;
  for (const TLayer& layer : kLayers)
    for (const char* folder : layer.folders) {
      const std::string prefix = folder;
      if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() > longest) {
        found = &layer;
        longest = prefix.size();
      }
    }
  return found;
}

bool IsProjectPath(const std::string& path) {
  for (const std::string& root : kRoots)
    if (path.compare(0, root.size() + 1, root + "/") == 0) return true;
  return false;
}

// Empty when the source file may include the header; otherwise why not.
std::string CheckInclude(const std::string& file, const std::string& included) {
  const TLayer* from = LayerOf(file);
  if (!from) return "the file lies in no layer";
  if (!IsProjectPath(included)) return {};
  const TLayer* to = LayerOf(included);
  if (!to) return "\"" + included + "\" lies in no layer";
  if (!from->may_use.count(to->name))
    return std::string(from->name) + " may not include " + to->name + " (\"" + included + "\")";
  return {};
}

TEST(IncludeDirection, EdgesFollowTheLayerTable) {
  struct TCase {
    const char* file;
    const char* included;
    bool allowed;
  };
  const TCase cases[] = {
      // Downward and sideways within a layer.
      {"codecs/photo/gif/gif_reader.cpp", "imagebase/params/params.h", true},
      {"codecs/photo/gif/gif_reader.cpp", "codecs/common/decode_budget.h", true},
      {"codecs/photo/lzw/lzw_install.cpp", "imagebase/setup/image_io_unit.h", true},
      {"imageio/formats/gif.cpp", "codecs/photo/gif/gif.h", true},
      {"imageio/io/image_io.cpp", "imagebase/registry/registry.h", true},
      {"ui/imageview.cpp", "imageio/io/image_io.h", true},
      {"agent/mainform.cpp", "platform/widgets/messagebox.h", true},
      {"agent/mainform.cpp", "platform/os/camera.h", true},
      {"app/mainform.cpp", "ui/imageview.h", true},
      {"codecs/photo/jpeg/jpeg_reader.cpp", "jpeglib.h", true},
      // Against the direction.
      {"codecs/photo/tiff/tiff_reader.cpp", "imageio/io/image_io.h", false},
      {"codecs/photo/tiff/tiff_reader.cpp", "imageio/formats/alpha_mask_copy.h", false},
      {"codecs/more/bmp/bmp_reader.cpp", "imagebase/registry/registry.h", false},
      {"imagebase/params/params.cpp", "codecs/photo/exif/exif_block.h", false},
      {"imagebase/metadata/tags_handler.cpp", "imageio/io/image_io.h", false},
      {"imagebase/registry/registry.cpp", "imageio/formats/alpha_mask_copy.h", false},
      {"imagebase/cms/cms_convert.cpp", "codecs/common/decode_budget.h", false},
      {"agent/mainform.cpp", "ui/imageview.h", false},
      {"agent/mainform.cpp", "codecs/photo/jpeg/jpeg.h", false},
      {"agent/mainform.cpp", "imagebase/params/params.h", false},
      {"platform/core/stream.cpp", "app/options.h", false},
      {"platform/os/mounts.cpp", "import/importmanager.h", false},
      {"ui/imageview.cpp", "batch/watermark.h", false},
      {"platform/widgets/messagebox.cpp", "ui/imageview.h", false},
      {"platform/pximage/bitmap.cpp", "imagebase/params/params.h", false},
      // Paths outside the table are not waved through.
      {"platform/loose.cpp", "platform/core/types.h", false},
      {"codecs/photo/gif/gif_reader.cpp", "platform/loose.h", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " -> " + c.included);
    EXPECT_EQ(CheckInclude(c.file, c.included).empty(), c.allowed) << CheckInclude(c.file, c.included);
  }
}

TEST(IncludeDirection, EverySourceIncludesOnlyWhatItsLayerMayUse) {
  const fs::path root = BW_SOURCE_DIR;
  const std::regex include_line(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  std::vector<std::string> faults;
  std::map<std::string, int> files_per_layer;
  for (const std::string& top : kRoots) {
    ASSERT_TRUE(fs::is_directory(root / top)) << (root / top);
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      if (const TLayer* layer = LayerOf(file)) ++files_per_layer[layer->name];
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      bool checked = false;
      while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, include_line)) continue;
        checked = true;
        const std::string why = CheckInclude(file, m[1].str());
        if (!why.empty()) faults.push_back(file + ":" + std::to_string(number) + ": " + why);
      }
      if (!checked && !LayerOf(file)) faults.push_back(file + ": the file lies in no layer");
    }
  }
  std::string listing;
  for (const std::string& fault : faults) listing += fault + "\n";
  EXPECT_TRUE(faults.empty()) << listing;
  // A wrong root or a renamed folder would otherwise leave nothing to check.
  for (const TLayer& layer : kLayers) EXPECT_GT(files_per_layer[layer.name], 0) << layer.name << " holds no sources";
}

}  // namespace
