#include "saving.h"

#include <algorithm>
#include <utility>

#include "png.h"

namespace eng {

void Saver::save(Save& s) {
  s.encoded = s.ok = false;
  if (s.bytes) {
    s.encoded = true;
    s.ok = files_.writeBytesUntold(s.name, s.bytes->data(), s.bytes->size());
    return;
  }
  if (s.image.empty()) {
    s.why = "the picture has no pixels";
    return;
  }
  // Pictures in memory never change and their serials are never reused.
  if (s.image.serial() != serial_) {
    serial_ = 0;
    png_ = encodePng(s.image.width(), s.image.height(), s.image.rgba());
    if (png_.empty()) {
      s.why = "PNG encoding failed";
      return;
    }
    serial_ = s.image.serial();
  }
  s.encoded = true;
  if (s.name.empty())
    s.ok = photos_.add(png_, s.added, s.why);
  else
    s.ok = files_.writeBytesUntold(s.name, png_.data(), png_.size());
}

SavingThread::SavingThread(PhotoLibrary& photos, const Files& files)
    : saver_(photos, files), thread_([this] { run(); }) {}

SavingThread::~SavingThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SavingThread::add(Save s) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(s));
  }
  wake_.notify_all();
}

std::vector<Save> SavingThread::done(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) finished_.wait(lock, [this] { return queue_.empty() && !busy_; });
  return std::exchange(done_, {});
}

bool SavingThread::finish(const std::string& name) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto pending = [&] {
    return (busy_ && busyName_ == name) ||
           std::any_of(queue_.begin(), queue_.end(), [&](const Save& s) { return s.name == name; });
  };
  if (name.empty()) return false;
  // Done already but not taken yet: its line is still to be told before the look.
  const bool untaken = std::any_of(done_.begin(), done_.end(), [&](const Save& s) { return s.name == name; });
  if (!pending()) return untaken;
  finished_.wait(lock, [&] { return !pending(); });
  return true;
}

void SavingThread::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to do
    Save s = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    busyName_ = s.name;
    lock.unlock();
    saver_.save(s);
    // Its pixels or bytes go now, not when the main thread takes what came of it.
    s.image = Image();
    if (s.bytes) *s.bytes = std::string();
    lock.lock();
    busy_ = false;
    done_.push_back(std::move(s));
    finished_.notify_all();
  }
}

}  // namespace eng
