// The ABR brush reader: whatever it hands out is a brush of at most
// 1000 x 1000 pixels with exactly width x height bytes; a damaged file ends
// with an exception of ours, never a crash, a hang or a read past the end.
// The PackBits decoder is run on the input as well, into an output of a size
// taken from the first byte.
#include "FuzzSupport.h"

#include "foundation/CVExceptions.h"
#include "presets/ABRImportLib.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0) {
        std::vector<uint8_t> output(size_t(data[0]) * 3, 0xEE);
        const int64_t written = UnpackBits(data + 1, int64_t(size - 1), output.data(), int64_t(output.size()));
        fuzz::Check(written >= 0 && written <= int64_t(output.size()), "PackBits stays inside its output");
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    int32_t brushes = 0;
    try {
        ReadAbrBrushes(bytes, [&](TAbrBrush& brush) {
            ++brushes;
            fuzz::Check(brush.Width >= 1 && brush.Width <= MaxAbrTipSide && brush.Height >= 1
                            && brush.Height <= MaxAbrTipSide,
                        "a brush handed out has a size of 1 to 1000 a side");
            fuzz::Check(int64_t(brush.Pixels.size()) == int64_t(brush.Width) * brush.Height,
                        "a brush handed out has width x height pixels");
        });
    } catch (const EFileError&) {
    }
    fuzz::Check(int64_t(brushes) * 10 <= int64_t(size), "every brush comes from bytes of the file");
    return 0;
}
