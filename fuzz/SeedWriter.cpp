// Writes the seeds of the fuzz targets into <folder>/<target>/: files made by
// the program's own writers (documents, libraries, presets, session and
// shortcut files), so the seeds follow the formats as they are written today.
// scripts/fuzz runs it before the targets.
//   fuzz_seed_writer <folder>

#include "FuzzSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileTypes.h"
#include "files/CVDDocument.h"
#include "files/CVDWriters.h"
#include "foundation/AppEnvironment.h"
#include "history/EventMouseEvent.h"
#include "paintcore/PaintCore_PointsList.h"
#include "presets/CapturedLib.h"
#include "presets/ColorSetLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GenericPresetLib.h"
#include "presets/GradientLib.h"
#include "presets/ImageSizePresetManager.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetJpegLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/VanishingGridPresetManager.h"
#include "shell/MenuShortcutManager.h"
#include "shell/SessionImportExportLib.h"
#include "shell/SessionManager.h"
#include "shell/TolvexClient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Set once in main, before any seeds are written. Seed puts each target's folder under it.
QString g_Folder;
// Counts the seeds that could not be made. A failure never stops the run; main turns a count above
// zero into exit code 1.
int g_Failures = 0;

// Replaces a seed of the same name left by an earlier run. Empty bytes count as a failure, so a
// writer or ReadAll that came back with nothing is reported here instead of at its own call.
void Seed(const char* target, const QString& name, const QByteArray& bytes)
{
    const QString folder = g_Folder + QLatin1Char('/') + QString::fromLatin1(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    // The emptiness test comes first, so a failed writer neither leaves an empty seed nor
    // truncates one that is already there. A short write counts as a failure too.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seed_writer: no seed %s/%s\n", target, qPrintable(name));
        ++g_Failures;
    }
}

// A file that cannot be opened gives an empty array, which Seed then reports when it is passed on
// as it is.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A scratch folder of the run, emptied for each use.
QString Scratch(const QString& name)
{
    // The path lies under fuzz::Folder(), so it goes away with the run. A second call with the
    // same name deletes what the first one left there; callers must have read their file by then.
    const QString path = fuzz::Folder() + QStringLiteral("/scratch/") + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Fills the whole bitmap with a pattern that rises by one every eight bytes and wraps at 256. Seed
// 1 starts with eight bytes of 31, then eight of 32. A different seed for each bitmap keeps their
// contents apart.
void Paint(TFGEBitmap* bitmap, uint8_t seed)
{
    // Rows are packed without padding, so the same stride sizes the buffer and tells the tile
    // manager where each row begins.
    const std::ptrdiff_t stride = std::ptrdiff_t(bitmap->Width()) * bitmap->BytesPerPixel();
    std::vector<uint8_t> pixels(size_t(stride) * size_t(bitmap->Height()));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(seed * 31 + i / 8);
    // The last column and row are passed, not the width and height, hence the two subtractions.
    TileManagerWriteRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, pixels.data(),
                         stride);
}

