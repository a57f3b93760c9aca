#include "photos.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "files.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

const std::string kPhotoPrefix = "photo-";
const std::string kPhotoSuffix = ".png";
// Numbers from here on are not the library's: a name far beyond what adding could ever reach does
// not stop the numbering, which goes on from the highest number below it.
constexpr std::uint64_t kPhotoNumberLimit = std::uint64_t(1) << 63;

std::string photoName(std::uint64_t number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04" PRIu64, number);
  return kPhotoPrefix + digits + kPhotoSuffix;
}

// The number of a photo's file name ("photo-0012.png" is 12), or 0 for any other name.
std::uint64_t photoNumber(const std::string& file) {
  if (file.size() <= kPhotoPrefix.size() + kPhotoSuffix.size() || file.rfind(kPhotoPrefix, 0) != 0 ||
      file.compare(file.size() - kPhotoSuffix.size(), kPhotoSuffix.size(), kPhotoSuffix) != 0)
    return 0;
  const char* first = file.data() + kPhotoPrefix.size();
  const char* last = file.data() + file.size() - kPhotoSuffix.size();
  if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return 0;
  std::uint64_t n = 0;
  auto [end, err] = std::from_chars(first, last, n);
  if (err != std::errc() || end != last || n >= kPhotoNumberLimit) return 0;
  return n;
}

// An add writes its picture to this name and its process id first.
const std::string kAddingTemporary = ".adding.tmp";

// Removes an entry of the folder when it is the temporary file of an add whose process no longer
// runs; whether it did.
bool removeIfStale(const fs::directory_entry& entry) {
  const std::string file = entry.path().filename().string();
  if (file.rfind(kAddingTemporary, 0) != 0 ||
      file.find_first_not_of("0123456789", kAddingTemporary.size()) != std::string::npos ||
      !Files::staleTemporaryName(file))
    return false;
  std::error_code ec;
  if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
  return fs::remove(entry.path(), ec);
}

class FolderLibrary : public PhotoLibrary {
 public:
  explicit FolderLibrary(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const override { return folder_; }
  int removeStaleTemporaries() override {
    std::lock_guard<std::mutex> lock(adding_);
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
      if (removeIfStale(*it)) ++removed;
    return removed;
  }

  bool add(const std::vector<std::uint8_t>& png, std::string& name, std::string& why) override {
    // Adds from two threads take turns: each gets a number of its own, in the order they come.
    std::lock_guard<std::mutex> lock(adding_);
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
      why = "cannot make the folder " + folder_ + ": " + ec.message();
      return false;
    }
    // The first add looks through the folder once: what adds killed half-way in earlier runs
    // left behind goes, and the numbers go on after the highest one there.
    if (!next_) next_ = lookThrough();
    // Written in full under a temporary name first, then linked in under the next number:
    // linking never replaces an existing file, so an earlier picture is never overwritten.
    std::string tmp = folder_ + "/" + kAddingTemporary + std::to_string(::getpid());
    if (int error = writeWholeFile(tmp, png.data(), png.size())) {
      why = "cannot write in " + folder_ + ": " + std::strerror(error);
      ::unlink(tmp.c_str());
      return false;
    }
    // A name taken since (another program adding too) moves on to the next number.
    for (;; ++*next_) {
      const std::string file = photoName(*next_);
      if (::link(tmp.c_str(), (folder_ + "/" + file).c_str()) == 0) {
        ::unlink(tmp.c_str());
        ++*next_;
        name = file;
        return true;
      }
      if (errno != EEXIST) {
        why = "cannot add " + file + " to " + folder_ + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
      }
    }
  }

 private:
  // Removes stale temporary files and gives the number after the highest photo's.
  std::uint64_t lookThrough() const {
    std::uint64_t highest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
      removeIfStale(*it);
      highest = std::max(highest, photoNumber(it->path().filename().string()));
    }
    return highest + 1;
  }

  std::string folder_;
  std::optional<std::uint64_t> next_;  // the number to try next, once the folder was looked through
  std::mutex adding_;
};

// XDG_PICTURES_DIR from the user-dirs file: a quoted absolute path or one under "$HOME/".
std::string xdgPictures(const std::string& home) {
  std::string config;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') config = x;
  else if (!home.empty()) config = home + "/.config";
  if (config.empty()) return {};
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    // The first line that begins with the key decides; a commented-out entry does not match.
    if (line.rfind(key, 0) != 0) continue;
    std::size_t end = line.find('"', key.size());
    if (end == std::string::npos) return {};
    std::string v = line.substr(key.size(), end - key.size());
    // substr(5) drops "$HOME" but keeps the slash: with home /home/u, "$HOME/Bilder" becomes
    // /home/u/Bilder.
    if (v.rfind("$HOME/", 0) == 0 && !home.empty()) return home + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
    return {};
  }
  return {};
}

}  // namespace

std::unique_ptr<PhotoLibrary> makeFolderPhotoLibrary(std::string folder) {
  return std::make_unique<FolderLibrary>(std::move(folder));
}

std::string desktopPhotoFolder() {
  std::string home;
  if (const char* h = std::getenv("HOME"); h && *h == '/') home = h;
  std::string pictures = xdgPictures(home);
  if (pictures.empty()) pictures = home.empty() ? "Pictures" : home + "/Pictures";
  return pictures + "/picturebook";
}

}  // namespace eng
