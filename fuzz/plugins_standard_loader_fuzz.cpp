// libFuzzer target: the image loaders of the standard plug-in library (PNG,
// JPEG, BMP, TIFF), run through PLGMain against a host of this harness. The
// first byte picks the loader, the rest is the file. A loader must refuse a
// file or make one document of an accepted size (1 to 24999 a side) and hand
// every row of it over once, each row inside the document and whole.
//
// With CORVENNA_FUZZ_WRITE_SEEDS=<folder> the harness instead writes seeds
// into that folder with the library's own savers: a small opaque picture and
// one with partial alpha in each format (the loader byte first).

#include "FuzzSupport.h"

#include "files/plugins/PluginInterface.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int32_t PLGMain(const char* id, int32_t command, const CVPluginHostRecord* host);

namespace {

constexpr int32_t MaxSide = 24999;
// The documents the harness host accepts (a real host asks its memory check).
constexpr int64_t MaxPixels = int64_t(1) << 24;

const char* const Loaders[] = {"CORVENNA_PNG_LOADER", "CORVENNA_JPEG_LOADER", "CORVENNA_BMP_LOADER",
                               "CORVENNA_TIFF_LOADER"};
const char* const Savers[] = {"CORVENNA_PNG_SAVER", "CORVENNA_JPEG_SAVER", "CORVENNA_BMP_SAVER",
                              "CORVENNA_TIFF_SAVER"};
const char* const Extensions[] = {"png", "jpg", "bmp", "tif"};
constexpr int FormatCount = 4;

template<int N>
struct TTable
{
    CVPluginBlockHeader Header;
    CVPluginRoutine Slots[N];
};

template<int N>
struct THandle
{
    void* Object;
    CVPluginRoutine Slots[N];
};

template<class F>
CVPluginRoutine Routine(F f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// The one document of a run.
struct TDocument
{
    bool Made = false;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bpp = 0;
    std::vector<uint8_t> RowsSeen;
    std::vector<uint8_t> Row;
    // The saver's picture, opaque or with partial alpha.
    bool Source = false;
    bool Opaque = false;
} Document;

QString FileName;
std::u16string FileName16;

THandle<CV_DOCUMENT_HANDLE_OPERATIONS> DocumentHandle {};
THandle<1> LayerHandle {};
THandle<CV_DATA_HANDLE_OPERATIONS> DataHandle {};

const CVChar16* GetFileName()
{
    return reinterpret_cast<const CVChar16*>(FileName16.c_str());
}

int32_t ReportError(const CVChar16*)
{
    return 0;
}

void* CreateNew(const CVChar16*, int32_t width, int32_t height, int32_t type)
{
    fuzz::Check(!Document.Made, "one document a run");
    fuzz::Check(width >= 1 && height >= 1 && width <= MaxSide && height <= MaxSide, "document size inside limits");
    fuzz::Check(type == 0 || type == 2, "a background or a transparent document");
    if (int64_t(width) * height > MaxPixels)
        return nullptr;
    Document.Made = true;
    Document.Width = width;
    Document.Height = height;
    Document.Bpp = type == 2 ? 4 : 3;
    Document.RowsSeen.assign(size_t(height), 0);
    Document.Row.assign(size_t(width) * size_t(Document.Bpp), 0);
    return &DocumentHandle;
}

void* GetActive()
{
    return Document.Source ? &DocumentHandle : nullptr;
}

int32_t SetDpi(const void* handle, int32_t)
{
    fuzz::Check(handle == &DocumentHandle, "the document's own handle");
    return 0;
}

int32_t GetDpi(const void*)
{
    return 72;
}

void* GetLayer(const void* document, int32_t index)
{
    fuzz::Check(document == &DocumentHandle && index == 0, "the document's first layer");
    return &LayerHandle;
}

void* GetLayerData(const void* layer, int32_t which)
{
    fuzz::Check(layer == &LayerHandle && which == 0, "the layer's colour pixels");
    return &DataHandle;
}

void* GetImageData(const void* document, int32_t flags)
{
    fuzz::Check(document == &DocumentHandle, "the active document");
    Document.Bpp = (flags & 2) ? 4 : 3;
    return &DataHandle;
}

void GetSize(CVPluginSize* result, const void*)
{
    result->Width = Document.Width;
    result->Height = Document.Height;
}

int32_t GetColorFormat(const void*)
{
    return Document.Bpp == 4 ? 2 : 1;
}

int32_t GetBpp(const void*)
{
    return Document.Bpp;
}

int32_t SetRow(const void* handle, int32_t y, void* buffer)
{
    fuzz::Check(handle == &DataHandle && Document.Made, "rows go to the document made");
    fuzz::Check(y >= 0 && y < Document.Height, "a row inside the document");
    fuzz::Check(Document.RowsSeen[size_t(y)] == 0, "each row once");
    Document.RowsSeen[size_t(y)] = 1;
    // The whole row is read: a short buffer shows up under the sanitizer.
    std::memcpy(Document.Row.data(), buffer, Document.Row.size());
    return 0;
}

// The saver's picture: a ramp with partial alpha.
int32_t GetRow(const void*, int32_t y, void* buffer)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int32_t x = 0; x < Document.Width; ++x) {
        uint8_t* pixel = bytes + size_t(x) * size_t(Document.Bpp);
        pixel[0] = uint8_t(x * 37);
        pixel[1] = uint8_t(y * 53);
        pixel[2] = uint8_t(x * y + 11);
        if (Document.Bpp == 4)
            pixel[3] = Document.Opaque ? 255 : uint8_t(x == 0 ? 255 : x * 29 + y);
    }
    return 0;
}

