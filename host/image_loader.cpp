#include "host/image_loader.h"

namespace standin {

// The readers of image formats arrive with the image-library work.
bool LoadImageFile(const char *, void **, void **) { return false; }

}  // namespace standin
