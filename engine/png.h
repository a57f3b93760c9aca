// PNG encoding of RGBA pixels in memory (writing the file is the files module's job).
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

// The PNG file of width x height RGBA rows (8 bits a channel, no padding); empty when the size
// does not match the pixels or encoding fails.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace eng
