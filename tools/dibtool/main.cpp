// dibtool: the image library from the command line. Reads a BMP file, applies
// depth conversions, resampling, row-order changes and the red/blue swap in the
// order given, and writes a TGA or BMP file. See its --help for the options.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "image/bmp_file.h"
#include "image/dib_image.h"
#include "image/tga_file.h"
#include "platform/replace_file.h"
#include "platform/whole_file.h"
#include "tools/dibtool/command_line.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

enum class OutputType { kTga, kBmp, kUnknown };

OutputType OutputTypeOf(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".tga") return OutputType::kTga;
    if (ext == ".bmp") return OutputType::kBmp;
    return OutputType::kUnknown;
}

int Fail(const std::string &file, const std::string &problem) {
    std::fprintf(stderr, "dibtool: %s: %s\n", file.c_str(), problem.c_str());
    return kFailed;
}

// Applies one operation; false with `problem` set when it failed.
bool Apply(DibImage &image, const DibtoolOperation &step, std::uint32_t mode, std::string *problem) {
    switch (step.kind) {
        case DibtoolOperation::Kind::kDepth:
            if (image.ConvertDepth(step.bits, mode)) return true;
            *problem = step.spelling + ": the conversion failed (a header it cannot read, or no memory)";
            return false;
        case DibtoolOperation::Kind::kResize:
            if (image.Resample(step.width, step.height)) return true;
            *problem = step.spelling +
                       ": resampling failed (a header it cannot read, a size too large, or no memory)";
            return false;
        case DibtoolOperation::Kind::kTopDown:
            image.SetRowOrder(true);
            return true;
        case DibtoolOperation::Kind::kBottomUp:
            image.SetRowOrder(false);
            return true;
        case DibtoolOperation::Kind::kSwapRedBlue:
            // The swap itself ignores other depths without a word; a script should hear of it.
            if (image.header->biBitCount != 24) {
                *problem = step.spelling + ": the image has " + std::to_string(image.header->biBitCount) +
                           " bits per pixel; the swap needs 24 (put --depth 24 before it)";
                return false;
            }
            image.SwapRedBlue();
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    DibtoolCommand command;
    if (const int status = ReadDibtoolCommandLine(argc, argv, &command); status >= 0) return status;
    std::string error;
    const OutputType type = OutputTypeOf(command.output);
    if (type == OutputType::kUnknown) {
        std::fprintf(stderr, "dibtool: %s: the output name must end in .tga or .bmp\n",
                     command.output.c_str());
        return kBadCommandLine;
    }

    // Load: the header and pixel blocks as the file holds them (run-length rows
    // decoded), nothing converted, with the limits and truncation rules every
    // image reader keeps.
    void *header = nullptr;
    void *pixels = nullptr;
    {
        FileBytes bytes;
        std::string problem;
        if (!ReadWholeFile(command.input, &bytes, &problem)) return Fail(command.input, problem);
        if (!IsBmpFile(bytes.bytes(), bytes.size)) return Fail(command.input, "not a BMP file");
        if (!ReadBmpFile(bytes.bytes(), bytes.size, ImageReadOptions{}, &header, &pixels, &problem))
            return Fail(command.input, "a BMP file dibtool cannot read: " + problem);
    }
    DibImage image;
    image.Attach(header, MemoryKind::LocalFixed, pixels, MemoryKind::LocalFixed);

    const std::uint32_t mode = command.DepthMode();
    for (const DibtoolOperation &step : command.operations) {
        std::string problem;
        if (!Apply(image, step, mode, &problem)) return Fail(command.input, problem);
    }

    // Written beside the output first, so that a failed write leaves no output file
    // and an older file of that name as it was.
    const bool written = WriteFileReplacing(
        command.output,
        [&](const std::string &temporary, std::string *problem) {
            if (type == OutputType::kBmp) return WriteBmpFile(temporary, image, problem);
            if (WriteTga(temporary.c_str(), image, nullptr, 0)) return true;
            *problem =
                "cannot write the TGA file (a header it cannot read, a size beyond 32767 x 65535, "
                "or a failed write)";
            return false;
        },
        &error);
    if (!written) return Fail(command.output, error);
    return 0;
}