// Documents: a plain one, and one with every kind of block the writers make.
std::vector<std::pair<QString, std::unique_ptr<TCVDDocument>>> Documents()
{
    std::vector<std::pair<QString, std::unique_ptr<TCVDDocument>>> documents;
    auto plain = std::make_unique<TCVDDocument>(12, 8, 72);
    AddBackgroundLayer(plain->Context(), QStringLiteral("Hintergrund"), 0xFFFFFF);
    Paint(GetLayer(plain->Context(), 0)->Bitmap(), 1);
    documents.emplace_back(QStringLiteral("plain"), std::move(plain));

    auto rich = std::make_unique<TCVDDocument>(24, 16, 150);
    // The context belongs to the document. It stays usable until the end because moving the
    // unique_ptr moves only the pointer, not the document.
    TCVDocumentContext* c = rich->Context();
    rich->SetPaperColor({10, 20, 30});
    AddBackgroundLayer(c, QStringLiteral("Hintergrund"), 0xAABBCC);
    Paint(GetLayer(c, 0)->Bitmap(), 2);
    AddBitmapLayer(c, QStringLiteral("Farbe"), 10, 6, pfRGBA, 0, -1, 128, 0, bmScreen, false);
    // The layer is fetched through the active layer, so this must directly follow the call that
    // adds it. The pointers are kept because later additions change which layer is active.
    TCVLayer* colour = GetActiveLayer(c);
    // The rectangle matches the bitmap: 13 - 3 = 10 wide and 8 - 2 = 6 high.
    colour->SetLocation({3.0f, 2.0f, 13.0f, 8.0f});
    // Four bytes packed into one value, 0x03020101, none of them zero.
    colour->SetColorLabel(1 | (1u << 8) | (2u << 16) | (3u << 24));
    Paint(colour->Bitmap(), 3);
    // Allocated before the next line paints the relief bitmap, which Paint uses without a null
    // check.
    colour->AllocateImpasto();
    Paint(colour->ReliefBitmap(), 4);
    AddBitmapLayer(c, QStringLiteral("Grau"), 3, 2, pfGray, 0, -1, 255, 0, bmMultiply, false);
    TCVLayer* grey = GetActiveLayer(c);
    Paint(grey->Bitmap(), 5);
    AddTextLayer(c, QStringLiteral("Text"), -1, 200, 0, bmDifference, false);
    auto* text = static_cast<TCVTextLayer*>(GetActiveLayer(c));
    text->SetFontName(QStringLiteral("Sans"));
    text->SetFontSize(12);
    text->SetLines({QStringLiteral("Hallo"), QStringLiteral("Welt")});
    // Paint takes its dimensions from the bitmap, so the size is set first. The location below
    // spans the same 6 by 4 pixels.
    text->Bitmap()->SetSize(6, 4, pfRGBA);
    Paint(text->Bitmap(), 6);
    text->SetLocation({1.0f, 1.0f, 7.0f, 5.0f});
    AddGroupLayer(c, QStringLiteral("Gruppe"), -1, 0, false);
    auto* group = static_cast<TCVGroupLayer*>(GetActiveLayer(c));
    // The text and grey layers are put into the group through the pointers saved above; by now the
    // group itself is the active layer.
    group->AddLayer(text);
    group->AddLayer(grey);
    rich->AddGuide(5, kGuideVertical);
    rich->AddGuide(9, kGuideHorizontal);
    TCVSelectionHolder* holder = rich->SelectionHolder();
    holder->AddEmpty(QStringLiteral("Auswahl"), {1, 2, 6, 5});
    // The mask of the selection just added is painted, so that its bytes vary. Index 0 is valid
    // because this is the first entry put into the holder here.
    Paint(holder->GetItem(0)->Mask.get(), 7);
    holder->SetActiveIndex(0);
    *rich->PrintSettings() = {1, 5, 6, 80, uint16_t(0x1FF), 40, 50, 60};
    TCVMouseEvent mouse;
    mouse.Capture(4, 12, -7, 0.5f, 2, 5, 0);
    rich->EventHolder()->AddRecord(mouse.MakeRecord());
    rich->Impasto()->SetLight(0, 0.25f);
    documents.emplace_back(QStringLiteral("rich"), std::move(rich));
    return documents;
}

// Runs a writer into memory instead of its own file name, which is why callers construct writers
// with an empty path. A failed write gives an empty array; cutting the header off that leaves it
// empty, so Seed still reports it.
QByteArray Written(TCVDGenericFileWriter& writer)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    return writer.ExecuteOn(&buffer) ? buffer.data() : QByteArray();
}

