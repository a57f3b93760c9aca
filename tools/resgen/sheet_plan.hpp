// Turns a sheet's frame rules into the distinct pictures of its image, where
// each picture is packed, and the descriptor that the engine reads.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "manifest.hpp"

namespace resgen {

enum class PictureKind { Blank, Drawn, Full };

struct SheetPicture {
  PictureKind kind = PictureKind::Drawn;
  Rect place;     // on the canvas; Blank: (0, 0, n, n); Full: the whole canvas
  int frame = 0;  // the first frame that shows it (written on the picture)
};

struct SheetPlan {
  std::vector<SheetPicture> pictures;
  std::vector<int> framePicture;  // per frame (index 0 is frame 1): index into pictures
  std::vector<Rect> packed;       // per picture: where it lies in the sheet image
  Size image;
};

// The largest sheet image side the generator makes.
constexpr int kMaxSheetSide = 4096;

// Resolves the rules (a later rule wins for a frame; frames no rule names
// drift around the whole canvas) and packs the pictures. Throws
// std::runtime_error when the image would exceed kMaxSheetSide.
SheetPlan planSheet(const Sheet& sheet);

// {"sheet":{"frames":[...],"sheetContentWidth":W,"sheetContentHeight":H},"frameIndex":{...}}
nlohmann::ordered_json sheetDescriptor(const Sheet& sheet, const SheetPlan& plan);

// Shelf packing: positions for boxes of the given sizes, each with a one-pixel
// transparent gap around it. Returns the image size through imageOut.
std::vector<Rect> packShelves(const std::vector<Size>& sizes, Size& imageOut);

}  // namespace resgen
