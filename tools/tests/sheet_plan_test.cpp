/*
 * Checks how a sheet's frame rules are turned into pictures, placed on the canvas and packed into
 * one image. Tests parse a small manifest into a Sheet, run planSheet on it and pass the result
 * through checkSheet for the general rules before checking their own frames. A plan maps frames to
 * picture indices, so sharing is tested by comparing indices and position by comparing places.
 * Packing is also tested on its own, and the last tests run over the project's real manifest.
 */
#include "sheet_plan.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace resgen;

namespace {

// Returns a copy, since the manifest it comes from dies here. ASSERT cannot be used in a function
// that returns a value, so at(0) is what stops a text without a sheet, by throwing.
Sheet sheetOf(const std::string& text) {
  Manifest m = parseManifest(text, "t.txt", "/");
  EXPECT_EQ(m.sheets.size(), 1u);
  return m.sheets.at(0);
}

// Place of frame f on the canvas (1-based).
Rect placeOf(const SheetPlan& p, int f) { return p.pictures[static_cast<size_t>(p.framePicture[static_cast<size_t>(f - 1)])].place; }
// Index into pictures for a 1-based frame. Equal indices mean the frames share one drawing; equal
// places alone do not.
int pictureOf(const SheetPlan& p, int f) { return p.framePicture[static_cast<size_t>(f - 1)]; }

// The right and bottom edges are exclusive, so a box may end exactly at the image border.
bool inside(const Rect& r, Size s) { return r.x >= 0 && r.y >= 0 && r.x + r.w <= s.w && r.y + r.h <= s.h; }
// Strict comparisons let boxes touch: one covering x 0 to 9 (width 10) does not overlap one
// starting at 10.
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What every generated sheet must satisfy, whatever its rules.
void checkSheet(const Sheet& s, const SheetPlan& p) {
  SCOPED_TRACE(s.name);
  // A failed ASSERT leaves checkSheet only; the calling test carries on. It still guards the
  // indexing that follows here.
  ASSERT_EQ(p.framePicture.size(), static_cast<size_t>(s.frameCount));
  ASSERT_EQ(p.packed.size(), p.pictures.size());
  for (size_t i = 0; i < p.pictures.size(); ++i) {
    const SheetPicture& pic = p.pictures[i];
    EXPECT_TRUE(inside(p.packed[i], p.image)) << "picture " << i;
    EXPECT_EQ(p.packed[i].w, pic.place.w);
    EXPECT_EQ(p.packed[i].h, pic.place.h);
    EXPECT_TRUE(inside(pic.place, s.canvas)) << "picture " << i;
    // Size is what marks a blank: at most 3 on both sides, at the canvas corner. A drawing must
    // exceed 3 on at least one side, so 3x4 is allowed and 3x3 is not.
    if (pic.kind == PictureKind::Blank) {
      EXPECT_TRUE(pic.place.w <= 3 && pic.place.h <= 3 && pic.place.x == 0 && pic.place.y == 0);
    } else {
      EXPECT_FALSE(pic.place.w <= 3 && pic.place.h <= 3) << "drawn picture " << i << " would read as blank";
    }
    for (size_t j = i + 1; j < p.pictures.size(); ++j)
      EXPECT_FALSE(overlap(p.packed[i], p.packed[j])) << "pictures " << i << " and " << j;
  }
  auto d = sheetDescriptor(s, p);
  const auto& frames = d["sheet"]["frames"];
  ASSERT_EQ(frames.size(), static_cast<size_t>(s.frameCount));
  EXPECT_EQ(d["sheet"]["sheetContentWidth"], p.image.w);
  EXPECT_EQ(d["sheet"]["sheetContentHeight"], p.image.h);
  ASSERT_EQ(d["frameIndex"].size(), static_cast<size_t>(s.frameCount));
  // Index keys are the sheet's prefix plus a number from 0000, while the value is the 1-based
  // frame.
  EXPECT_EQ(d["frameIndex"][s.prefix + "0000"], 1);
  for (int f = 1; f <= s.frameCount; ++f) {
    const auto& fr = frames[static_cast<size_t>(f - 1)];
    // The picture's kind decides, not its size: eight keys with the source fields for a trimmed
    // frame, four for a full one.
    bool trimmed = p.pictures[static_cast<size_t>(pictureOf(p, f))].kind != PictureKind::Full;
    EXPECT_EQ(fr.size(), trimmed ? 8u : 4u) << "frame " << f;
    if (trimmed) {
      EXPECT_EQ(fr["sourceWidth"], s.canvas.w);
      EXPECT_EQ(fr["sourceHeight"], s.canvas.h);
    }
  }
}

TEST(SheetPlan, RulesResolveToPictures) {
  Sheet s = sheetOf(
      "sheet t 100x80 12 t/\n"
      "1-6   rect 20x20@10,10\n"
      "3     rect 30x30@50,40\n"       // a later line wins
      "5     repeat 3\n"               // repeats what frame 3 finally is
      "6     repeat 5\n"               // a repeat of a repeat
      "7-8   blank\n"
      "9     blank 1\n"
      "10    full\n"
      "11-12 repeat 9-10\n");
  SheetPlan p = planSheet(s);
  checkSheet(s, p);
  EXPECT_EQ(placeOf(p, 2), (Rect{10, 10, 20, 20}));
  EXPECT_EQ(placeOf(p, 3), (Rect{50, 40, 30, 30}));
  EXPECT_EQ(pictureOf(p, 5), pictureOf(p, 3));
  EXPECT_EQ(pictureOf(p, 6), pictureOf(p, 3));
  EXPECT_NE(pictureOf(p, 1), pictureOf(p, 2));  // same place, each its own picture
  EXPECT_EQ(pictureOf(p, 7), pictureOf(p, 8));  // blanks of one size are one picture
  EXPECT_NE(pictureOf(p, 8), pictureOf(p, 9));
  EXPECT_EQ(placeOf(p, 9), (Rect{0, 0, 1, 1}));
  EXPECT_EQ(placeOf(p, 10), (Rect{0, 0, 100, 80}));
  // Ranges repeat pairwise in order: 11 takes 9 and 12 takes 10.
  EXPECT_EQ(pictureOf(p, 11), pictureOf(p, 9));
  EXPECT_EQ(pictureOf(p, 12), pictureOf(p, 10));
  EXPECT_EQ(p.pictures.size(), 7u);  // frames 1, 2, 3, 4, blank 3, blank 1, full
}

TEST(SheetPlan, TweenKeepsEndsAndCentre) {
  Sheet s = sheetOf("sheet t 112x112 14 t/\n1-14 tween 80x80@16,16 110x110@1,1\n");
  SheetPlan p = planSheet(s);
  checkSheet(s, p);
  EXPECT_EQ(placeOf(p, 1), (Rect{16, 16, 80, 80}));
  EXPECT_EQ(placeOf(p, 14), (Rect{1, 1, 110, 110}));
  for (int f = 1; f <= 14; ++f) {
    Rect r = placeOf(p, f);
    // Left margin equals right margin: 16+80+16 at the start and 1+110+1 at the end. On a 112 wide
    // canvas this holds only for even widths; 81 would leave 31 pixels, which cannot be split
    // evenly, so steps in between have to keep the width even.
    EXPECT_EQ(r.x, 112 - (r.x + r.w)) << "frame " << f << " off centre";
    if (f > 1) {
      // Equal widths are allowed, so a frame may keep the size of the one before it.
      EXPECT_GE(r.w, placeOf(p, f - 1).w) << "frame " << f;
    }
  }
}

// Groups of three are 1-3, 4-6, 7-9 and a short last one with just 10. Frames normally share the
// picture of their group's first frame, but frame 4 belongs to the later rect rule, so 5 and 6
// cannot borrow it and get pictures of their own.
TEST(SheetPlan, EveryHoldsEachPictureForItsGroup) {
  Sheet s = sheetOf(
      "sheet t 200x100 10 t/\n"
      "1-10 drift 20x20 every 3\n"
      "4    rect 10x10@0,0\n");  // the anchor of 4-6 is taken by another rule
  SheetPlan p = planSheet(s);
  checkSheet(s, p);
  EXPECT_EQ(pictureOf(p, 2), pictureOf(p, 1));
  EXPECT_EQ(pictureOf(p, 3), pictureOf(p, 1));
  EXPECT_NE(pictureOf(p, 5), pictureOf(p, 4));
  EXPECT_NE(pictureOf(p, 6), pictureOf(p, 5));
  EXPECT_EQ(pictureOf(p, 8), pictureOf(p, 7));
  EXPECT_EQ(pictureOf(p, 9), pictureOf(p, 7));
  EXPECT_NE(pictureOf(p, 10), pictureOf(p, 7));
}

// Frames 1 to 7 have no rule and fall back to a default movement. Seven distinct corners in the
// set mean that no two of them stand in the same spot; frame 8 is left out as a blank.
TEST(SheetPlan, FramesWithoutRulesMoveInsideTheCanvas) {
  Sheet s = sheetOf("sheet t 160x120 8 t/\n8 blank\n");
  SheetPlan p = planSheet(s);
  checkSheet(s, p);
  std::set<std::pair<int, int>> corners;
  for (int f = 1; f <= 7; ++f) corners.insert({placeOf(p, f).x, placeOf(p, f).y});
  EXPECT_EQ(corners.size(), 7u) << "every frame should stand somewhere else";
}

// 400 separate pictures of 1000x700 come to 280 million pixels. The error has to mention "every",
// the manifest word that lets several frames share a picture.
TEST(SheetPlan, TooLargeSheetAsksForFewerPictures) {
  Sheet s = sheetOf("sheet t 1024x768 400 t/\n1-400 rect 1000x700@0,0\n");
  try {
    planSheet(s);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("every"), std::string::npos) << e.what();
  }
}