// A file in the older version-4 layout (no writer makes these any more): a
// background with coded rows, a second layer with raw rows, a layer name.
QByteArray LegacyFile()
{
    QByteArray file("CVD\x04", 4);
    // Stores the low byte first whatever the machine, matching how the header is built for the
    // block readers.
    const auto i32 = [](QByteArray& to, int32_t v) {
        char b[4];
        qToLittleEndian<int32_t>(v, b);
        to.append(b, 4);
    };
    // With the four bytes above these five values make the 24-byte header: two dimensions, the
    // resolution, and two zeros. The last one is the compatibility mark; zero keeps the older body
    // instead of a version-5 body.
    for (int32_t v : {4, 3, 72, 0, 0})
        i32(file, v);
    // A block is its id, the payload length and the payload. The length leaves out the eight bytes
    // in front of the payload.
    const auto block = [&](int32_t id, const QByteArray& payload) {
        i32(file, id);
        i32(file, int32_t(payload.size()));
        file.append(payload);
    };
    QByteArray info;
    i32(info, 2);
    i32(info, 1);
    info.append("\x02\x01\x02\x03", 4);
    block(0, info);
    // Builds a fixed record of 61 bytes: a zero, the name length, 50 bytes of name and padding,
    // and nine closing bytes. "Grund" takes 5 bytes and 45 zeros. The name must not exceed 50
    // bytes.
    const auto layer = [](const QByteArray& name) {
        QByteArray bytes(1, '\0');
        bytes.append(char(name.size()));
        bytes.append(name);
        bytes.append(50 - name.size(), '\0');
        // The explicit length is needed because the literal begins with a zero byte, where a plain
        // append would stop.
        bytes.append("\x00\x00\xFF\xFF\x00\x00\x00\x00\x00", 9);
        return bytes;
    };
    block(2, layer("Grund"));
    QByteArray coded;
    for (int32_t v : {0, 0, 3, 4})
        i32(coded, v);
    // Each of the three rows carries its own byte length, 8, before its data. The payload comes to
    // 16 + 3 * 12 = 52 bytes.
    for (int y = 0; y < 3; ++y) {
        i32(coded, 8);
        coded.append("\x83\x10\x83\x20\x83\x30\x83\x40", 8);
    }
    block(4, coded);
    block(2, layer("Ebene"));
    QByteArray raw;
    for (int32_t v : {1, 1, 2, 2})
        i32(raw, v);
    // Raw rows have no length in front: 2 * 2 pixels of four bytes give 16 bytes straight after
    // the rectangle.
    raw.append(QByteArray(2 * 2 * 4, '\x55'));
    block(4, raw);
    QByteArray name;
    // Two bytes per character, low byte first, padded with zeros to 50 characters, so 100 bytes.
    // The last letter, U+00C4, becomes C4 00.
    for (QChar ch : QStringLiteral("Ebene \u00c4").leftJustified(50, QChar(0)))
        name.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    block(11, name);
    return file;
}

void DocumentSeeds()
{
    // The vector returned by Documents lives for the whole loop, so the plain pointers handed to
    // the writers stay valid.
    for (const auto& [name, document] : Documents()) {
        TCVDv5FileWriter v5(QString(), document.get());
        const QByteArray five = Written(v5);
        TCVDv4CompatibilityWriter compatibility(QString(), document.get());
        const QByteArray four = Written(compatibility);
        Seed("files_cvd_document_fuzz", name + QStringLiteral("-v5.cvd"), five);
        Seed("files_cvd_document_fuzz", name + QStringLiteral("-v4.cvd"), four);
        // The header-fixing targets take what follows the 24-byte header.
        Seed("files_cvd_v5_reader_fuzz", name + QStringLiteral(".blocks"), five.mid(kCVDHeaderSize));
        Seed("files_cvd_v4_compatibility_reader_fuzz", name + QStringLiteral(".blocks"), four.mid(kCVDHeaderSize));
    }
    const QByteArray legacy = LegacyFile();
    Seed("files_cvd_document_fuzz", QStringLiteral("legacy-v4.cvd"), legacy);
    Seed("files_cvd_v4_reader_fuzz", QStringLiteral("legacy.blocks"), legacy.mid(kCVDHeaderSize));
}

void StrokePointSeeds()
{
    // Coordinates carry 16 fractional bits, so 10 << 16 is ten units. The negative one is negated
    // after the shift, which avoids shifting a negative number. 24999 << 16 is 1638334464 and
    // still fits an int32_t; a Y of 1 is the smallest step above zero.
    const struct {
        uint8_t Kind, Flag;
        int32_t X, Y, Pressure, Time;
    } points[] = {{pkDown, pfFirstMove, 10 << 16, 20 << 16, 1 << 15, 0},
                  {pkMove, pfOrdinary, -(3 << 16), 7 << 16, 1 << 16, 12},
                  {pkMove, pfTimerMove, 24999 << 16, 1, 0, 1000},
                  {pkUp, pfOrdinary, 5 << 16, 5 << 16, 0, 3}};
    int n = 0;
    for (const auto& p : points) {
        TCVPaintCorePoint point;
        point.Kind = p.Kind;
        point.Flag = p.Flag;
        point.X = p.X;
        point.Y = p.Y;
        point.Pressure = p.Pressure;
        point.Time = p.Time;
        uint8_t bytes[kPaintCorePointSize];
        // The point is serialised field by field through the program's writer, and the seed is
        // exactly kPaintCorePointSize bytes long.
        WritePaintCorePoint(point, bytes);
        Seed("paintcore_stroke_point_fuzz", QStringLiteral("point%1").arg(++n),
             QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes));
    }
}

