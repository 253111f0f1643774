/*
 * Reports assimp as absent: no extensions, and every read goes to the report's Fail with a fixed
 * message.
 */
#include "host/assimp_importer.h"

namespace standin {

bool AssimpAvailable() {
    return false;
}

std::vector<std::string> AssimpExtensions() {
    return {};
}

bool ReadWithAssimp(const std::string &path, const ObjReadOptions &, Document &, ObjReadReport *report,
                    EmbeddedTextures *) {
    return report->messages.Fail(path, 0, "this build reads OBJ files only");
}

}  // namespace standin