TEST(ShelfPacking, BoxesStayApartAndInside) {
  // The empty list still has to give an image of at least 1x1. The rest mix single boxes, long
  // thin ones in both directions, and many of one size.
  const std::vector<std::vector<Size>> cases = {
      {},
      {{1, 1}},
      {{1024, 768}},
      {{300, 10}, {10, 300}, {3, 3}, {1, 1}, {150, 150}},
      std::vector<Size>(50, Size{40, 30}),
      {{500, 20}, {20, 500}, {250, 250}, {250, 249}, {7, 400}},
  };
  for (const auto& sizes : cases) {
    SCOPED_TRACE(sizes.size());
    Size image;
    // Results come back in the order of the input, whatever order the packing used, and the image
    // size is returned through the second argument.
    std::vector<Rect> at = packShelves(sizes, image);
    ASSERT_EQ(at.size(), sizes.size());
    EXPECT_GE(image.w, 1);
    EXPECT_GE(image.h, 1);
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_TRUE(inside(at[i], image));
      EXPECT_EQ(at[i].w, sizes[i].w);
      EXPECT_EQ(at[i].h, sizes[i].h);
      // Growing one box by a pixel all round turns the touch-tolerant overlap test into a gap
      // test. With a box at x 0, width 10, a neighbour at 10 now overlaps (grown edge 11) and one
      // at 11 does not. The image border needs no such gap, as inside() gets the box ungrown.
      Rect grown{at[i].x - 1, at[i].y - 1, at[i].w + 2, at[i].h + 2};  // one clear pixel between boxes
      for (size_t j = i + 1; j < at.size(); ++j) EXPECT_FALSE(overlap(grown, at[j])) << i << " " << j;
    }
  }
}

