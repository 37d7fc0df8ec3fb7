// The picture decoder and PNG writer of the fuzz targets, built from the stb headers the
// game's own libstb comes from, so that the fuzzer sees their branches.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
