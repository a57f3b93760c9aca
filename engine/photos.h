// The photo library: pictures the app hands to the user's own collection. Each picture added
// becomes a new numbered PNG file in the library's folder; an earlier one is never replaced.
//
//   PhotoLibrary& lib = engine.photoLibrary();
//   std::string name, why;
//   if (!lib.add(pngBytes, name, why)) ...;   // name: the file added, e.g. "photo-0003.png"
//
// Two drivers: the desktop one keeps the folder "picturebook" in the user's pictures folder (the
// XDG pictures directory, else ~/Pictures); the headless one keeps "photo-library" in the
// documents directory, where tests read it back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class PhotoLibrary {
 public:
  virtual ~PhotoLibrary() = default;
  // Adds one PNG file. Returns false with a reason when it cannot be written; nothing earlier
  // is touched either way. Safe to call from more than one thread.
  virtual bool add(const std::vector<std::uint8_t>& png, std::string& name, std::string& why) = 0;
  // Removes what adds killed half-way in earlier runs left in the folder: the library's own
  // temporary files whose process no longer runs, never a photo or any other file. A missing or
  // unreadable folder is left as it is. Returns how many it removed.
  virtual int removeStaleTemporaries() = 0;
  // The folder the pictures go to.
  virtual const std::string& folder() const = 0;
};

// A library in a folder of numbered files.
std::unique_ptr<PhotoLibrary> makeFolderPhotoLibrary(std::string folder);

// The desktop library's folder: "picturebook" in the XDG pictures directory, else in ~/Pictures.
std::string desktopPhotoFolder();

}  // namespace eng
