// A picture as a value: a packaged picture file named by its resource path, or pixels made in
// memory (a camera photo, a captured rectangle). Copies share one immutable picture. Two file
// images of the same path are the same picture; an in-memory image is the same picture only as
// its own copies; `key()` says which picture it is, and is never reused for another in a run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class Image {
 public:
  Image() = default;
  // The packaged picture at that resource path (decoded only when needed).
  static Image file(std::string path) {
    Image i;
    auto d = std::make_shared<Data>();
    d->path = std::move(path);
    i.data_ = std::move(d);
    return i;
  }
  // Pixels in memory: width x height, RGBA with 8 bits a channel, rows from the top, no padding;
  // `density` pixels make one content unit (a capture of a high-density screen has more pixels
  // than content units). A size that does not match the pixels gives an empty image.
  static Image pixels(int width, int height, std::vector<std::uint8_t> rgba, float density = 1) {
    Image i;
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) return i;
    if (!(density > 0)) density = 1;
    auto d = std::make_shared<Data>();
    d->width = width;
    d->height = height;
    d->density = density;
    d->rgba = std::move(rgba);
    static std::atomic<std::uint64_t> serial{0};
    d->serial = ++serial;
    i.data_ = std::move(d);
    return i;
  }

  bool empty() const { return !data_; }
  explicit operator bool() const { return !empty(); }
  bool inMemory() const { return data_ && data_->path.empty(); }
  // The resource path of a file image; "" for one in memory.
  const std::string& path() const { return data_ ? data_->path : none(); }
  // Pixel size of an in-memory image (a file image's size comes from the image store).
  int width() const { return data_ ? data_->width : 0; }
  int height() const { return data_ ? data_->height : 0; }
  const std::vector<std::uint8_t>& rgba() const { return data_ ? data_->rgba : noPixels(); }
  // Size in content units of an in-memory image.
  float density() const { return data_ ? data_->density : 1; }
  float contentWidth() const { return data_ ? float(data_->width) / data_->density : 0; }
  float contentHeight() const { return data_ ? float(data_->height) / data_->density : 0; }

  // The number of an in-memory image, never reused within a run; 0 for a file image.
  std::uint64_t serial() const { return data_ ? data_->serial : 0; }
  // The same picture: the same file, or the same pixels in memory.
  bool operator==(const Image& o) const { return path() == o.path() && serial() == o.serial(); }

 private:
  struct Data {
    std::string path;
    int width = 0;
    int height = 0;
    float density = 1;
    std::vector<std::uint8_t> rgba;
    std::uint64_t serial = 0;  // in-memory images: never reused within a run
  };
  static const std::string& none() {
    static const std::string s;
    return s;
  }
  static const std::vector<std::uint8_t>& noPixels() {
    static const std::vector<std::uint8_t> v;
    return v;
  }
  std::shared_ptr<const Data> data_;
};

}  // namespace eng
