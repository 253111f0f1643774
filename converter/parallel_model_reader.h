// Reads the Model blocks of an SDF file on several threads. The text after the
// head is cut into chunks of whole Model blocks; this thread only looks for the
// cuts, and each chunk is read from the file and parsed by a worker of its own,
// so that the workers never wait for each other, however long one model is.
// The models come back in file order, each exactly as SdfReader::ReadModel on
// its own would have read it, with its lines counted from the start of the file.
//
// Where a chunk does not parse, the chunk may have been cut in the wrong place
// (the cut is found by looking for "Model" at the start of a line), so no error
// is reported from here: the caller reads on from that model with a reader of
// its own, which finds the fault, or none, exactly as reading alone does.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "converter/sdf_reader.h"
#include "converter/sdf_scene.h"

namespace ovx_converter {

// What a worker makes of each model it has read, before the model's turn
// comes, so that the work leaves the thread that takes the models in order.
class ModelCompanion {
public:
    virtual ~ModelCompanion() = default;
    // Called on a worker; may throw std::bad_alloc. Replaces what was made
    // for the model before, whose buffers it may reuse.
    virtual void Make(const SdfModel &model) = 0;
};

struct ParallelReadOptions {
    unsigned workers = 2;
    // A chunk holds at least this much text, up to the next Model block.
    std::size_t chunk_bytes = std::size_t{1} << 20;
    // Makes an empty companion, on a worker; empty: models come alone.
    std::function<std::unique_ptr<ModelCompanion>()> companion;
};

// Receives each model in file order, with what a worker made of it (null
// where nothing was made); false stops the reading.
using ModelTaker = std::function<bool(const SdfModel &, ModelCompanion *)>;

struct ParallelReadResult {
    enum class End {
        kFinished,   // every model was taken
        kStopped,    // `take` returned false
        kNotParsed,  // from model `models_taken` on, the text needs a reader alone
    };
    End end = End::kFinished;
    std::size_t models_taken = 0;
};

// `reader` has opened `path`, read the head, and is read to its end here.
// `take` is called on this thread.
// An exception thrown while a worker parsed (running out of memory) is thrown
// again here when its chunk's turn comes.
ParallelReadResult ReadModelsInParallel(const char *path, SdfReader *reader,
                                        const ParallelReadOptions &options, const ModelTaker &take);

}  // namespace ovx_converter
