// Image sheets: one packed picture holding every frame of an animation, described by a frame list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "types.h"

namespace eng {

// One frame: where its picture lies in the sheet image and, when trimmed, where that picture
// belongs on the frame's canvas. An untrimmed frame's picture is the whole canvas.
struct SheetFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool trimmed = false;
  int sourceX = 0;
  int sourceY = 0;
  int sourceWidth = 0;
  int sourceHeight = 0;

  // A picture of at most 3 x 3 pixels shows nothing and takes no taps.
  bool blank() const { return width <= 3 && height <= 3; }
  // The drawn rectangle in canvas coordinates.
  Rect drawn() const {
    if (!trimmed) return Rect{0, 0, float(width), float(height)};
    return Rect{float(sourceX), float(sourceY), float(width), float(height)};
  }
};

struct ImageSheet {
  std::string name;   // for messages
  std::string image;  // resource path of the sheet image
  std::vector<SheetFrame> frames;
  int canvasWidth = 0;
  int canvasHeight = 0;
};

using SheetRef = std::shared_ptr<const ImageSheet>;

// How long a sheet's picture stays decoded in a run that decodes pictures ahead.
enum class SheetPicture {
  WhileHeld,  // while anything holds the sheet
  WhileUsed,  // while an object shows it, or while it is asked for ahead
};

// A run of frames of one sheet: `start` (from 1), `count` frames a pass, `time` ms a pass,
// `loopCount` passes (0 plays for ever).
struct Sequence {
  std::string name;
  int start = 1;
  int count = 1;
  Ms time = 0;
  int loopCount = 1;
};

// Builds a sheet from a frames-only descriptor text (JSON: {"sheet":{"frames":[...]}}).
// Returns nullopt and sets `error` when the text does not hold a usable frame list. Every frame
// number must be a whole number from 0 to the largest int.
std::optional<ImageSheet> parseSheetDescriptor(const std::string& text, std::string& error);

}  // namespace eng