void PluginSeeds()
{
    // The loader's header check: this program is a shared object of this
    // machine, as a plug-in is.
    QFile self(QStringLiteral("/proc/self/exe"));
    // When the link cannot be opened this seed is skipped without counting as a failure.
    if (self.open(QIODevice::ReadOnly))
        Seed("plugins_library_header_fuzz", QStringLiteral("elf-header"), self.read(4096));
    // The host blocks: one step of every operation, then a few in a row, each
    // with small arguments around the test document.
    for (int op = 0; op < 25; ++op) {
        QByteArray steps;
        // Four steps of 11 bytes, an operation and ten argument bytes, make a 44-byte seed.
        // Stepping by 7 modulo 25 keeps the four operations different: seed 0 runs 0, 7, 14, 21
        // and seed 24 runs 24, 6, 13, 20.
        for (int k = 0; k < 4; ++k) {
            steps.append(char((op + k * 7) % 25));
            steps.append(QByteArray("\x02\x00\x00\x00\x01\x05\x00\x10\x00\x03", 10));
        }
        Seed("plugins_blocks_fuzz", QStringLiteral("op%1").arg(op, 2, 10, QLatin1Char('0')), steps);
    }
}

void LibrarySeeds()
{
    // Both folders are redirected into the scratch area before the first library object is made,
    // and they stay so for the later seed functions. The profile folder ends in a slash, the
    // program folder does not.
    AppEnvironment.ProgramFolder = Scratch(QStringLiteral("program"));
    AppEnvironment.ProfileBaseFolder = Scratch(QStringLiteral("profile")) + QLatin1Char('/');
    // The first byte of these seeds is the kind, and the file follows it. The same number must be
    // used here as in the target.
    const auto kindSeed = [](uint8_t kind, const QString& name, const QString& file) {
        Seed("presets_kinds_fuzz", name, QByteArray(1, char(kind)) + ReadAll(file));
    };

    // Papers, and a preview cache of them.
    const QString papers = Scratch(QStringLiteral("papers")) + QStringLiteral("/Papers.pap");
    // 192 bytes, enough for the largest item below. Smaller ones reuse the beginning: a 4 by 3
    // paper needs 12 bytes, a 3 by 3 tip 9.
    std::vector<uint8_t> grain(16 * 12);
    for (size_t i = 0; i < grain.size(); ++i)
        grain[i] = uint8_t(i * 37);
    // Handed to each append call; its value is never used in this function itself.
    int32_t offset = 0;
    AppendPaperToFile(papers, QStringLiteral("Leinwand"), 16, 12, grain.data(), offset);
    AppendPaperToFile(papers, QStringLiteral("!Rau!"), 4, 3, grain.data(), offset);
    Seed("presets_library_fuzz", QStringLiteral("papers.pap"), ReadAll(papers));
    {
        TCVPresetImgCache cache;
        const QString cacheFile = Scratch(QStringLiteral("cache")) + QStringLiteral("/cache.dat");
        cache.Open(cacheFile);
        cache.BeginEntry(1234, 1);
        QImage preview(16, 16, QImage::Format_RGB32);
        preview.fill(0x336699);
        cache.AddBitmap(preview);
        cache.AddBitmap(preview);
        cache.Save(cacheFile);
        Seed("presets_library_fuzz", QStringLiteral("preview.cache"), ReadAll(cacheFile));
    }
    // The user's list of factory papers taken out of the library.
    {
        TCVPaperLibrary library;
        const QString factory = library.FactoryFolder();
        QDir().mkpath(factory + QStringLiteral("/Grains"));
        for (const QString& file : {library.DefaultFilePath(), factory + QStringLiteral("/Grains/Fein.pap")}) {
            AppendPaperToFile(file, QStringLiteral("Leinwand"), 16, 12, grain.data(), offset);
            AppendPaperToFile(file, QStringLiteral("!Rau!"), 4, 3, grain.data(), offset);
        }
        // The library object was made before these files existed, so it has to read them again.
        // Two files of two papers give four items, which makes index 3 the last one; deleting it
        // leaves index 0 in place for the rename.
        library.Reload();
        library.DeleteItem(3);
        library.RenameItem(0, QStringLiteral("50 % Leinwand"));
        Seed("presets_removedfactoryitems_fuzz", QStringLiteral("removed.txt"), ReadAll(library.RemovedFactoryListFile()));
    }

    // Gradients.
    {
        TCVGradientLibrary library;
        TCVGradientRecord record {};
        TCVGradientLibrary::InitSegments(record, gkSegments);
        TCVGradientLibrary::AddSegment(record, {1, 0, 0, 1}, 0.0f, 0.4f, 0.6f, {0, 0, 1, 1}, 0);
        TCVGradientLibrary::SplitSegment(record, {0, 1, 0, 0.5f}, 0.6f, 1);
        // There is no separate save: the file is read right after AddItem, which is relied on to
        // have written it. The segments are released only once the item has been made and added.
        library.AddItem(TCVGradientLibrary::CreateItem(QStringLiteral("Regenbogen"), &record));
        TCVGradientLibrary::ReleaseSegments(record);
        kindSeed(0, QStringLiteral("gradients"), library.UserFilePath());
    }
    // Captured tips.
    {
        TCVCapturedLibrary library;
        library.AddItem(TCVCapturedLibrary::CreateItem(QStringLiteral("Kreide"), 16, 12), grain.data());
        library.AddItem(TCVCapturedLibrary::CreateItem(QStringLiteral("Punkt"), 3, 3), grain.data());
        kindSeed(1, QStringLiteral("tips"), library.UserFilePath());
    }
    // Custom shapes (imported only; written in the library layout).
    {
        const QString file = Scratch(QStringLiteral("shapes")) + QStringLiteral("/Shapes.cvh");
        for (const auto& [name, points] : std::vector<std::pair<QString, std::vector<float>>> {
                 {QStringLiteral("Dreieck"), {0.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f}},
                 {QStringLiteral("Leer"), {}}}) {
            QByteArray bytes = MakePresetNameField(name);
            char value[4];
            // The count is in points, two floats each: six floats give 3. The empty shape stores 0
            // and ends after the count.
            qToLittleEndian<int32_t>(int32_t(points.size() / 2), value);
            bytes.append(value, 4);
            for (float v : points) {
                qToLittleEndian<float>(v, value);
                bytes.append(value, 4);
            }
            // The name field plus the four-byte count is the fixed part of the item; the
            // coordinates follow it.
            AppendPresetItemToFile(TCVCustomShapeLibrary::CustomShapeKind, file, bytes, PresetNameFieldSize + 4,
                                   offset);
        }
        kindSeed(2, QStringLiteral("shapes"), file);
    }
    // Image stamps: one sheet of four frames.
    {
        TCVImageStampLibrary library;
        auto item = std::make_unique<TCVImageStampItem>();
        item->Name = QStringLiteral("Blatt");
        item->SheetWidth = 16;
        item->SheetHeight = 16;
        item->FrameWidth = 8;
        item->FrameHeight = 8;
        // A 16 by 16 sheet holds 2 * 2 frames of 8 by 8. The pixel buffer has four bytes per
        // pixel, 1024 in all.
        item->FrameCount = 4;
        std::vector<uint8_t> pixels(16 * 16 * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 13);
        library.AddItem(std::move(item), pixels.data());
        kindSeed(3, QStringLiteral("stamps"), library.UserFilePath());
    }
    // A JPEG picture as the captured-tip import reads it.
    {
        TCVJpegPicture picture;
        picture.Width = 12;
        picture.Height = 8;
        picture.Channels = 3;
        picture.Pixels.resize(12 * 8 * 3);
        for (size_t i = 0; i < picture.Pixels.size(); ++i)
            picture.Pixels[i] = uint8_t(i * 5);
        Seed("presets_kinds_fuzz", QStringLiteral("picture.jpg"), QByteArray(1, char(4)) + EncodeJpeg(picture, 90));
        picture.Channels = 1;
        // Width and height stay as they were; with one channel the buffer must shrink from 288 to
        // 96 bytes to match.
        picture.Pixels.resize(12 * 8);
        Seed("presets_kinds_fuzz", QStringLiteral("grey.jpg"), QByteArray(1, char(12)) + EncodeJpeg(picture, 75));
    }
    // Colour sets.
    Seed("presets_colorset_fuzz", QStringLiteral("set.aco"),
         MakeColorSwatches({{255, 0, 0}, {0, 128, 255}, {10, 20, 30}}));
}

