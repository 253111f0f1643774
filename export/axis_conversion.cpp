#include "export/axis_conversion.h"

#include "hostapi/host_function_table.h"

void LearnAxisConversion(const FileDialogInfo &record, float *linear) {
    float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    FileDialogInfo axis_record = record;
    Host().MQ_ExportAxis(&axis_record, points, 4);
    // Any shift the conversion adds falls out with the origin's image.
    for (int column = 0; column < 3; ++column)
        for (int i = 0; i < 3; ++i) linear[3 * column + i] = points[3 * (column + 1) + i] - points[i];
}
