#include "export/sdf_writer.h"

#include <string_view>

namespace {

// The rows of an identity rotation that open every node transform.
constexpr std::string_view kMatrixHead =
    "\tMatrix3 \n\t{ \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t1.000000 0.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 1.000000 0.000000 \n\t\t} \n"
    "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 1.000000 \n\t\t} \n";

constexpr std::string_view kZeroTranslation = "\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} \n";

}  // namespace

// Every value of the head is fixed, so it is written as literal text; the
// export time is the same in every file on purpose.
void WriteSceneHeader(TextWriter &writer) {
    writer.Write(
        "\nSDFFile \n{ \n\tVersion\n\t{ \n\t\t1 \n\t} \n\tExportTime \n\t{ \n"
        "\t\t\"Thu Jan 11 10:42:35 2001\" \n\t} \n} \n");
    writer.Write("Camera \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write("\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 3000.000000 \n\t\t} \n\t} /* NodeTransform */ \n");
    writer.Write("\t\"Perspective\" /* Camera Type */ \n");
    writer.Write("\t10.000000 /* Height */ \n");
    writer.Write("\tColor \n\t{ \n\t\t0.000000 0.000000 0.000000 \n\t} /* Clear Color */ \n} \n");
    writer.Write("Light \n{ \n\t\"Default\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write("\t\tPoint3 \n\t\t{ \n\t\t\t5000.000000 5000.000000 5000.000000 \n\t\t} \n");
    writer.Write("\t} /* NodeTransform */ \n");
    writer.Write("\tLightData \n\t{ \n");
    writer.Write("\t\t\"DIRECTIONAL\" /* Light Type */ \n");
    writer.Write("\t\tColor \n\t\t{ \n\t\t\t1.000000 1.000000 1.000000 \n\t\t} /* Light Color */ \n");
    writer.Write("\t\tPoint3 \n\t\t{ \n\t\t\t0.000000 0.000000 0.000000 \n\t\t} /* Attenuation */ \n");
    writer.Write("\t\t0.000000 /* Spot Angle */ \n\t} \n} \n");
    writer.Write("Group \n{ \n\t\"<NULL>\" /* Name */ \n\t\"<NULL>\" /* Parent Name */ \n");
    writer.Write(kMatrixHead);
    writer.Write(kZeroTranslation);
    writer.Write("\t} /* NodeTransform */ \n}\n");
}

// Filled in by the scene-writer work; the driver already calls it.
void WriteModel(TextWriter &, MQDocument, MQObject, const FileDialogInfo &) {}
