#pragma once
// The main icon's images, embedded from res/icons when the program is built:
// PNG images of 48, 32 and 16 pixels, then the scalable SVG image.

#include <span>
#include <vector>

namespace res::icon_images {
extern const std::vector<std::span<const unsigned char>> kImages;
} // namespace res::icon_images