TTable<2> DialogBlock {{CV_PLUGIN_BLOCK_VERSION, 2}, {nullptr, Routine(&ReportError)}};
TTable<1> FileBlock {{CV_PLUGIN_BLOCK_VERSION, 1}, {Routine(&GetFileName)}};
TTable<3> DocumentBlock {{CV_PLUGIN_BLOCK_VERSION, 3}, {nullptr, Routine(&GetActive), Routine(&CreateNew)}};
TTable<1> LayerBlock {{CV_PLUGIN_BLOCK_VERSION, 1}, {Routine(&GetLayer)}};
TTable<3> DataBlock {{CV_PLUGIN_BLOCK_VERSION, 3}, {Routine(&GetLayerData), nullptr, Routine(&GetImageData)}};

void* HostGetBlock(int32_t id)
{
    switch (id) {
    case CV_BLOCK_DIALOGS: return &DialogBlock;
    case CV_BLOCK_FILE: return &FileBlock;
    case CV_BLOCK_DOCUMENT: return &DocumentBlock;
    case CV_BLOCK_LAYER: return &LayerBlock;
    case CV_BLOCK_DATA_ACCESS: return &DataBlock;
    default: return nullptr;
    }
}

int32_t HostAddBlock(int32_t, void*)
{
    return -1;
}

CVPluginHostRecord Host()
{
    static bool filled = [] {
        DocumentHandle.Slots[CV_DOCUMENT_HANDLE_GET_DPI - 1] = Routine(&GetDpi);
        DocumentHandle.Slots[CV_DOCUMENT_HANDLE_SET_DPI - 1] = Routine(&SetDpi);
        DataHandle.Slots[CV_DATA_HANDLE_GET_SIZE - 1] = Routine(&GetSize);
        DataHandle.Slots[CV_DATA_HANDLE_GET_COLOR_FORMAT - 1] = Routine(&GetColorFormat);
        DataHandle.Slots[CV_DATA_HANDLE_GET_BPP - 1] = Routine(&GetBpp);
        DataHandle.Slots[CV_DATA_HANDLE_GET_ROW - 1] = Routine(&GetRow);
        DataHandle.Slots[CV_DATA_HANDLE_SET_ROW - 1] = Routine(&SetRow);
        return true;
    }();
    (void)filled;
    CVPluginHostRecord host {};
    host.Version = CV_PLUGIN_HOST_VERSION;
    host.HostGetBlock = &HostGetBlock;
    host.HostAddBlock = &HostAddBlock;
    host.DialogBlock = &DialogBlock.Header;
    return host;
}

void SetFileName(const QString& name)
{
    FileName = name;
    FileName16 = name.toStdU16String();
}

// Each saver writes the ramp; the seed is the loader byte and the file.
void WriteSeeds(const QString& folder)
{
    const CVPluginHostRecord host = Host();
    for (int format = 0; format < FormatCount; ++format) {
        for (int alpha = 0; alpha < 2; ++alpha) {
            Document = TDocument {};
            Document.Source = true;
            Document.Opaque = alpha == 0;
            Document.Width = 9 + alpha;
            Document.Height = 7;
            const QString image = folder + QStringLiteral("/picture.") + QString::fromLatin1(Extensions[format]);
            SetFileName(image);
            // PNG and TIFF ask for the alpha channel themselves.
            if (PLGMain(Savers[format], CV_COMMAND_RUN, &host) != 0)
                std::abort();
            QFile file(image);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            QByteArray seed(1, char(format));
            seed += file.readAll();
            file.close();
            QFile::remove(image);
            QFile out(folder + QStringLiteral("/%1-%2").arg(QString::fromLatin1(Extensions[format])).arg(alpha));
            if (!out.open(QIODevice::WriteOnly) || out.write(seed) != seed.size())
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    const QByteArray seeds = qgetenv("CORVENNA_FUZZ_WRITE_SEEDS");
    if (!seeds.isEmpty()) {
        WriteSeeds(QFile::decodeName(seeds));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int format = data[0] % FormatCount;
    SetFileName(fuzz::WriteFile(QStringLiteral("input.") + QString::fromLatin1(Extensions[format]), data + 1,
                                size - 1));
    Document = TDocument {};
    const CVPluginHostRecord host = Host();
    const int32_t result = PLGMain(Loaders[format], CV_COMMAND_RUN, &host);
    if (result == 0) {
        fuzz::Check(Document.Made, "a loaded file makes a document");
        for (uint8_t seen : Document.RowsSeen)
            fuzz::Check(seen == 1, "every row handed over");
    }
    return 0;
}