// The project manifest: every sheet must plan, and the drawings that the
// engine hit-tests or lines up must be where the layout expects them.
TEST(ProjectSheets, AllSheetsAreSound) {
  Manifest m = loadManifestDir(RESGEN_MANIFEST_DIR);
  for (const Sheet& s : m.sheets) {
    // Declared outside the macro so that the plan assigned within it can still be checked
    // afterwards.
    SheetPlan p;
    ASSERT_NO_THROW(p = planSheet(s)) << s.name;
    checkSheet(s, p);
  }
}

TEST(ProjectSheets, DrawingsTheLayoutReliesOn) {
  Manifest m = loadManifestDir(RESGEN_MANIFEST_DIR);
  std::map<std::string, std::pair<Sheet, SheetPlan>> sheets;
  // Keeps a copy of each sheet beside its plan, looked up by name below.
  for (const Sheet& s : m.sheets) sheets.emplace(s.name, std::make_pair(s, planSheet(s)));

  constexpr Rect kBlank3{0, 0, 3, 3};
  struct Fact {
    const char* sheet;
    int first, last;
    Rect place;  // expected on every frame first..last
  };
  // Places are x, y, width, height in canvas pixels. Changing one of these drawings in the
  // manifest means changing its row here. The homeanim rows stay centred while growing, for
  // example 2+108+2 = 112, and both how_5_hand rows end at the same bottom, 384+218 = 460+142 =
  // 602.
  const Fact facts[] = {
      {"nextanim", 1, 18, {974, 381, 50, 110}},
      {"backanim", 1, 18, {0, 382, 50, 108}},
      {"homeanim", 1, 1, {16, 16, 80, 80}},
      {"homeanim", 12, 12, {2, 2, 108, 108}},
      {"homeanim", 14, 14, {1, 1, 110, 110}},
      {"homeanim", 15, 17, {0, 0, 112, 112}},
      {"menu_pemko", 1, 36, {334, 140, 342, 158}},
      {"menu_iam", 1, 1, {74, 25, 154, 80}},
      {"menu_iam", 8, 43, {88, 257, 154, 82}},
      {"menu_s_btn", 20, 36, {62, 347, 230, 222}},
      {"menu_a_btn", 1, 4, kBlank3},
      {"menu_a_btn", 24, 36, {290, 348, 230, 222}},
      {"menu_f_btn", 1, 8, kBlank3},
      {"menu_f_btn", 28, 36, {518, 348, 230, 222}},
      {"menu_e_btn", 1, 16, kBlank3},
      {"menu_e_btn", 36, 36, {748, 350, 230, 222}},
      {"menu_parentbtn", 1, 1, kBlank3},
      {"menu_parentbtn", 12, 12, {782, 0, 168, 206}},
      {"menu_parentbtn", 20, 20, kBlank3},
      {"how_5_hand", 13, 13, {90, 384, 136, 218}},
      {"how_5_hand", 17, 18, {90, 460, 136, 142}},
  };
  for (const Fact& f : facts) {
    SCOPED_TRACE(f.sheet);
    auto it = sheets.find(f.sheet);
    // Stops before the iterator is dereferenced when a sheet has been renamed or dropped.
    ASSERT_NE(it, sheets.end());
    for (int n = f.first; n <= f.last; ++n) EXPECT_EQ(placeOf(it->second.second, n), f.place) << "frame " << n;
  }

  struct Same {
    const char* sheet;
    int frame, as;
  };
  // These frames must reuse the very same picture, which is stricter than having the same place:
  // two drawings at one spot would fail.
  const Same repeats[] = {{"nextanim", 18, 1}, {"nextanim", 10, 2}, {"backanim", 18, 1}, {"backanim", 10, 2},
                          {"homeanim", 18, 1}, {"how_5_hand", 17, 1}, {"how_5_hand", 18, 1}};
  for (const Same& r : repeats) {
    const SheetPlan& p = sheets.at(r.sheet).second;
    EXPECT_EQ(pictureOf(p, r.frame), pictureOf(p, r.as)) << r.sheet << " frame " << r.frame;
  }

  // The hint hand never leaves its drawing box, its bottom fixed.
  const SheetPlan& hand = sheets.at("how_5_hand").second;
  for (int n = 1; n <= 18; ++n) {
    Rect r = placeOf(hand, n);
    // The box spans x 90 to 226 (90+136) and starts no higher than y 384. The bottom is compared
    // for equality, so the hand may shrink or grow only from its upper edge.
    EXPECT_TRUE(r.x >= 90 && r.x + r.w <= 226 && r.y >= 384 && r.y + r.h == 602) << "frame " << n;
  }
}

}  // namespace
