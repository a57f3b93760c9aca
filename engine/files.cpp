/*
 * Maps checked relative names onto two base directories and does the disk work for them. Looks at
 * the documents directory first pass the read barrier, so a write still on its way is finished
 * before the disk is consulted. Writes go down through one replacement routine, which fills a
 * temporary file and renames it into place; the observer hears of a write only after that has
 * succeeded. Temporaries orphaned by dead processes are recognised by the process id in their
 * name.
 */
#include "files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace eng {

namespace fs = std::filesystem;

namespace {

// A write goes to NAME + kTemporaryMark + the writer's process id first.
const std::string kTemporaryMark = ".tmp";

// The process id of a temporary file's name, or -1 when the name is not one of ours.
long long temporaryOwner(const std::string& file) {
  // The last mark counts, so "a.tmp12.tmp34" belongs to 34; a name that starts with its only mark
  // is refused.
  std::size_t at = file.rfind(kTemporaryMark);
  if (at == std::string::npos || at == 0) return -1;
  const std::string digits = file.substr(at + kTemporaryMark.size());
  // Eighteen digits always fit a long long, so stoll cannot throw here.
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(digits);
}

bool processRuns(long long pid) {
  // kill() takes zero and negative ids as process groups, so they must not reach it.
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  // Signal 0 only probes; EPERM means the process exists but belongs to another user.
  return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The paths being replaced by a thread of this process: the writers of one path share its
// temporary name, so they take turns.
class Replacing {
 public:
  explicit Replacing(const std::string& path) : path_(path) {
    Shared& s = shared();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.done.wait(lock, [&] { return s.paths.count(path_) == 0; });
    s.paths.insert(path_);
  }
  ~Replacing() {
    Shared& s = shared();
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.paths.erase(path_);
    }
    // Waiters for different paths share this condition, so waking just one might wake a thread
    // whose path is still taken.
    s.done.notify_all();
  }
  Replacing(const Replacing&) = delete;
  Replacing& operator=(const Replacing&) = delete;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::set<std::string> paths;
  };
  static Shared& shared() {
    static Shared s;
    return s;
  }
  // A reference, so the caller's string must outlive this object.
  const std::string& path_;
};

}  // namespace

Files::Files(std::string resources, std::string documents)
    : resources_(std::move(resources)), documents_(std::move(documents)) {}

bool Files::safeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos) return false;
  // Compared part by part: "a..b" passes, "a/../b" does not.
  for (const auto& part : fs::path(name))
    if (part == "..") return false;
  return true;
}

std::string Files::path(const std::string& name, Dir dir) const {
  if (!safeName(name)) return {};
  return (dir == Dir::Resources ? resources_ : documents_) + "/" + name;
}

bool Files::exists(const std::string& name, Dir dir) const {
  barrier(name, dir);
  std::string p = path(name, dir);
  std::error_code ec;
  // The link itself is examined, so a dangling symbolic link counts as existing.
  return !p.empty() && fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool Files::canOpen(const std::string& name, Dir dir) const {
  barrier(name, dir);
  std::string p = path(name, dir);
  if (p.empty()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  return bool(in);
}

std::optional<std::string> Files::read(const std::string& name, Dir dir) const {
  barrier(name, dir);
  std::string p = path(name, dir);
  if (p.empty()) return std::nullopt;
  std::error_code ec;
  // An empty optional means no readable regular file; an empty file gives an empty string.
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return ss.str();
}

bool Files::staleTemporaryName(const std::string& fileName) {
  long long owner = temporaryOwner(fileName);
  return owner >= 0 && owner != ::getpid() && !processRuns(owner);
}

int Files::removeStaleTemporaries() {
  int removed = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(documents_, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // is_regular_file follows links, so links to files are ruled out separately.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    if (!staleTemporaryName(it->path().filename().string())) continue;
    std::error_code rec;
    if (fs::remove(it->path(), rec)) ++removed;
  }
  return removed;
}

bool Files::write(const std::string& name, const std::string& text) { return writeBytes(name, text.data(), text.size()); }

bool Files::writeBytes(const std::string& name, const void* data, std::size_t size) {
  if (!writeBytesUntold(name, data, size)) return false;
  tellWritten(name);
  return true;
}

bool Files::writeBytesUntold(const std::string& name, const void* data, std::size_t size) const {
  std::string p = path(name, Dir::Documents);
  if (p.empty()) return false;
  std::error_code ec;
  // An error here is not checked: without the directory, opening the temporary file fails and
  // reports it.
  fs::create_directories(fs::path(p).parent_path(), ec);
  return replaceFile(p, data, size) == 0;
}

int writeWholeFile(const std::string& path, const void* data, std::size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  int error = 0;
  while (!error && done < size) {
    // write() may take fewer bytes than offered, so the loop resumes at `done`; an interrupted
    // call is simply repeated.
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    else if (n == 0) error = EIO;
    else done += std::size_t(n);
  }
  // Flushed before the caller's rename, so the final name never refers to data not yet synced.
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  return error;
}

int replaceFile(const std::string& path, const void* data, std::size_t size) {
  const Replacing turn(path);
  // For process 4211, "save.json" is first written as "save.json.tmp4211"; being in the same
  // directory, it can be renamed over the target in one step.
  const std::string tmp = path + kTemporaryMark + std::to_string(::getpid());
  int error = writeWholeFile(tmp, data, size);
  if (!error && std::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
  if (error) ::unlink(tmp.c_str());
  return error;
}

}  // namespace eng
