// The editor's bitmaps, embedded as PNG files and looked up by numeric id.
#pragma once

#include <cstddef>

namespace k27 {

struct Resource {
    int id;
    int scale; // 1, or 2 for the picture drawn at twice the size
    const unsigned char* png;
    size_t size;
};

// The PNG data of bitmap `id` at `scale` (1, or 2 for the double-size picture
// that dense screens use), or null when the module carries no such bitmap.
// The data lives for the whole life of the module.
const Resource* findResource(int id, int scale = 1);

} // namespace k27
