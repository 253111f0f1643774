#include "export/texture_pass.h"

// Filled in by the image-library work; the driver already calls it.
bool ConvertTextures(MQDocument) { return true; }