void PresetFileSeeds()
{
    {
        const QString file = Scratch(QStringLiteral("sizes")) + QStringLiteral("/New Document Presets.xml");
        TCVImageSizePresetManager manager(QString(), file);
        // The scratch folder has just been emptied, so there is no file to load yet. Errors are
        // silenced here, but a failed save still shows up as an empty file in Seed.
        manager.OnError = [](int32_t, const QString&) {};
        manager.LoadPresets();
        manager.AddPreset(QStringLiteral("Postkarte"), 1748, 1240, 300, 1, 0, TRGBTriple {255, 255, 255});
        manager.AddPreset(QStringLiteral("Bildschirm"), 1920, 1080, 72, 0, 1, TRGBTriple {30, 20, 10});
        manager.SavePresets();
        Seed("presets_imagesize_fuzz", QStringLiteral("presets.xml"), ReadAll(file));
    }
    {
        const QString file = Scratch(QStringLiteral("grids")) + QLatin1Char('/') + PerspectiveGridPresetsFileName;
        TCVPerspectiveGridPresetManager manager(QString(), file);
        manager.OnError = [](int32_t, const QString&) {};
        manager.LoadPresets();
        manager.AddPreset(QStringLiteral("Zwei Punkte"));
        manager.SavePresets();
        Seed("presets_vanishinggrid_fuzz", QStringLiteral("grids.xml"), ReadAll(file));
    }
}

