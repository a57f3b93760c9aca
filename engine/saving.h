// Saving: the PNG file of a picture copied to the photo library or written in the documents
// directory, and documents files written as their bytes stand. `Saver` does it now; `SavingThread`
// does it on a thread of its own, one save at a time in the order asked, so that a window's turn
// only hands the work over (a disk that takes its time to flush then stalls no frame).
//
//   Save s;
//   s.image = pixels;  s.name = "photo.png";  // no name: the photo library
//   saver.save(s);                              // s.encoded, s.ok, s.why, s.added tell what came of it
//
//   Save d;
//   d.bytes = text;  d.name = "scores.json";   // written as it stands
//
// Neither tells anything: the owner of the trace tells each save's lines from what came of it.
// The thread touches only what it was handed, the photo library (whose adds take turns) and the
// const writing of `Files` (no write observer told, no read barrier run).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "image.h"
#include "photos.h"

namespace eng {

struct Save {
  Image image;                       // pixels in memory (a packaged picture is decoded before), or none
  std::optional<std::string> bytes;  // a documents file's whole content, written instead of a picture
  std::string name;                  // the documents file; "" for the photo library
  // Run by whoever tells what came of the save, on its thread, when the bytes were not written.
  std::function<void()> failed;
  // What came of it.
  bool encoded = false, ok = false;
  std::string why;    // why it was not encoded, or why it was not written
  std::string added;  // the photo library's name for it
};

// Encodes and writes. The file of the last picture encoded is kept: a capture copied to the photo
// library and then saved is encoded once.
class Saver {
 public:
  Saver(PhotoLibrary& photos, const Files& files) : photos_(photos), files_(files) {}
  void save(Save& s);

 private:
  PhotoLibrary& photos_;
  const Files& files_;
  std::uint64_t serial_ = 0;  // the picture in memory `png_` is the file of; 0 for none
  std::vector<std::uint8_t> png_;
};

class SavingThread {
 public:
  SavingThread(PhotoLibrary& photos, const Files& files);
  // Does every save asked for first.
  ~SavingThread();
  void add(Save s);
  // The saves done since the last call, in the order asked; with `wait`, once every one asked
  // for is done.
  std::vector<Save> done(bool wait);
  // Waits until no save of the documents file `name` is still to do; false when none was and
  // none done is still to be taken by `done` (nothing of that file is left to tell).
  bool finish(const std::string& name);

 private:
  void run();

  Saver saver_;
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Save> queue_;
  std::vector<Save> done_;
  bool busy_ = false, stop_ = false;
  std::string busyName_;  // the file of the save being done
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace eng
