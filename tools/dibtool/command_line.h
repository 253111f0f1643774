// The command line of dibtool: two file names, then operations in the order given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/depth_mode.h"

// One step applied to the image, in command-line order.
struct DibtoolOperation {
    enum class Kind { kDepth, kResize, kTopDown, kBottomUp, kSwapRedBlue };
    Kind kind = Kind::kDepth;
    std::uint32_t bits = 0;  // Depth: 1, 4, 8, 16, 24 or 32
    int width = 0;           // Resize
    int height = 0;          // Resize
    std::string spelling;    // the option as written, for messages
};

struct DibtoolCommand {
    std::string input;
    std::string output;
    std::vector<DibtoolOperation> operations;
    // --method and --colours are settings, not steps: they shape every --depth.
    DepthMethod method = DepthMethod::Default;
    std::uint32_t colours = 0;  // 1 ... 256; 0 = the target's default

    // The mode word that every --depth of this command passes on.
    std::uint32_t DepthMode() const { return MakeDepthMode(method, colours == 256 ? 0 : colours); }
};

// Reads argv[1 ... argc - 1] into `command`. Returns -1 when dibtool should go
// on; otherwise the exit status after --help or --version (0, the text printed)
// or after a command line it does not understand (2, the problem printed as
// one line with a hint to --help).
int ReadDibtoolCommandLine(int argc, const char *const *argv, DibtoolCommand *command);
