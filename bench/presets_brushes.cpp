// Starting the brush library with 300 variants in 12 categories: every
// variant file parsed (no cache) against every variant taken from the brush
// settings cache.

#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/PresetJpegLib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Writes a tree of small variant files into a temporary folder and times how long a new library
// takes to load it. MakeTree points the global environment at that folder, so it has to run before
// a library is made. An untimed library then loads the tree and saves the settings cache, and the
// run without a cache deletes that file before the timing starts.
constexpr int32_t Categories = 12;
constexpr int32_t VariantsPerCategory = 25;

// The factory tree below the folder, each category with its icon.
void MakeTree(const QTemporaryDir& dir)
{
    AppEnvironment.ProgramFolder = dir.path() + "/program";
    AppEnvironment.ProfileBaseFolder = dir.path() + "/profile/";
    const QString root = TCVBrushLibrary::FactoryBrushFolder();
    TCVJpegPicture icon;
    icon.Width = icon.Height = 24;
    icon.Channels = 3;
    // 24 x 24 pixels of three channels make 1728 bytes of one even grey. The picture is encoded
    // once and written for every category.
    icon.Pixels.assign(24 * 24 * 3, 200);
    const QByteArray jpeg = EncodeJpeg(icon, 90);
    const TCVBrushKeys keys = TCVBrushKeys::Complete();
    for (int32_t c = 0; c < Categories; ++c) {
        const QString category = QStringLiteral("Category %1").arg(c);
        QFile file(JoinPath(root, category + ".jpg"));
        // Needed before the open, which fails when the folder does not exist; constructing the
        // QFile above touches nothing on disk.
        QDir().mkpath(root);
        file.open(QIODevice::WriteOnly);
        file.write(jpeg);
        for (int32_t v = 0; v < VariantsPerCategory; ++v) {
            TCVBrushSettings settings;
            InitBrushSettings(settings);
            // Sizes run from 1 to 169 in steps of 7, and the method cycles through 0 to 6 by
            // category, so the files differ in content.
            settings.Size = static_cast<uint16_t>(1 + v * 7);
            settings.Method = c % 7;
            const QString name = QStringLiteral("Variant %1").arg(v);
            WriteBrushVariantXml(JoinPath(JoinPath(root, category), name + ".xml"), name, settings, &keys);
        }
    }
}

void BM_BrushLibraryStartup(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    QTemporaryDir dir;
    MakeTree(dir);
    {
        TCVBrushLibrary library;
        library.Reload(true);
        library.SaveSettingsCache();
    }
    if (!cached)
        QFile::remove(TCVBrushLibrary::SettingsCacheFile());
    int32_t parsed = 0;
    for (auto _ : state) {
        TCVBrushLibrary library;
        library.Reload(true);
        // Keeps the last pass's count, which tells in the report whether the variants came from
        // their files or from the cache.
        parsed = library.VariantFilesParsed();
        benchmark::DoNotOptimize(library.CurrentBrush());
    }
    state.counters["files parsed"] = parsed;
    state.SetItemsProcessed(state.iterations() * Categories * VariantsPerCategory);
}
BENCHMARK(BM_BrushLibraryStartup)->Arg(0)->Arg(1)->ArgName("cache")->Unit(benchmark::kMillisecond);

} // namespace
