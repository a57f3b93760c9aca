// The resource manifest: what stand-in pictures, sheets, sounds and JSON files
// the generator makes. The line format is described in resources/README.md.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace resgen {

struct Size {
  int w = 0;
  int h = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// Where an entry was written: file name (as shown in messages) and 1-based line.
struct SourceLoc {
  std::string file;
  int line = 0;
};

std::string describe(const SourceLoc& loc);  // "file:line"

// A manifest that cannot be read. The message holds one "file:line: problem"
// line per fault found.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Picture {
  std::string path;  // output path, e.g. "assets/homebtn.png"
  Size size;
  SourceLoc loc;
  std::string key;  // normalised definition, changes when the entry changes
};

enum class SoundKind { Effect, Voice, Music };

struct Sound {
  std::string path;  // e.g. "sounds/sfx/click.mp3"
  int lengthMs = 0;
  SoundKind kind = SoundKind::Effect;
  SourceLoc loc;
  std::string key;
};

struct JsonCopy {
  std::string path;              // output path, e.g. "mGame.json"
  std::filesystem::path source;  // file to copy, resolved against the manifest file's folder
  SourceLoc loc;
  std::string key;
};

enum class RuleKind {
  Rect,    // drawn picture at a fixed place on the canvas
  Tween,   // drawn picture moving and resizing from one place to another
  Drift,   // drawn picture circling inside an area
  Full,    // untrimmed frame: the picture is the whole canvas
  Blank,   // transparent 1x1 or 3x3 picture at the canvas origin
  Repeat,  // the same picture as an earlier frame
};

struct FrameRule {
  RuleKind kind = RuleKind::Rect;
  std::vector<int> frames;  // 1-based frame numbers, ascending, no duplicates
  Rect from;                // Rect: the place; Tween: first place; Drift: the area
  Rect to;                  // Tween: last place; Drift: w and h are the picture size
  int blankSize = 3;        // Blank: 1 or 3
  int repeatFirst = 0;      // Repeat: source frame of frames[0] ...
  int repeatLast = 0;       // ... up to the source of frames.back() (equal for a single source)
  int every = 1;            // a new picture every this many frames, repeats in between
  int line = 0;
};

struct Sheet {
  std::string name;  // base name: sprites/<name>.png and sprites/<name>.json
  Size canvas;
  int frameCount = 0;
  std::string prefix;  // frame-name prefix, ends in '/'
  std::vector<FrameRule> rules;  // in manifest order; a later rule wins for a frame
  SourceLoc loc;
  std::string key;
};

struct Manifest {
  std::vector<Picture> pictures;
  std::vector<Sound> sounds;
  std::vector<JsonCopy> jsons;
  std::vector<Sheet> sheets;
};

// Parses one manifest file's text. fileName is used in messages; baseDir resolves
// JSON source paths. Throws ManifestError listing every faulty line.
Manifest parseManifest(std::string_view text, const std::string& fileName,
                       const std::filesystem::path& baseDir);

// Reads every "*.txt" file of a folder in name order and merges them. The same
// output defined twice is an error unless both definitions are identical.
Manifest loadManifestDir(const std::filesystem::path& dir);

// Merges b into a, with the duplicate rule of loadManifestDir.
void mergeManifest(Manifest& a, Manifest b);

// The picture size of a drift rule that gives none: a quarter of the area.
Size defaultDriftSize(const Rect& area);

const char* kindName(SoundKind kind);

}  // namespace resgen
