// libFuzzer target: an encoded image another program puts on the system
// clipboard. The first byte picks the format the clipboard names (or none),
// the rest is the image. Decoding must either refuse the image or give a
// 24-bit bitmap of the size its header gave, which then becomes an engine
// bitmap of that size.

#include "engine/FGE_Bitmap.h"
#include "files/VCLBitmap.h"
#include "operations/PaintFormHelper.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The image memory a modest machine has left.
    AvailableMemoryHook = [] { return int64_t(64) << 20; };
    static const char* const formats[] = {"png", "bmp", "jpeg", "gif", ""};
    const QByteArray format = formats[data[0] % 5];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TCVVCLBitmap bitmap;
    const TCVClipboardImageResult result = DecodeClipboardImage(bytes, format, bitmap);
    if (result != TCVClipboardImageResult::Ok) {
        if (!bitmap.IsEmpty())
            std::abort();
        return 0;
    }
    if (bitmap.IsEmpty() || bitmap.Width() > kMaxDocumentSide || bitmap.Height() > kMaxDocumentSide)
        std::abort();
    TFGEBitmap engine;
    if (!bitmap.ToEngineBitmap(&engine) || engine.Width() != bitmap.Width() || engine.Height() != bitmap.Height())
        std::abort();
    return 0;
}
