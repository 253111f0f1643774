// Reads the Model blocks of an SDF file on several threads. The text after the
// head is cut into chunks of whole Model blocks, each parsed by a worker while
// this thread reads on; the models come back in file order, each exactly as
// SdfReader::ReadModel on its own would have read it, with its lines counted
// from the start of the file.
//
// Where a chunk does not parse, the chunk may have been cut in the wrong place
// (the cut is found by looking for "Model" at the start of a line), so no error
// is reported from here: the caller reads on from that model with a reader of
// its own, which finds the fault, or none, exactly as reading alone does.
#pragma once

#include <cstddef>
#include <functional>

#include "converter/sdf_reader.h"
#include "converter/sdf_scene.h"

namespace ovx_converter {

struct ParallelReadOptions {
    unsigned workers = 2;
    // A chunk holds at least this much text, up to the next Model block.
    std::size_t chunk_bytes = std::size_t{1} << 20;
};

struct ParallelReadResult {
    enum class End {
        kFinished,   // every model was taken
        kStopped,    // `take` returned false
        kNotParsed,  // from model `models_taken` on, the text needs a reader alone
    };
    End end = End::kFinished;
    std::size_t models_taken = 0;
};

// `reader` has read the head and is read to its end here. `take` is called on
// this thread, model by model in file order; returning false stops the reading.
// An exception thrown while a worker parsed (running out of memory) is thrown
// again here when its chunk's turn comes.
ParallelReadResult ReadModelsInParallel(SdfReader *reader, const ParallelReadOptions &options,
                                        const std::function<bool(const SdfModel &)> &take);

}  // namespace ovx_converter
