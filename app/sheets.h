// Animation sheets: building a sheet by name, the shared sheets built once at start-up with their
// sequences, and the shell's own loading animation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace app {

// Builds the sheet of that name: descriptor data.sprites + "." + name, image data.sprites + "/" +
// name + ".png". A missing or broken sheet is reported by the engine and gives nullptr (its sprites
// draw nothing and take no taps). `picture`: how long its picture stays decoded (see loadSheet).
eng::SheetRef buildSheet(const std::string& name, eng::SheetPicture picture = eng::SheetPicture::WhileHeld);
// The image of the sheet of that name: data.sprites + "/" + name + ".png".
std::string sheetImage(const std::string& name);
// The descriptor of the sheet of that name, as the engine names it: data.sprites + "." + name.
std::string sheetDescriptor(const std::string& name);

// One row of the shared sheets' table.
struct SharedSheetSpec {
  const char* sheet;       // the name scenes ask for, e.g. "nextSheet"
  const char* options;     // the name of its sequence, e.g. "nextOptions"
  const char* descriptor;  // the sheet built, e.g. "nextanim"
  eng::Sequence sequence;  // label, first frame, frames a pass, ms a pass, passes (0: for ever)
  // Whether its picture stays decoded for the whole run (the buttons and the menu, shown nearly
  // all the time) or only while a scene that names it in its pictures is up.
  eng::SheetPicture picture = eng::SheetPicture::WhileUsed;
};

// The 42 shared sheets in the order start-up builds them.
const std::vector<SharedSheetSpec>& sharedSheetTable();

// A built shared sheet with its sequence.
struct SharedSheet {
  eng::SheetRef sheet;
  eng::Sequence options;
};

// Builds every shared sheet, one after another in table order, and keeps them by name for the rest
// of the run (start-up calls it once; a second call builds them afresh for the current engine).
void buildSharedSheets();
bool sharedSheetsBuilt();
// Has the shared sheets' descriptors read ahead, while the loading screen shows.
void prefetchSharedSheets();

// The shared sheet of that sheet name ("nextSheet", "howFive_handSheet", ...). An unknown name, or
// one asked for before the sheets are built, is reported and gives an empty sheet.
const SharedSheet& sharedSheet(std::string_view sheetName);

// A sequence from frame 1: its label, frames a pass, ms a pass and passes (0: for ever).
eng::Sequence sequence(const char* label, int count, eng::Ms time, int loopCount);

// A new sprite of a shared sheet playing its sequence, in `parent`; not yet playing.
eng::Sprite sharedSprite(eng::Group parent, std::string_view sheetName);

// The loading screen's animation: sheet "mainloading", played with this sequence.
inline constexpr const char* kLoadingSheet = "mainloading";
eng::Sequence loadingOptions();

}  // namespace app
