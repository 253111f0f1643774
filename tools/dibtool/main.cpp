// dibtool: the image library from the command line. Reads a BMP file, applies
// depth conversions, resampling, row-order changes and the red/blue swap in the
// order given, and writes a TGA or BMP file. See its --help for the options.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "host/bmp_reader.h"
#include "image/dib_image.h"
#include "image/tga_writer.h"
#include "tools/dibtool/bmp_file_writer.h"
#include "tools/dibtool/command_line.h"

namespace {

constexpr int kFailed = 1;
constexpr int kBadCommandLine = 2;

enum class OutputType { Tga, Bmp, Unknown };

OutputType OutputTypeOf(const std::string &path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".tga") return OutputType::Tga;
    if (ext == ".bmp") return OutputType::Bmp;
    return OutputType::Unknown;
}

int Fail(const std::string &file, const std::string &problem) {
    std::fprintf(stderr, "dibtool: %s: %s\n", file.c_str(), problem.c_str());
    return kFailed;
}

bool ReadWholeFile(const std::string &path, std::vector<std::uint8_t> &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Applies one operation; false with `problem` set when it failed.
bool Apply(DibImage &image, const DibtoolOperation &step, std::uint32_t mode, std::string &problem) {
    switch (step.kind) {
        case DibtoolOperation::Kind::Depth:
            if (image.ConvertDepth(step.bits, mode)) return true;
            problem = step.spelling + ": the conversion failed (a header it cannot read, or no memory)";
            return false;
        case DibtoolOperation::Kind::Resize:
            if (image.Resample(step.width, step.height)) return true;
            problem = step.spelling +
                      ": resampling failed (a header it cannot read, a size too large, or no memory)";
            return false;
        case DibtoolOperation::Kind::TopDown:
            image.SetRowOrder(true);
            return true;
        case DibtoolOperation::Kind::BottomUp:
            image.SetRowOrder(false);
            return true;
        case DibtoolOperation::Kind::SwapRedBlue:
            // The swap itself ignores other depths without a word; a script should hear of it.
            if (image.header->biBitCount != 24) {
                problem = step.spelling + ": the image has " + std::to_string(image.header->biBitCount) +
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
    if (const int status = ReadDibtoolCommandLine(argc, argv, command); status >= 0) return status;
    std::string error;
    const OutputType type = OutputTypeOf(command.output);
    if (type == OutputType::Unknown) {
        std::fprintf(stderr, "dibtool: %s: the output name must end in .tga or .bmp\n",
                     command.output.c_str());
        return kBadCommandLine;
    }

    // Load: the header and pixel blocks as the file holds them, nothing converted.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(command.input, bytes)) return Fail(command.input, "cannot read the file");
    void *header = nullptr;
    void *pixels = nullptr;
    if (!standin::ReadBmpImage(bytes.data(), bytes.size(), &header, &pixels)) {
        return Fail(command.input,
                    standin::IsBmpFile(bytes.data(), bytes.size())
                        ? "a BMP file dibtool cannot read (damaged, compressed or of an unsupported depth)"
                        : "not a BMP file");
    }
    bytes = {};
    DibImage image;
    image.Attach(header, MemoryKind::LocalFixed, pixels, MemoryKind::LocalFixed);

    const std::uint32_t mode = command.DepthMode();
    for (const DibtoolOperation &step : command.operations) {
        std::string problem;
        if (!Apply(image, step, mode, problem)) return Fail(command.input, problem);
    }

    // Written beside the output first, so that a failed write leaves no output file
    // and an older file of that name as it was.
    const std::string partial = command.output + ".dibtool-partial";
    bool written = false;
    if (type == OutputType::Tga) {
        written = WriteTga(partial.c_str(), image, nullptr, 0);
        if (!written)
            error =
                "cannot write the TGA file (a header it cannot read, a size beyond 32767 x 65535, "
                "or a failed write)";
    } else {
        written = WriteBmpFile(partial, image, error);
    }
    std::error_code ignored;
    if (!written) {
        std::filesystem::remove(partial, ignored);
        return Fail(command.output, error);
    }
    std::error_code renamed;
    std::filesystem::rename(partial, command.output, renamed);
    if (renamed) {
        std::filesystem::remove(partial, ignored);
        return Fail(command.output, "cannot replace the file: " + renamed.message());
    }
    return 0;
}
