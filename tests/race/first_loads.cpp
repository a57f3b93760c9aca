// Opens the mixer driver and the picture decoder as a windowed launch does, then races their
// first loads: sounds on the mixer's decoding thread, pictures on the decoder's workers, and
// surfaces made and converted on this thread, all asked for at the same moment. SDL settles some
// of its tables at their first use; a race there loses a sound or a picture. Run once a process.
//
//   pb_first_loads RESOURCES_DIR    exit 0: everything loaded; 1: each failure named on stderr
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/decoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pb_first_loads RESOURCES_DIR\n");
    return 2;
  }
  const std::string res = argv[1];
  const std::vector<std::string> sounds = {"sounds/sfx/splash.mp3", "sounds/sfx/click.mp3",
                                           "sounds/sfx/select.mp3", "sounds/sfx/menuclick.mp3"};
  // Small pictures, so that the workers' first conversions come as early as the sounds' first.
  const std::vector<std::string> pictures = {"assets/homebtn.png",        "assets/articleback.png",
                                             "assets/do_quiz_blankstar.png", "assets/do_drag_line.png",
                                             "assets/how_3_line.png",    "assets/how_4_linetwo.png",
                                             "assets/parent_line.png",   "assets/do_quiz_right.png"};
  int failures = 0;
  {
    eng::PictureDecoder decoder(res, int(pictures.size()));
    std::string why;
    std::unique_ptr<eng::AudioBackend> audio = eng::makeMixerAudio(why, "dummy");
    if (!audio) {
      std::fprintf(stderr, "pb_first_loads: the mixer did not open: %s\n", why.c_str());
      return 2;
    }
    for (std::size_t i = 0; i < sounds.size(); ++i) audio->load(int(i) + 1, res + "/" + sounds[i], why);
    for (const std::string& p : pictures) decoder.request(p);
    // This thread draws meanwhile, as the window's first frames do.
    SDL_Surface* a = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Surface* b = a ? SDL_ConvertSurfaceFormat(a, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!b) {
      std::fprintf(stderr, "pb_first_loads: a surface on the main thread: %s\n", SDL_GetError());
      ++failures;
    }
    SDL_FreeSurface(b);
    SDL_FreeSurface(a);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      eng::AudioBackend::Decoded d = audio->waitDecoded(int(i) + 1);
      if (!d.length) {
        std::fprintf(stderr, "pb_first_loads: cannot load sound %s: %s\n", sounds[i].c_str(), d.error.c_str());
        ++failures;
      }
    }
    for (const std::string& p : pictures) {
      eng::PictureDecoder::Result r = decoder.wait(p);
      if (!r.surface) {
        std::fprintf(stderr, "pb_first_loads: cannot decode %s: %s\n", p.c_str(), r.error.c_str());
        ++failures;
      }
      SDL_FreeSurface(r.surface);
    }
  }
  SDL_Quit();
  return failures ? 1 : 0;
}
