/*
 * Keeps a table of animation sheets with the sequences that play on them, and turns it into a map
 * searched by sheet name. Start-up first hands the table's descriptors to the engine to read
 * ahead, then builds every row into the map. After that, scenes look sheets up or have sprites
 * made from them. The map and its built flag are shared by the whole process, so a lookup made
 * before the build finds nothing and gets an empty sheet with an error report.
 */
#include "app/sheets.h"

#include <map>

#include "app/data.h"

namespace app {

// Frames count from 1, so the last frame of a pass equals `count`.
eng::Sequence sequence(const char* label, int count, eng::Ms time, int loopCount) {
  eng::Sequence s;
  s.name = label;
  s.start = 1;
  s.count = count;
  s.time = time;
  s.loopCount = loopCount;
  return s;
}

namespace {

eng::Sequence seq(const char* label, int count, eng::Ms time, int loopCount) {
  return sequence(label, count, time, loopCount);
}

constexpr int kForever = 0;
// Rows that leave this out fall back to the `WhileUsed` default of `SharedSheetSpec`.
constexpr eng::SheetPicture kept = eng::SheetPicture::WhileHeld;

// `std::less<>` lets `find` take a `string_view` without making a `std::string` first. Map nodes
// don't move, so a reference to an entry holds until the map is cleared.
std::map<std::string, SharedSheet, std::less<>> g_shared;
bool g_built = false;

}  // namespace

std::string sheetDescriptor(const std::string& name) { return Data::sprites + "." + name; }

std::string sheetImage(const std::string& name) { return Data::sprites + "/" + name + ".png"; }

eng::SheetRef buildSheet(const std::string& name, eng::SheetPicture picture) {
  return eng::engine().loadSheet(sheetDescriptor(name), sheetImage(name), picture);
}

// The first column is the key and must be unique. Sequence labels are not: "bhandOptions" serves
// many rows, so a label can't identify a sheet. The time is for a whole pass, not a frame: 18
// frames in 750 ms is about 41.7 ms each.
const std::vector<SharedSheetSpec>& sharedSheetTable() {
  static const std::vector<SharedSheetSpec> table = {
      {"nextSheet", "nextOptions", "nextanim", seq("bhandOptions", 18, 750, kForever), kept},
      {"backSheet", "backOptions", "backanim", seq("bhandOptions", 18, 750, kForever), kept},
      {"homeSheet", "homeOptions", "homeanim", seq("bhandOptions", 12, 600, kForever), kept},
      {"menu_animSheetpemko", "menu_sheetOptionspemko", "menu_pemko", seq("whatOptions", 36, 1500, kForever), kept},
      {"menu_animSheetiam", "menu_sheetOptionsiam", "menu_iam", seq("whatOptions", 43, 1791, 1), kept},
      {"menu_animSheetsButton", "menu_sheetOptionssButton", "menu_s_btn", seq("whatOptions", 36, 1500, 1), kept},
      {"menu_animSheetaButton", "menu_sheetOptionsaButton", "menu_a_btn", seq("whatOptions", 36, 1500, 1), kept},
      {"menu_animSheetfButton", "menu_sheetOptionsfButton", "menu_f_btn", seq("whatOptions", 36, 1500, 1), kept},
      {"menu_animSheeteButton", "menu_sheetOptionseButton", "menu_e_btn", seq("whatOptions", 36, 1500, 1), kept},
      {"menu_animSheetparentbtn", "menu_sheetOptionsparentbtn", "menu_parentbtn", seq("whatOptions", 12, 833, 1), kept},
      {"whatFive_mOneSheet", "whatFive_mOneOptions", "what_p5_m1", seq("mOneInstance", 40, 1666, 1)},
      {"whatFive_pOneSheet", "whatFive_pOneOptions", "what_p5_p1", seq("pOneInstance", 122, 4000, 1)},
      {"whatFive_bubbleSheet", "whatFive_bubbleOptions", "what_p5_bub1", seq("bubbleInstance", 45, 1875, 1)},
      {"whatFive_tellSheet", "whatFive_tellOptions", "what_p5_tell", seq("tellInstance", 71, 2958, 1)},
      {"whatSix_gOneSheet", "whatSix_gOneOptions", "what_p6_bg01", seq("bhandOptions", 10, 416, kForever)},
      {"whatSix_gTwoSheet", "whatSix_gTwoOptions", "what_p6_bg02", seq("bhandOptions", 10, 416, kForever)},
      {"whatSix_bubbleSheet", "whatSix_bubbleOptions", "what_p6_van", seq("bhandOptions", 10, 416, kForever)},
      {"whatSeven_pOneSheet", "whatSeven_pOneOptions", "what_p7_pop01", seq("bhandOptions", 451, 18791, 1)},
      {"whatSeven_pTwoSheet", "whatSeven_pTwoOptions", "what_p7_pop02", seq("bhandOptions", 451, 18791, 1)},
      {"whatSeven_pThreeSheet", "whatSeven_pThreeOptions", "what_p7_pop03", seq("bhandOptions", 451, 18791, 1)},
      {"whatSeven_pFourSheet", "whatSeven_pFourOptions", "what_p7_pop04", seq("bhandOptions", 451, 18791, 1)},
      {"whatSeven_pFiveSheet", "whatSeven_pFiveOptions", "what_p7_pop05", seq("bhandOptions", 451, 18791, 1)},
      {"howThree_girlSheet", "howThree_girlOptions", "how_3_girlnoanim", seq("girlOptions", 35, 1500, 1)},
      {"howThree_boySheet", "howThree_boyOptions", "how_3_boynoanim", seq("boyOptions", 35, 1500, 1)},
      {"howThree_answerOneSheet", "howThree_answerOneOptions", "how_3_answerone", seq("answerOneOptions", 70, 3000, 1)},
      {"howThree_answerTwoSheet", "howThree_answerTwoOptions", "how_3_answertwo", seq("answerTwoOptions", 70, 3000, 1)},
      {"howFour_bubSheet", "howFour_bubOptions", "how_4_bub", seq("bhandOptions", 70, 2916, 3)},
      {"howFour_bathSheet", "howFour_bathOptions", "how_4_bathanim", seq("bhandOptions", 70, 1578, 3)},
      {"howFour_doctorSheet", "howFour_doctorOptions", "how_4_doctoranim", seq("bhandOptions", 70, 2916, 3)},
      {"howFive_noSheet", "howFive_noOptions", "how_5_noanim", seq("bhandOptions", 79, 3291, kForever)},
      {"howFive_goSheet", "howFive_goOptions", "how_5_goanim", seq("bhandOptions", 79, 3291, kForever)},
      {"howFive_tellSheet", "howFive_tellOptions", "how_5_tellanim", seq("bhandOptions", 79, 3291, kForever)},
      {"howFive_handSheet", "howFive_handOptions", "how_5_hand", seq("bhandOptions", 18, 750, kForever), kept},
      {"level1_effectsheet", "level1_effectoptions", "findMeEffect", seq("bhandOptions", 36, 1500, 1)},
      {"level1_sheet1", "level1_options1", "level1_sprite1", seq("bhandOptions", 33, 1375, 1)},
      {"level1_sheet2", "level1_options2", "level1_sprite2", seq("bhandOptions", 33, 1375, 1)},
      {"level1_sheet3", "level1_options3", "level1_sprite3", seq("bhandOptions", 33, 1375, 1)},
      {"level1_CharSheet", "level1_CharOptions", "level1_face", seq("bhandOptions", 11, 458, kForever)},
      {"level2_sheet1", "level2_options1", "level2_sprite1", seq("bhandOptions", 33, 1375, 1)},
      {"level3_sheet1", "level3_options1", "level3_sprite1", seq("bhandOptions", 35, 1458, 1)},
      {"level3_sheet2", "level3_options2", "level3_sprite2", seq("bhandOptions", 35, 1458, 1)},
      {"level3_handsheet", "level3_handoptions", "level3_hand", seq("bhandOptions", 26, 1083, kForever)},
  };
  return table;
}

void buildSharedSheets() {
  // `emplace` below never replaces an entry, so without this a second build would keep the old
  // sheets. It also ends the life of every reference `sharedSheet` gave out from the map.
  g_shared.clear();
  for (const SharedSheetSpec& row : sharedSheetTable()) {
    SharedSheet built{buildSheet(row.descriptor, row.picture), row.sequence};
    // A sheet that failed to load has no frames to count. Its row is still stored, so a later
    // lookup finds it with a null sheet instead of reporting an unknown name.
    if (built.sheet) {
      const int frames = int(built.sheet->frames.size());
      // Frames are 1-based and the end is inclusive: start 1 with count 18 gives 1 + 18 - 1 = 18,
      // which fits a sheet of 18 frames and is reported for one of 17. The report doesn't stop the
      // build.
      const int last = row.sequence.start + row.sequence.count - 1;
      if (last > frames)
        eng::engine().error(std::string("shared sheet ") + row.sheet + ": " + row.options + " plays frames up to " +
                            std::to_string(last) + " but " + row.descriptor + " holds " + std::to_string(frames));
    }
    g_shared.emplace(row.sheet, std::move(built));
  }
  // Set only after the last row, so a lookup during the first build is reported as too early
  // rather than as a wrong name.
  g_built = true;
}

bool sharedSheetsBuilt() { return g_built; }

// Uses the same descriptor strings that `buildSheet` later passes to `loadSheet`. It fills neither
// the map nor the flag, so sheets can't be looked up yet.
void prefetchSharedSheets() {
  std::vector<std::string> names;
  for (const SharedSheetSpec& row : sharedSheetTable()) names.push_back(sheetDescriptor(row.descriptor));
  eng::engine().prefetchSheets(names);
}

const SharedSheet& sharedSheet(std::string_view sheetName) {
  // Static because the function returns a reference, which must outlive the call; all failed
  // lookups share this one object.
  static const SharedSheet none{};
  auto it = g_shared.find(sheetName);
  if (it != g_shared.end()) return it->second;
  // The report goes through the engine, so with no engine a failed lookup gives the empty sheet
  // silently.
  if (eng::Engine::exists())
    eng::engine().error(g_built ? "no shared sheet named " + std::string(sheetName)
                                : "shared sheet " + std::string(sheetName) + " asked for before the sheets are built");
  return none;
}

// A failed lookup still yields a sprite, made with a null sheet and a default sequence.
eng::Sprite sharedSprite(eng::Group parent, std::string_view sheetName) {
  const SharedSheet& s = sharedSheet(sheetName);
  return eng::engine().display().sprite(parent, s.sheet, s.options);
}

// Kept out of the shared table because the loading screen is put up before `buildSharedSheets`
// runs; start-up pairs it with a sheet it builds directly.
eng::Sequence loadingOptions() { return seq("bhandOptions", 22, 916, kForever); }

}  // namespace app
