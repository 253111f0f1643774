// What the host's axis conversion does to directions, learnt from the host.
#pragma once

#include "hostapi/host_types.h"

// Fills `linear` (9 floats, column by column, as mesh/normal_transform.h reads
// them) with the linear part of the conversion that MQ_ExportAxis applies with
// `record`: the host converts the origin and the three unit points in a buffer
// of the plug-in's own (one MQ_ExportAxis call, on a copy of the record, which
// stays opaque), and each column is a unit point's image less the origin's.
void LearnAxisConversion(const FileDialogInfo &record, float *linear);
