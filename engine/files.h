// Files: the packaged resources (read-only) and the documents directory (read-write, kept
// between runs). Names are relative paths inside one of the two; a name that would leave its
// directory (absolute, or with a ".." part) is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace eng {

enum class Dir { Resources, Documents };

// Writes a whole file at any path (never through a symbolic link in its place): created or
// truncated, every byte written, flushed to the disk and closed. Returns 0, or the errno value of the step that failed (the file may then be partly
// written: write a temporary file with it).
int writeWholeFile(const std::string& path, const void* data, std::size_t size);
// Replaces the file at any path with these bytes: they go to a temporary file beside it
// (PATH.tmpPID) first, which is then renamed over it, so a failed write leaves the earlier file
// whole and no temporary behind. Returns 0, or the errno value of the step that failed. Threads
// replacing the same path take turns.
int replaceFile(const std::string& path, const void* data, std::size_t size);

class Files {
 public:
  Files(std::string resources, std::string documents);

  const std::string& resourcesDir() const { return resources_; }
  const std::string& documentsDir() const { return documents_; }
  // Full path of a name, or "" when the name is not acceptable.
  std::string path(const std::string& name, Dir dir) const;

  // Whether something of that name exists, readable or not.
  bool exists(const std::string& name, Dir dir) const;
  // Whether the file exists and can be opened for reading.
  bool canOpen(const std::string& name, Dir dir) const;
  std::optional<std::string> read(const std::string& name, Dir dir) const;
  // Replaces the whole file in the documents directory: the text goes to a temporary file
  // beside it, which is then renamed over the old one, so a failed write never loses the old
  // content. Returns false (and leaves the old file) on any failure.
  bool write(const std::string& name, const std::string& text);
  bool writeBytes(const std::string& name, const void* data, std::size_t size);
  // writeBytes without telling the write observer: safe on any thread (it reads only the two
  // directories, fixed when made). The thread that owns the observer tells it afterwards with
  // `tellWritten`.
  bool writeBytesUntold(const std::string& name, const void* data, std::size_t size) const;
  void tellWritten(const std::string& name) {
    if (onWrite_) onWrite_(name);
  }

  // Removes what writes of earlier runs left behind when they were killed half-way: temporary
  // files (NAME.tmpPID) anywhere in the documents directory whose process no longer runs.
  // Returns how many it removed.
  int removeStaleTemporaries();

  void setWriteObserver(std::function<void(const std::string&)> fn) { onWrite_ = std::move(fn); }
  // Runs before `exists`, `canOpen` and `read` look at a name in the documents directory (on the
  // thread that owns this): the writes of that name handed to another thread are finished first,
  // so that a look sees them.
  void setReadBarrier(std::function<void(const std::string& name)> fn) { readBarrier_ = std::move(fn); }

  static bool safeName(const std::string& name);
  // Whether a file name is that of a temporary file (NAME.tmpPID) whose writer no longer runs.
  static bool staleTemporaryName(const std::string& fileName);

 private:
  void barrier(const std::string& name, Dir dir) const {
    if (dir == Dir::Documents && readBarrier_) readBarrier_(name);
  }

  std::string resources_;
  std::string documents_;
  std::function<void(const std::string&)> onWrite_;
  std::function<void(const std::string&)> readBarrier_;
};

}  // namespace eng
