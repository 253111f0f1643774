// Where the stand-in host finds texture files and how it loads them.
#pragma once

#include <string>

#include "host/document.h"
#include "host/standin_api.h"

namespace standin {

// Finds the texture that a material library in `library_folder` names as
// `written` (either separator; relative, or absolute from another machine) and
// records it in doc.texture_files. Looks in the library's folder, then in the
// document's, first as written, then ignoring case, then by the last component
// alone. Returns the name the material is to carry: the file's path relative
// to the document's folder when it lies inside it, else its file name; never
// absolute and never reaching out with "..", so a plug-in that writes beside
// the name stays in its own folder. Two different files never get names that
// differ only in case or extension (a "-2", "-3", ... is added), so their
// converted copies do not collide.
STANDIN_API std::string AddTextureFile(Document &doc, const std::string &written,
                                       const std::string &library_folder);

// The path at which the texture `name` is found: the file a scene reader
// recorded for it, else as given, else beside the document's file (the name as
// given, then its last component). Empty when there is no such file.
STANDIN_API std::string FindTextureFile(const Document &doc, const std::string &name);

// Loads the image at `path` into a header block (BITMAPINFOHEADER and palette)
// and a pixel block, both fixed local memory that the receiver frees with
// LocalFree, at the file's own depth. False, with nothing allocated, when the
// file is missing, malformed or of a kind the host does not read.
bool LoadImageBlocks(const char *path, void **header, void **pixels);

}  // namespace standin
