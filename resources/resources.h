// The editor's bitmaps, embedded as PNG files and looked up by numeric id.
#pragma once

#include <cstddef>

namespace k27 {

struct Resource {
  int id;
  const unsigned char* png;
  size_t size;
};

// The PNG data of bitmap `id`, or null when the module carries no such bitmap.
// The data lives for the whole life of the module.
const Resource* findResource(int id);

}  // namespace k27