void ShellSeeds()
{
    {
        static TCVSessionManager session;
        // SaveSessionFile takes only a path, so the session reaches it through this global
        // pointer. It is cleared again once the file has been read.
        SessionManager = &session;
        auto* settings = session.GetNewDocumentSettings();
        settings->Width = 800;
        settings->Height = 600;
        settings->Resolution = 150;
        settings->Unit = 1;
        const QString file = Scratch(QStringLiteral("session")) + QStringLiteral("/Current Session.xml");
        SaveSessionFile(file);
        Seed("shell_session_fuzz", QStringLiteral("session.xml"), ReadAll(file));
        SessionManager = nullptr;
    }
    Seed("shell_shortcuts_fuzz", QStringLiteral("shortcuts"),
         ShortcutDataOf({{skMenuCommand, 101, 'S', 2}, {skTool, 3, 'B', 0}, {skCustomCommand, 7, 0x70, 5}}));
    // Gives update-10, update-00 and update-11. The scratch folder is emptied on each pass, so no
    // file carries over from the one before.
    for (const auto& [available, installed] : {std::pair {true, false}, std::pair {false, false}, std::pair {true, true}}) {
        const QString file = Scratch(QStringLiteral("update")) + QLatin1Char('/') + UpdateInfoFileName;
        WriteUpdateInfo(file, available, installed);
        Seed("shell_update_info_fuzz", QStringLiteral("update-%1%2.xml").arg(available).arg(installed), ReadAll(file));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer <folder>\n");
        return 2;
    }
    // Called first so that the home and XDG variables already point into the private folder when
    // Qt and the program's own code start looking up paths.
    fuzz::Folder();
    QCoreApplication application(argc, argv);
    g_Folder = QString::fromLocal8Bit(argv[1]);
    DocumentSeeds();
    StrokePointSeeds();
    PluginSeeds();
    LibrarySeeds();
    PresetFileSeeds();
    ShellSeeds();
    // 1 means at least one seed is missing, though the others were written; 2 is kept for a wrong
    // command line.
    return g_Failures == 0 ? 0 : 1;
}
