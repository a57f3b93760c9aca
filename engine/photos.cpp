/*
 * Stores PNG bytes as numbered files in one folder, and works out which folder the desktop uses.
 * add() makes the folder, clears leftovers, writes the bytes under a temporary name and then links
 * that file to the first free number, counting on from where the previous add stopped.
 * desktopPhotoFolder() prefers the pictures directory named in the user-dirs file and falls back
 * to Pictures under HOME.
 */
#include "photos.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

class FolderLibrary : public PhotoLibrary {
 public:
  explicit FolderLibrary(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const override { return folder_; }

  bool add(const std::vector<std::uint8_t>& png, std::string& name, std::string& why) override {
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
      why = "cannot make the folder " + folder_ + ": " + ec.message();
      return false;
    }
    // What an add killed half-way in an earlier run left behind goes first.
    std::error_code dec;
    // The error_code forms keep a failed listing or removal from throwing; old files then merely
    // stay and the add goes on.
    for (fs::directory_iterator it(folder_, dec), end; !dec && it != end; it.increment(dec)) {
      std::error_code rec;
      if (Files::staleTemporaryName(it->path().filename().string())) fs::remove(it->path(), rec);
    }
    // Written in full under a temporary name first, then linked in under the first free number:
    // linking never replaces an existing file, so an earlier picture is never overwritten.
    std::string tmp = folder_ + "/.adding.tmp" + std::to_string(::getpid());
    // The process id in the name keeps two running processes out of each other's temporary file.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      why = "cannot write in " + folder_ + ": " + std::strerror(errno);
      return false;
    }
    std::size_t done = 0;
    bool ok = true;
    // write() may take only part of the bytes or be interrupted by a signal, so the loop resumes
    // at done until all are out.
    while (ok && done < png.size()) {
      ssize_t n = ::write(fd, png.data() + done, png.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += std::size_t(n);
    }
    // The bytes are synced before the final name exists. Each call stands before "&& ok", so the
    // descriptor is closed even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
      why = "cannot write in " + folder_ + ": " + std::strerror(errno);
      ::unlink(tmp.c_str());
      return false;
    }
    // A taken number moves the search on: with 1 and 2 present, a new library settles on
    // photo-0003.png. Any other error ends it at once.
    for (int tries = 0; tries < 100000; ++tries) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "photo-%04d.png", next_);
      std::string target = folder_ + "/" + buf;
      if (::link(tmp.c_str(), target.c_str()) == 0) {
        ::unlink(tmp.c_str());
        ++next_;
        name = buf;
        return true;
      }
      if (errno != EEXIST) {
        why = "cannot add " + std::string(buf) + " to " + folder_ + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
      }
      ++next_;
    }
    ::unlink(tmp.c_str());
    why = "no free number in " + folder_;
    return false;
  }

 private:
  std::string folder_;
  // The next number to try. It only grows, so a number freed behind it is not used again by this
  // object.
  int next_ = 1;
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
