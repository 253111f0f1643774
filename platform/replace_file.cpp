/*
 * Writes a file under its temporary name and renames it over the target only after the caller's
 * writer reports success, so a failed or throwing writer leaves any older file as it was.
 */
#include "platform/replace_file.h"

#include <filesystem>
#include <system_error>

std::string TemporaryNameFor(const std::string &path) {
    return path + ".part";
}

bool WriteFileReplacing(const std::string &path,
                        const std::function<bool(const std::string &temporary, std::string *error)> &write,
                        std::string *error) {
    std::string unreported;
    // `problem` always names a string, so the code below never checks for a null `error`.
    std::string &problem = error != nullptr ? *error : unreported;
    // Removes the temporary on every path that does not rename it, an exception's too.
    struct Temporary {
        std::string path;
        bool renamed = false;
        // Runs on every exit, an exception included; removal errors are ignored because no failure
        // can be reported from here.
        ~Temporary() {
            std::error_code ignored;
            if (!renamed) std::filesystem::remove(path, ignored);
        }
    } temporary{TemporaryNameFor(path)};
    if (!write(temporary.path, &problem)) return false;
    std::error_code renamed;
    std::filesystem::rename(temporary.path, path, renamed);
    if (renamed) {
        problem = "cannot replace the file: " + renamed.message();
        return false;
    }
    // Set only after the rename succeeds; from then on the temporary name is the target.
    temporary.renamed = true;
    return true;
}
