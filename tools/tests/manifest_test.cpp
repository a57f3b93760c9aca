/*
 * Checks how manifest text becomes a Manifest and how faults in it are worded. Most tests feed
 * short strings to parseManifest and look for the file, line and reason in the ManifestError text;
 * one reads back the parsed fields instead. The merge tests parse two texts separately and then
 * combine them, which is where clashing outputs surface. The last two go through loadManifestDir,
 * first with a temporary folder and then with the project's own manifest.
 */
#include "manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace resgen;

namespace {

// Returns an empty string when the text parses, so a search for an expected message then fails and
// the missing fault shows up as a test failure. Exceptions of another type are not caught and fail
// the test directly.
std::string errorOf(const std::string& text, const std::string& file = "m.txt") {
  try {
    parseManifest(text, file, "/base");
  } catch (const ManifestError& e) {
    return e.what();
  }
  return "";
}

struct BadCase {
  const char* what;
  std::string text;
  std::string where;    // expected "file:line"
  std::string message;  // expected part of the message
};

// A valid header that sets the limits for the rule cases: a 10x10 canvas and frames 1 to 4.
const std::string kSheet = "sheet s 10x10 4 p/\n";  // rules below start on line 2

TEST(ManifestParse, FaultyLinesAreReportedWithFileAndLine) {
  const BadCase cases[] = {
      {"unknown entry", "pictur a.png 1x1", "m.txt:1", "unknown entry 'pictur'"},
      {"size without x", "picture a.png 10", "m.txt:1", "expected a size"},
      {"zero size", "picture a.png 0x5", "m.txt:1", "at least 1x1"},
      {"negative size", "picture a.png -4x5", "m.txt:1", "bad width"},
      {"picture extension", "picture a.gif 4x4", "m.txt:1", ".png or .jpg"},
      {"parent folder", "picture ../a.png 4x4", "m.txt:1", "must not contain"},
      {"absolute path", "picture /a.png 4x4", "m.txt:1", "not a relative file path"},
      {"missing words", "picture a.png", "m.txt:1", "usage: picture"},
      {"sound kind", "sound a.mp3 100 song", "m.txt:1", "unknown sound kind"},
      {"sound length", "sound a.mp3 1s effect", "m.txt:1", "bad length"},
      {"sound too short", "sound a.mp3 5 effect", "m.txt:1", "sound length"},
      {"sound extension", "sound a.wav 100 effect", "m.txt:1", ".mp3"},
      {"json extension", "json a.txt b.json", "m.txt:1", ".json"},
      {"prefix without slash", "sheet s 10x10 4 p", "m.txt:1", "must end in '/'"},
      {"no frames", "sheet s 10x10 0 p/", "m.txt:1", "frame count"},
      {"bad sheet name", "sheet a/b 10x10 2 p/", "m.txt:1", "bad character"},
      {"rule before any sheet", "1-2 blank", "m.txt:1", "outside a sheet"},
      {"frame past the end", kSheet + "5 blank", "m.txt:2", "not within 1-4"},
      {"range backwards", kSheet + "3-2 blank", "m.txt:2", "not within 1-4"},
      {"frame zero", kSheet + "0 blank", "m.txt:2", "not within 1-4"},
      {"place outside canvas", kSheet + "1 rect 5x5@8,8", "m.txt:2", "does not lie inside"},
      {"tween end outside", kSheet + "1-4 tween 5x5@0,0 5x5@6,0", "m.txt:2", "does not lie inside"},
      {"drawn as small as blank", kSheet + "1 rect 3x3@0,0", "m.txt:2", "reads as blank"},
      {"place without @", kSheet + "1 rect 5x5", "m.txt:2", "expected a place"},
      {"repeat later frame", kSheet + "2 repeat 3", "m.txt:2", "earlier frame"},
      {"repeat itself", kSheet + "2 repeat 2", "m.txt:2", "earlier frame"},
      {"repeat range count", kSheet + "3-4 repeat 1-3", "m.txt:2", "repeating 3 frames onto 2"},
      {"repeat range forward", kSheet + "2-3 repeat 2-3", "m.txt:2", "earlier frame"},
      {"blank size", kSheet + "1 blank 2", "m.txt:2", "1 or 3"},
      {"drift bigger than area", kSheet + "1 drift 6x6 5x5@0,0", "m.txt:2", "larger than its area"},
      {"every zero", kSheet + "1-4 rect 5x5@0,0 every 0", "m.txt:2", "at least 1"},
      {"tween missing place", kSheet + "1-4 tween 5x5@0,0", "m.txt:2", "usage: <frames> tween"},
      {"full with arguments", kSheet + "1 full 3", "m.txt:2", "usage: <frames> full"},
      {"unknown rule", kSheet + "1 hold", "m.txt:2", "unknown frame rule 'hold'"},
      {"unterminated quote", "sheet s 10x10 4 \"p /", "m.txt:1", "unterminated quote"},
      {"comments and blank lines count", "# header\n\n" + kSheet + "  # note\n  1 rect 9x9@5,5", "m.txt:5",
       "does not lie inside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err = errorOf(c.text);
    EXPECT_NE(err.find(c.where + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(ManifestParse, EveryFaultyLineIsReported) {
  std::string err = errorOf("picture a.png 1\nsound b.mp3 100 effect\nsound c.mp3 x effect\n");
  EXPECT_NE(err.find("m.txt:1:"), std::string::npos) << err;
  EXPECT_EQ(err.find("m.txt:2:"), std::string::npos) << err;
  EXPECT_NE(err.find("m.txt:3:"), std::string::npos) << err;
}

// The sheet line lacks its prefix. The rules under it must not be reported as standing outside a
// sheet, nor the 99x99 place as too big, since both would only be consequences of the first fault.
TEST(ManifestParse, RulesOfAFaultySheetLineAreNotReportedAgain) {
  std::string err = errorOf("sheet s 10x10 4\n1 blank\n2 rect 99x99@0,0\n");
  EXPECT_NE(err.find("m.txt:1:"), std::string::npos) << err;
  EXPECT_EQ(err.find("m.txt:2:"), std::string::npos) << err;
  EXPECT_EQ(err.find("m.txt:3:"), std::string::npos) << err;
}

TEST(ManifestParse, WordsAndRulesAreReadAsWritten) {
  Manifest m = parseManifest(
      "sheet what_x 20x30 9 \"sc_026 _b/\"  # a prefix with a space\n"
      "  1-3,7,5 rect 10x10@2,3 every 2\n"
      "  8-9 repeat 2-3\n"
      "  4 drift 12x12@1,1\n"
      "  6 blank\n"
      "json out/x.json ../data/x.json\n",
      "m.txt", "/res/manifest");
  ASSERT_EQ(m.sheets.size(), 1u);
  const Sheet& s = m.sheets[0];
  EXPECT_EQ(s.prefix, "sc_026 _b/");
  EXPECT_EQ(s.canvas, (Size{20, 30}));
  ASSERT_EQ(s.rules.size(), 4u);
  // Written as 1-3,7,5: ranges and single frames are expanded and come out in ascending order.
  EXPECT_EQ(s.rules[0].frames, (std::vector<int>{1, 2, 3, 5, 7}));
  EXPECT_EQ(s.rules[0].every, 2);
  // Rect is x, y, width, height, the reverse of the manifest's 10x10@2,3.
  EXPECT_EQ(s.rules[0].from, (Rect{2, 3, 10, 10}));
  EXPECT_EQ(s.rules[0].line, 2);
  EXPECT_EQ(s.rules[1].repeatFirst, 2);
  EXPECT_EQ(s.rules[1].repeatLast, 3);
  EXPECT_EQ(s.rules[2].from, (Rect{1, 1, 12, 12}));
  // A blank without a size is 3x3.
  EXPECT_EQ(s.rules[3].blankSize, 3);
  ASSERT_EQ(m.jsons.size(), 1u);
  // Paths compare by their text, so this also requires "/res/manifest" joined with
  // "../data/x.json" to have its ".." resolved.
  EXPECT_EQ(m.jsons[0].source, fs::path("/res/data/x.json"));
}

TEST(ManifestMerge, SameOutputTwice) {
  struct Case {
    const char* what;
    std::string first, second;
    bool ok;
  };
  // Identical means the same after parsing: extra spaces and a trailing comment make no
  // difference. Sheet s is written to sprites/s.png, which is why a picture of that path clashes
  // with it.
  const Case cases[] = {
      {"identical picture", "picture a.png 4x4", "picture  a.png   4x4  # same", true},
      {"picture of another size", "picture a.png 4x4", "picture a.png 4x5", false},
      {"sound of another length", "sound a.mp3 100 effect", "sound a.mp3 200 effect", false},
      {"identical sheet", "sheet s 8x8 2 p/\n1 blank", "sheet s 8x8 2 p/\n1 blank", true},
      {"sheet with other rules", "sheet s 8x8 2 p/\n1 blank", "sheet s 8x8 2 p/\n2 blank", false},
      {"picture in the sheet's place", "sheet s 8x8 2 p/", "picture sprites/s.png 8x8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Manifest a = parseManifest(c.first, "a.txt", "/");
    try {
      // Reaching the next line means nothing was thrown, which is right only for the identical
      // pairs.
      mergeManifest(a, parseManifest(c.second, "b.txt", "/"));
      EXPECT_TRUE(c.ok);
    } catch (const ManifestError& e) {
      EXPECT_FALSE(c.ok) << e.what();
      std::string msg = e.what();
      // The error must point at both definitions: the newcomer in b.txt as the faulty line, the
      // earlier one in a.txt as what it conflicts with.
      EXPECT_NE(msg.find("b.txt:1:"), std::string::npos) << msg;
      EXPECT_NE(msg.find("a.txt:1"), std::string::npos) << msg;
    }
  }
}

// b.txt is created before a.txt so that creation order cannot pass for name order. The two sizes
// differ to force a conflict, and the file blamed reveals which was read second. notes.md holds a
// line that would be a fault if it were read.
TEST(ManifestDir, ReadsTextFilesInNameOrder) {
  fs::path dir = fs::temp_directory_path() / ("resgen-manifest-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "b.txt") << "picture x.png 4x4\n";
  std::ofstream(dir / "a.txt") << "picture x.png 5x5\n";
  std::ofstream(dir / "notes.md") << "this is not a manifest line\n";
  std::string err;
  try {
    loadManifestDir(dir);
  } catch (const ManifestError& e) {
    err = e.what();
  }
  // Cleaned up before the checks, which need only the saved message. Had nothing been thrown, that
  // message would be empty and the first check would fail.
  fs::remove_all(dir);
  // a.txt is read first, so b.txt's line is the one in conflict.
  EXPECT_NE(err.find("b.txt:1: 'x.png' is already defined differently at "), std::string::npos) << err;
  EXPECT_NE(err.find("a.txt:1"), std::string::npos) << err;
  EXPECT_EQ(err.find("notes.md"), std::string::npos) << err;
}

TEST(ManifestDir, ProjectManifestLoads) {
  Manifest m;
  // The folder comes from a macro set at build time. The check for sheets below keeps a folder
  // that loads as empty from passing.
  ASSERT_NO_THROW(m = loadManifestDir(RESGEN_MANIFEST_DIR));
  EXPECT_FALSE(m.sheets.empty());
  for (const auto& j : m.jsons) EXPECT_TRUE(fs::exists(j.source)) << j.source;
}

}  // namespace
