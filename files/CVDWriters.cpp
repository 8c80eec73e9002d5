/*
 * Saves the active document as a stream of blocks, either in version 5 or as a version-5 body
 * behind a version-4 header with a flattened image added for old readers. Execute opens the save
 * file, ExecuteOn wraps the device in a TCVDOutput, and Save then runs a fixed sequence: header,
 * creator, preview, document blocks, pixel blocks. The sequence matters, because the document
 * blocks count the progress units that the pixel blocks turn into steps, and layer headers need
 * the layer table filled beforehand. The compatibility writer reuses this sequence and appends its
 * version-4 blocks in the overridden steps. Errors travel as exceptions up to ExecuteOn, which
 * turns them into a failed result.
 */
#include "files/CVDWriters.h"

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileWorkers.h"
#include "files/CVDCodec.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "operations/ImageRenderLib.h"
#include "platform/CVSaveFile.h"
#include "platform/Win1252Codec.h"

#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Each hook is tested before it is called, so any of them may stay unset. Without CurrentFileName
// the save has no target and ends with -1.
TCVDSaveHooks CVDSaveHooks;

namespace {

// A layer's kind code in the layer header.
uint8_t LayerKindCode(const TFGECustomLayer* item)
{
    // Codes: 0 is an RGB bitmap, 1 a bitmap of another format, 2 text, 3 a group, and 255 anything
    // that cannot be described. WritePixelBlocks relies on 0 to 2 being exactly the kinds whose
    // pixels it writes.
    const auto* layer = dynamic_cast<const TCVLayer*>(item);
    if (!layer)
        return 255;
    switch (layer->Kind()) {
    case kLayerKindGroup: return 3;
    // The class is checked as well as the kind, because WriteLayerBlocks casts to TCVTextLayer
    // without a test once it sees code 2.
    case kLayerKindText: return dynamic_cast<const TCVTextLayer*>(layer) ? 2 : 255;
    case kLayerKindBitmap: return layer->Bitmap()->Format() == pfRGB ? 0 : 1;
    default: return 255;
    }
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(float value) { return static_cast<int32_t>(std::nearbyint(value)); }

void ProgressStep()
{
    if (CVDProgress.Step)
        CVDProgress.Step();
}

// Deflates everything written into it straight into the output stream.
class TZlibWriter {
public:
    explicit TZlibWriter(TCVDOutput& out) : FOut(out)
    {
        // Level 1 is zlib's fastest setting. If this throws, the destructor does not run, so
        // deflateEnd is not called on a stream that was never set up.
        if (deflateInit(&FZ, 1) != Z_OK)
            throw EFileError(std::string("cannot start compression"), 10001);
    }
    ~TZlibWriter() { deflateEnd(&FZ); }
    void Write(const void* data, int64_t count)
    {
        // zlib counts its input in a uInt while count has 64 bits, so long data goes in as pieces
        // of at most 1 GiB. Pump returns only when a piece is used up, which is why the pointer
        // can move on by the whole chunk.
        const auto* p = static_cast<const uint8_t*>(data);
        while (count > 0) {
            const uInt chunk = static_cast<uInt>(std::min<int64_t>(count, 1 << 30));
            FZ.next_in = const_cast<Bytef*>(p);
            FZ.avail_in = chunk;
            Pump(Z_NO_FLUSH);
            p += chunk;
            count -= chunk;
        }
    }
    void Finish()
    {
        // Call it once, after the last Write. deflate holds data back until Z_FINISH, and the
        // destructor only frees the state, so without this call the end of the stream would be
        // lost.
        FZ.next_in = nullptr;
        FZ.avail_in = 0;
        Pump(Z_FINISH);
    }

private:
    void Pump(int flush)
    {
        uint8_t buffer[65536];
        // One call of deflate may fill the buffer with output still waiting, so the loop empties
        // it and calls again.
        for (;;) {
            FZ.next_out = buffer;
            FZ.avail_out = sizeof buffer;
            const int result = deflate(&FZ, flush);
            // Other results are not fatal here. Z_BUF_ERROR, for instance, only says that this
            // call had nothing to do, which happens when the previous one ended with the buffer
            // exactly full.
            if (result == Z_STREAM_ERROR)
                throw EFileError(std::string("compression failed"), 10001);
            FOut.Write(buffer, int64_t(sizeof buffer - FZ.avail_out));
            // While writing, the work is done when the input is used up and the buffer was not
            // filled; a full buffer may hide more output. When finishing, only Z_STREAM_END
            // counts.
            if (flush == Z_FINISH ? result == Z_STREAM_END : (FZ.avail_in == 0 && FZ.avail_out != 0))
                return;
        }
    }

    TCVDOutput& FOut;
    // Must start zeroed: null zalloc and zfree make deflateInit take zlib's own allocators.
    z_stream FZ{};
};

}  // namespace

// --- blocks ---------------------------------------------------------------------

namespace {

// A buffer that keeps its memory between bands and never clears it.
struct TBandBuffer {
    std::unique_ptr<uint8_t[]> Data;
    int64_t Capacity = 0;
    // Bytes in use, set by whoever fills the buffer; Reserve leaves it alone.
    int64_t Size = 0;
    uint8_t* Reserve(int64_t bytes)
    {
        // Grows only, and the old content is dropped rather than copied. If the allocation throws,
        // Data and Capacity still match each other.
        if (bytes > Capacity) {
            Data.reset(new uint8_t[static_cast<size_t>(bytes)]);
            Capacity = bytes;
        }
        return Data.get();
    }
};

// One band's rows as they go into the file: for coded rows each row's coded
// size followed by its bytes, for plain rows the rows themselves.
struct TPixelBand {
    TBandBuffer Pixels;
    TBandBuffer Coded;
    // Points at Pixels or Coded of this same object, so a band must not be moved between
    // PrepareBand and the write.
    const TBandBuffer* Out = nullptr;
};

// The most a coded row can take: its size field and twice the plain row
// (a literal packet's control byte for every 128 elements at most).
int64_t CodedRowRoom(int64_t rowBytes) { return 4 + rowBytes * 2; }

// Runs on a tile worker. It touches only its own band and builds its own accessor and codec, so
// several bands of one bitmap can be prepared side by side.
void PrepareBand(TPixelBand& band, TFGEBitmap* bitmap, int32_t top, int32_t rows, bool coded)
{
    const int32_t width = bitmap->Width();
    const int64_t rowBytes = int64_t(width) * bitmap->BytesPerPixel();
    uint8_t* pixels = band.Pixels.Reserve(rowBytes * rows);
    band.Pixels.Size = rowBytes * rows;
    TFGEBitmapDataAccess access(bitmap, 0);
    // The right and bottom edges are inclusive, hence the two subtractions. Rows land in the
    // buffer without gaps.
    access.ReadRect(0, top, width - 1, top + rows - 1, width, pixels);
    if (!coded) {
        band.Out = &band.Pixels;
        return;
    }
    // Reserved for the worst case before coding, as the rows are coded straight into it. An RGB
    // row of 100 pixels has 300 bytes and gets 4 + 600 = 604.
    uint8_t* const start = band.Coded.Reserve(CodedRowRoom(rowBytes) * rows);
    TCVDRLEDecoder codec(CodecBitsForFormat(bitmap->Format()));
    uint8_t* out = start;
    for (int32_t y = 0; y < rows; ++y) {
        int64_t size = 0;
        // The row is coded four bytes ahead, because its size is known only afterwards; the size
        // then fills the gap, low byte first. A coded size of 300 becomes 44, 1, 0, 0.
        codec.EncodeRow(pixels + rowBytes * y, out + 4, size, width);
        const uint32_t v = static_cast<uint32_t>(size);
        out[0] = uint8_t(v), out[1] = uint8_t(v >> 8), out[2] = uint8_t(v >> 16), out[3] = uint8_t(v >> 24);
        // Moves by the real size, not the reserved room, so the coded rows lie end to end and the
        // band can be written in one piece.
        out += 4 + size;
    }
    band.Coded.Size = out - start;
    band.Out = &band.Coded;
}

}  // namespace

void WritePixelBlock(TCVDOutput& Stream, uint32_t BlockId, int32_t Index, const std::function<void()>& Progress,
                     bool Coded, TFGEBitmap* Bitmap)
{
    // The block is opened first and closed with its id at the end, since the length of coded rows
    // is not known until they are written.
    const int64_t header = Stream.BeginBlock();
    const int32_t width = Bitmap->Width();
    const int32_t height = Bitmap->Height();
    const int32_t bpp = Bitmap->BytesPerPixel();
    const int64_t rowBytes = int64_t(width) * bpp;
    const int64_t size = rowBytes * height;
    // The head takes 4 + 1 + 1 + 4 + 1 = 11 bytes, the length ReadPixelBlock expects to be past.
    // Its size field holds the size of the plain pixels even when the rows are coded.
    TCVDPayload head;
    head.I32(Index);
    head.U8(FormatToPixelCode(Bitmap->Format()));
    head.U8(Coded ? 1 : 0);
    head.U32(static_cast<uint32_t>(std::min<int64_t>(size, UINT32_MAX)));
    head.U8(1);
    Stream.Write(head.Data());
    // An empty bitmap still gets its block, consisting of the head alone.
    if (size > 0) {
        // A larger size would not fit the 32-bit field in the head. The largest layer the readers
        // accept, 24,999 x 24,999, stays below the limit with about 2.5 billion bytes at four
        // bytes a pixel. The exception ends the whole save.
        if (size > int64_t(UINT32_MAX))
            throw EFileError(std::string("layer too large for the file format"), 10001);
        // Bands are read and coded on the tile workers, a window of them at a
        // time, and written here in their order, so the bytes are the same as
        // coding the rows one after another.
        const int32_t bands = (height + kCVDBandRows - 1) / kCVDBandRows;
        // The argument is the most memory one band can hold: its plain rows and, when coding, the
        // worst-case coded rows beside them.
        const int32_t window = CVDBandWindow((Coded ? rowBytes + CodedRowRoom(rowBytes) : rowBytes) * kCVDBandRows);
        // The slots are used again for each window, so their buffers are allocated mostly in the
        // first one. The vector is never resized, which keeps each band's Out pointer valid.
        std::vector<TPixelBand> pending(static_cast<size_t>(std::min(window, bands)));
        TCVDRowProgress progress(Progress, height, 20);
        for (int32_t first = 0; first < bands; first += window) {
            const int32_t count = std::min(window, bands - first);
            // All jobs must be done when this returns: they use the local variables by reference,
            // and the loop below reads their bands at once.
            RunTileJobs(count, [&](int32_t i) {
                const int32_t top = (first + i) * kCVDBandRows;
                PrepareBand(pending[size_t(i)], Bitmap, top, std::min(kCVDBandRows, height - top), Coded);
            });
            for (int32_t i = 0; i < count; ++i) {
                const TBandBuffer& out = *pending[size_t(i)].Out;
                Stream.Write(out.Data.get(), out.Size);
                // Rows are reported here and not in the jobs, so the progress callback is called
                // from the saving thread.
                const int32_t rows = std::min(kCVDBandRows, height - (first + i) * kCVDBandRows);
                for (int32_t y = 0; y < rows; ++y)
                    progress.Row();
            }
        }
    }
    Stream.EndBlock(header, BlockId);
}

void WriteEventListBlock(TCVDOutput& Stream, uint32_t BlockId, const TCVEventHolder& Holder,
                         const std::function<void()>& Progress, bool Compressed)
{
    // The block holds a method byte, the record count and then the records, each as kind, size and
    // data. The method byte and the count stay plain even when the records are compressed.
    const TCVEventHolder::TRecordRange Records = Holder.Records();
    const int64_t header = Stream.BeginBlock();
    Stream.U8(Compressed ? 2 : 0);
    Stream.I32(static_cast<int32_t>(Records.size()));
    TCVDRowProgress progress(Progress, static_cast<int64_t>(Records.size()), 20);
    std::unique_ptr<TZlibWriter> zip;
    // Created only after the five plain bytes are out, because from here on the records reach the
    // stream through it.
    if (Compressed)
        zip = std::make_unique<TZlibWriter>(Stream);
    for (const TCVEventRecordView& record : Records) {
        TCVDPayload head;
        head.U8(record.Kind);
        head.I32(static_cast<int32_t>(record.Data.size()));
        if (zip) {
            zip->Write(head.Data().constData(), head.Data().size());
            zip->Write(record.Data.constData(), record.Data.size());
        } else {
            Stream.Write(head.Data());
            Stream.Write(record.Data);
        }
        progress.Row();
    }
    // Has to come before EndBlock, or the tail of the compressed data would fall outside the
    // block.
    if (zip)
        zip->Finish();
    Stream.EndBlock(header, BlockId);
}

void WriteLegacyImageRows(TCVDOutput& Stream, TFGEBitmap* Bitmap, const std::function<void()>& Progress)
{
    const int32_t width = Bitmap->Width();
    const int32_t height = Bitmap->Height();
    const int32_t bpp = Bitmap->BytesPerPixel();
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(width) * bpp);
    // The format wants four planes a row whatever the bitmap holds. The coded buffer has twice
    // that room; the size field is not part of it, as it is written separately.
    std::vector<uint8_t> planes(static_cast<size_t>(width) * 4);
    std::vector<uint8_t> coded(planes.size() * 2);
    TCVDRLEDecoder codec(8);
    TFGEBitmapDataAccess access(Bitmap, 0);
    TCVDRowProgress progress(Progress, height, 20);
    for (int32_t y = 0; y < height; ++y) {
        access.ReadRow(0, y, width, row.data());
        // Splits the row by byte position, and planes the bitmap lacks are filled with 255. Two
        // RGB pixels 10 20 30 and 40 50 60 become 10 40, 20 50, 30 60, 255 255.
        for (int32_t k = 0; k < 4; ++k) {
            uint8_t* plane = planes.data() + size_t(k) * width;
            if (k < bpp) {
                for (int32_t x = 0; x < width; ++x)
                    plane[x] = row[size_t(x) * bpp + k];
            } else {
                std::fill(plane, plane + width, uint8_t(255));
            }
        }
        int64_t outSize = 0;
        // The four planes are coded as one row of single bytes, so a packet may run from one plane
        // into the next.
        codec.EncodeRow(planes.data(), coded.data(), outSize, int64_t(width) * 4);
        Stream.I32(static_cast<int32_t>(outSize));
        Stream.Write(coded.data(), outSize);
        progress.Row();
    }
}

// --- TCVDGenericFileWriter ------------------------------------------------------------

bool TCVDGenericFileWriter::ExecuteOn(QIODevice* Device)
{
    // Both results are reset, so a writer can be run again without carrying over an earlier error.
    FSuccess = 1;
    FErrors = 0;
    try {
        FStream = std::make_unique<TCVDOutput>(Device);
        bool success = true;
        Save(success);
        if (!success)
            FSuccess = 0;
    } catch (...) {
        // Nothing is thrown past this point; the caller learns of any exception only through the
        // result and error element 0.
        FSuccess = 0;
        AddError(0);
    }
    // Dropped before returning, so the writer keeps no stream on a device that belongs to the
    // caller.
    FStream.reset();
    // Covers a Save that reports failure without naming an error: a failed run always has a
    // non-empty error set.
    if (!FSuccess && FErrors == 0)
        AddError(0);
    return FSuccess != 0;
}

bool TCVDGenericFileWriter::Execute()
{
    TCVSaveFile file(FFileName);
    // ExecuteOn is not reached on this path, so the error set is reset here.
    if (!file.open(QIODevice::WriteOnly)) {
        FSuccess = 0;
        FErrors = 0;
        AddError(0);
        return false;
    }
    // Commit is reached only after everything has been written without an error.
    if (!ExecuteOn(&file))
        return false;
    if (!file.Commit()) {
        FSuccess = 0;
        AddError(0);
        return false;
    }
    return true;
}

// --- TCVDv5FileWriter -----------------------------------------------------------------

TCVDv5FileWriter::TCVDv5FileWriter(const QString& FileName)
    : TCVDv5FileWriter(FileName, ActiveCVDDocumentHook ? ActiveCVDDocumentHook() : nullptr)
{
}

// Document may be null, as it is when no hook supplies one; Save then reports the failure.
TCVDv5FileWriter::TCVDv5FileWriter(const QString& FileName, TCVDDocumentAccess* Document)
    : TCVDGenericFileWriter(FileName), FDocument(Document)
{
}

int32_t TCVDv5FileWriter::LayerIndexOf(const void* Layer) const
{
    // Gives the layer's position in the collection, or -1 when it is not there, the same value a
    // layer header stores for having no parent.
    const auto it = std::find(FLayerTable.begin(), FLayerTable.end(), Layer);
    return it == FLayerTable.end() ? -1 : static_cast<int32_t>(it - FLayerTable.begin());
}

void TCVDv5FileWriter::Save(bool& Success)
{
    if (!FDocument || !Context() || !Context()->Document) {
        Success = false;
        AddError(0);
        return;
    }
    FProgressUnits = 0;
    if (CVDProgress.BeginProgress)
        CVDProgress.BeginProgress(-1);
    // Its destructor ends the progress on each way out, including the exceptions thrown while
    // blocks are written.
    struct TEnd {
        ~TEnd()
        {
            if (CVDProgress.EndProgress)
                CVDProgress.EndProgress();
        }
    } end;
    // Must stay ahead of the other steps for another reason too: the compatibility writer changes
    // the options in here.
    if (!WriteHeader()) {
        Success = false;
        AddError(0);
        return;
    }
    // Filled before any layer header is written, so a parent's index is found even if the group
    // comes later in the list. Clearing drops the layers of an earlier run.
    FLayerTable.clear();
    for (const TFGECustomLayer* layer : Context()->Document->Layers()->Items())
        FLayerTable.push_back(layer);
    Stream()->Block(kBlockCreator, QByteArray(kCVDCreatorText));
    WritePreview();
    WriteDocumentBlocks();
    WritePixelBlocks();
}

bool TCVDv5FileWriter::WriteHeader()
{
    // Width goes before height here; the version-4 header passes them the other way round.
    const TFGEDocument* document = Context()->Document;
    Stream()->Write(MakeFileHeader(5, document->Width(), document->Height(), document->Resolution(), 0, 0));
    return true;
}

std::unique_ptr<TFGEBitmap> TCVDv5FileWriter::RenderComposite() const
{
    const TFGEDocument* document = Context()->Document;
    const TCVPaperColor paper = FDocument->PaperColor();
    auto bitmap = std::make_unique<TFGEBitmap>();
    // A full-size image at three bytes a pixel: 10,000 x 8,000 takes 240 MB. It is rendered anew
    // on each call and belongs to the caller.
    bitmap->SetSize(document->Width(), document->Height(), pfRGB);
    bitmap->FillRGB(PackARGB(paper.Red, paper.Green, paper.Blue, 0));
    RenderImageToBitmap(Context(), bitmap.get(), kRenderViewComposite);
    return bitmap;
}

void TCVDv5FileWriter::WritePreview()
{
    if (!(FOptions & kWritePreview))
        return;
    const TFGEDocument* document = Context()->Document;
    const int32_t longer = std::max(document->Width(), document->Height());
    int32_t w = 0;
    int32_t h = 0;
    if (longer > 0) {
        // Scales the longer side to 128 and cuts off fractions. 1024 x 512 gives 128 x 64, and a
        // small 64 x 32 is enlarged to the same size.
        const float scale = 128.0f / static_cast<float>(longer);
        w = static_cast<int32_t>(static_cast<float>(document->Width()) * scale);
        h = static_cast<int32_t>(static_cast<float>(document->Height()) * scale);
    }
    // A very narrow document can lose its short side: 4096 x 16 scales to 128 x 0.5, cut to 0. The
    // block is then still written, as 0 x 0 without rows.
    if (w <= 0 || h <= 0)
        w = h = 0;
    TCVDPayload payload;
    payload.U8(0);
    payload.U8(1);
    payload.U16(static_cast<uint16_t>(w));
    payload.U16(static_cast<uint16_t>(h));
    if (w > 0) {
        const TCVPaperColor paper = FDocument->PaperColor();
        TFGEBitmap thumbnail;
        thumbnail.SetSize(w, h, pfRGB);
        thumbnail.FillRGB(PackARGB(paper.Red, paper.Green, paper.Blue, 0));
        RenderImageToBitmap(Context(), &thumbnail, kRenderViewComposite);
        TFGEBitmapDataAccess access(&thumbnail, 0);
        std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
        for (int32_t y = 0; y < h; ++y) {
            access.ReadRow(0, y, w, row.data());
            payload.Bytes(row.data(), static_cast<int64_t>(row.size()));
        }
    }
    Stream()->Block(kBlockPreview, payload.Data());
}

void TCVDv5FileWriter::WriteLayerBlocks()
{
    const TFGELayerCollection* layers = Context()->Document->Layers();
    // The index is the layer's key in the file: its label, geometry, text, group and pixel blocks
    // all repeat it. So even an item that cannot be described gets a header, which keeps the
    // numbering whole.
    for (int32_t index = 0; index < layers->Count(); ++index) {
        TFGECustomLayer* item = layers->GetItem(index);
        const uint8_t kind = LayerKindCode(item);
        const auto* layer = dynamic_cast<const TCVLayer*>(item);
        const bool group = kind == 3;
        TCVDPayload header;
        header.U8(kind);
        header.I32(index);
        header.I32(layer && layer->ParentGroup() ? LayerIndexOf(layer->ParentGroup()) : -1);
        header.Wide(layer ? layer->Name() : QString(), kWideNameUnits, kWideNameMaxChars);
        // Bit 0 is visibility and bits 1 to 3 are the locks. A visible layer with locks 5 gives 1
        // + 10 = 11. Groups store no locks.
        int32_t flags = item->Visible() ? 1 : 0;
        if (layer && !group)
            flags |= (layer->Locks() & 7) << 1;
        header.I32(flags);
        header.U8(layer && !group ? static_cast<uint8_t>(std::min<uint32_t>(layer->Bitmap()->MasterAlpha(), 255))
                                  : 255);
        header.U8(layer && !group ? BlendModeToV5Code(layer->Bitmap()->BlendMode()) : 0);
        Stream()->Block(kBlockLayerHeader, header.Data());
        if (!layer)
            continue;
        // The low byte only tells whether there is a label; the three bytes above it are stored in
        // rising order. 0x332211FF writes 0x11, 0x22, 0x33.
        if (const uint32_t label = layer->ColorLabel(); label & 0xFF) {
            TCVDPayload block;
            block.I32(index);
            block.U8(uint8_t(label >> 8));
            block.U8(uint8_t(label >> 16));
            block.U8(uint8_t(label >> 24));
            Stream()->Block(kBlockColorLabel, block.Data());
        }
        const TFGEFloatRect& location = layer->Location();
        if (kind == 0 || kind == 1) {
            TCVDPayload block;
            block.I32(index);
            block.I32(RoundToInt(location.Top));
            block.I32(RoundToInt(location.Left));
            block.U32(static_cast<uint32_t>(layer->Bitmap()->Width()));
            block.U32(static_cast<uint32_t>(layer->Bitmap()->Height()));
            const uint8_t code = FormatToPixelCode(layer->Bitmap()->Format());
            // Codes above kCodeBGRA are all stored as kCodeOther.
            block.U8(code <= kCodeBGRA ? code : uint8_t(kCodeOther));
            block.U8(layer->HasImpasto() ? 1 : 0);
            Stream()->Block(kBlockBitmapGeometry, block.Data());
            // A relief is written as a pixel block of its own, so such a layer counts as two
            // units.
            CountProgress(layer->HasImpasto() ? 2 : 1);
        } else if (kind == 2) {
            const auto* text = static_cast<const TCVTextLayer*>(layer);
            const QStringList lines = text->Lines();
            // The count is a 16-bit field; lines past 65,535 are left out, so count and content
            // agree.
            const int32_t count = static_cast<int32_t>(std::min<qsizetype>(lines.size(), 65535));
            const TCVTextColor colour = text->TextColor();
            TCVDPayload block;
            block.I32(index);
            block.I32(RoundToInt(location.Top));
            block.I32(RoundToInt(location.Left));
            block.U32(static_cast<uint32_t>(layer->Bitmap()->Width()));
            block.U32(static_cast<uint32_t>(layer->Bitmap()->Height()));
            block.Wide(text->FontName(), kWideNameUnits, kWideNameMaxChars);
            block.U16(static_cast<uint16_t>(text->FontSize()));
            block.U8(text->FontStyle());
            block.U8(text->AntiAliased() ? 1 : 0);
            block.U8(colour.Red);
            block.U8(colour.Green);
            block.U8(colour.Blue);
            block.U16(static_cast<uint16_t>(count));
            for (int32_t i = 0; i < count; ++i)
                block.Wide(lines.at(i), kWideNameUnits, kWideNameMaxChars);
            Stream()->Block(kBlockTextLayer, block.Data());
            CountProgress(1);
        } else if (group) {
            const auto* groupLayer = static_cast<const TCVGroupLayer*>(layer);
            TCVDPayload block;
            block.I32(index);
            block.U16(groupLayer->Expanded() ? 1 : 0);
            Stream()->Block(kBlockGroup, block.Data());
        }
    }
}

void TCVDv5FileWriter::WriteDocumentBlocks()
{
    TCVDocumentContext* context = Context();
    TFGEDocument* document = context->Document;
    {
        TCVDPayload block;
        // Layer count and active index go ahead of the layer blocks they describe.
        block.I32(GetLayerCount(context));
        block.I32(GetActiveLayerIndex(context));
        Stream()->Block(kBlockDocumentInfo, block.Data());
    }
    {
        const TCVPaperColor paper = FDocument->PaperColor();
        TCVDPayload block;
        block.U8(paper.Red);
        block.U8(paper.Green);
        block.U8(paper.Blue);
        Stream()->Block(kBlockPaperColor, block.Data());
    }
    WriteLayerBlocks();
    if (const int32_t count = FDocument->GetGuideCount(); count >= 1) {
        // Capped to fit the 16-bit count. Each guide takes 5 bytes after the 3 at the start, so
        // two guides make 13.
        const int32_t stored = std::min(count, 65535);
        TCVDPayload block;
        block.U16(static_cast<uint16_t>(stored));
        block.U8(FDocument->AreGuidesVisible() ? 1 : 0);
        for (int32_t i = 0; i < stored; ++i) {
            block.U8(FDocument->GetGuideKind(i) == kGuideHorizontal ? 1 : 0);
            block.I32(FDocument->GetGuidePosition(i));
        }
        Stream()->Block(kBlockGuides, block.Data());
    }
    if (document->HasImpastoLayer() && context->Impasto) {
        const TFGEImpasto* impasto = context->Impasto;
        TCVDPayload block;
        // The order is part of the format: both lights, then coefficients 3, 1 and 2, as
        // ReadImpastoLighting takes them.
        block.F32(impasto->GetLight(0));
        block.F32(impasto->GetLight(1));
        block.F32(impasto->GetCoefficient(3));
        block.F32(impasto->GetCoefficient(1));
        block.F32(impasto->GetCoefficient(2));
        block.U8(impasto->Enabled ? 1 : 0);
        Stream()->Block(kBlockImpasto, block.Data());
    }
    if (TCVSelectionHolder* holder = FDocument->SelectionHolder(); holder && holder->Count() > 0) {
        // Only names and rectangles go here. The masks follow in WritePixelBlocks under the same
        // numbers, so both places must use the same cap and order.
        const int32_t count = std::min(holder->Count(), 65535);
        TCVDPayload block;
        block.U16(static_cast<uint16_t>(count));
        block.U16(static_cast<uint16_t>(holder->ActiveIndex()));
        for (int32_t i = 0; i < count; ++i) {
            const TCVSelectionHolderItem* item = holder->GetItem(i);
            block.U16(static_cast<uint16_t>(i));
            block.Wide(item->Name, kWideNameUnits, kWideNameMaxChars);
            block.I32(item->Rect.Top);
            block.I32(item->Rect.Left);
            block.U32(static_cast<uint32_t>(item->Mask->Width()));
            block.U32(static_cast<uint32_t>(item->Mask->Height()));
            CountProgress(1);
        }
        Stream()->Block(kBlockStoredSelections, block.Data());
    }
    if (const TCVPrintSettings* print = FDocument->PrintSettings(); print && print->Set) {
        TCVDPayload block;
        block.I32(print->Top);
        block.I32(print->Left);
        block.I32(print->Scale);
        block.I32(print->Flags & kPrintStoredFlags);
        block.U8(print->BackgroundRed);
        block.U8(print->BackgroundGreen);
        block.U8(print->BackgroundBlue);
        Stream()->Block(kBlockPrintSettings, block.Data());
    }
    if (FOptions & kWriteComposite) {
        TCVDPayload block;
        // The index -2 marks the composite and cannot clash with a layer, whose index starts at 0.
        // WritePixelBlocks repeats it for the pixels.
        block.I32(-2);
        block.I32(document->Width());
        block.I32(document->Height());
        block.I32(document->Resolution());
        block.U8(1);
        Stream()->Block(kBlockCompositeHead, block.Data());
        CountProgress(1);
    }
    // Counted here and written in WritePixelBlocks; the two conditions have to stay alike or the
    // step count is off.
    if (const TCVEventHolder* events = FDocument->EventHolder(); events && events->Count() > 0)
        CountProgress(1);
    if (CVDPluginDataTable.Exists() && CVDPluginDataTable.HasData(FDocument->DocumentId()) != 0) {
        std::vector<uint8_t> buffer(kPluginDataMax);
        // Goes in as the room in the buffer and comes back as the length used. The length is
        // checked against the room before it is copied, and if the call fails the block is left
        // out while the save goes on.
        uint32_t size = kPluginDataMax;
        if (CVDPluginDataTable.GetData(FDocument->DocumentId(), buffer.data(), size) == 0 &&
            size <= kPluginDataMax)
            Stream()->Block(kBlockPluginData,
                            QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(size)));
    }
}

void TCVDv5FileWriter::WritePixelBlocks()
{
    // Each counted block reports 20 steps. Two bitmap layers, one with a relief, make 3 units and
    // 60 steps. The count is complete only now, after the document blocks, and is kept at 1 or
    // more.
    if (CVDProgress.SetStepCount)
        CVDProgress.SetStepCount(std::max(FProgressUnits * 20, 1));
    const std::function<void()> progress = ProgressStep;
    const bool coded = FOptions & kWriteCoded;
    const TFGELayerCollection* layers = Context()->Document->Layers();
    for (int32_t index = 0; index < layers->Count(); ++index) {
        const uint8_t kind = LayerKindCode(layers->GetItem(index));
        // Skips groups and undescribed items, which also makes the cast below valid.
        if (kind > 2)
            continue;
        auto* layer = static_cast<TCVLayer*>(layers->GetItem(index));
        WritePixelBlock(*Stream(), kBlockLayerPixels, index, progress, coded, layer->Bitmap());
        // The relief follows its layer's pixels at once, under the same block id and index.
        if (layer->HasImpasto())
            WritePixelBlock(*Stream(), kBlockLayerPixels, index, progress, coded, layer->ReliefBitmap());
    }
    if (TCVSelectionHolder* holder = FDocument->SelectionHolder()) {
        const int32_t count = std::min(holder->Count(), 65535);
        for (int32_t i = 0; i < count; ++i)
            WritePixelBlock(*Stream(), kBlockSelectionMask, i, progress, coded, holder->GetItem(i)->Mask.get());
    }
    if (FOptions & kWriteComposite) {
        const std::unique_ptr<TFGEBitmap> composite = RenderComposite();
        WritePixelBlock(*Stream(), kBlockCompositePixels, -2, progress, coded, composite.get());
    }
    if (const TCVEventHolder* events = FDocument->EventHolder(); events && events->Count() > 0)
        WriteEventListBlock(*Stream(), kBlockEventList, *events, progress, coded);
}

// --- TCVDv4CompatibilityWriter --------------------------------------------------------

bool TCVDv4CompatibilityWriter::WriteHeader()
{
    const TFGEDocument* document = Context()->Document;
    Stream()->Write(MakeFileHeader(4, document->Height(), document->Width(), document->Resolution(), 2,
                                   kCVDCompatibilityMark));
    // Both later steps test this option, so clearing it here, in the first step of Save, keeps the
    // composite blocks out of this form. The flattened image is stored as a version-4 pixel block
    // instead.
    FOptions &= uint8_t(~kWriteComposite);
    return true;
}

void TCVDv4CompatibilityWriter::WriteDocumentBlocks()
{
    // The version-5 blocks come first; the blocks after them describe the same picture as a
    // document with a single layer.
    TCVDv5FileWriter::WriteDocumentBlocks();
    const TCVPaperColor paper = Document()->PaperColor();
    const QString name = TranslateText(QStringLiteral("Hintergrund"));
    {
        TCVDPayload block;
        block.I32(1);
        block.I32(0);
        block.U8(2);
        block.U8(paper.Red);
        block.U8(paper.Green);
        block.U8(paper.Blue);
        Stream()->Block(kLegacyDocumentInfo, block.Data());
    }
    {
        TCVDPayload block;
        block.U8(0);
        block.Short(name, 50);
        block.U8(0);
        block.U8(0);
        block.U8(255);
        block.U8(255);
        block.U8(0);
        block.U8(255);
        block.U8(255);
        block.U8(255);
        block.U8(0);
        Stream()->Block(kLegacyLayer, block.Data());
        // Stands for the flattened image that WritePixelBlocks adds.
        CountProgress(1);
    }
    {
        TCVDPayload block;
        // The layer's name once more, in wide characters and cut to 49.
        block.Wide(name, 50, 49);
        Stream()->Block(kLegacyLayerName, block.Data());
    }
}

void TCVDv4CompatibilityWriter::WritePixelBlocks()
{
    TCVDv5FileWriter::WritePixelBlocks();
    // Rendered after the version-5 pixels are written, so the full-size image is held only for
    // this last block.
    const std::unique_ptr<TFGEBitmap> composite = RenderComposite();
    const int64_t header = Stream()->BeginBlock();
    Stream()->I32(0);
    Stream()->I32(0);
    Stream()->I32(composite->Height());
    Stream()->I32(composite->Width());
    // These rows are coded whether or not kWriteCoded is set.
    WriteLegacyImageRows(*Stream(), composite.get(), ProgressStep);
    Stream()->EndBlock(header, kLegacyPixels);
}

// --- the save entry -----------------------------------------------------------------

int32_t SaveNativeDocument()
{
    // 1 means the compatibility form, 2 means ask, and other values mean plain version 5. Without
    // preferences the user is asked.
    int32_t choice = PreferencesManager ? PreferencesManager->GetPreferences()->CVDCompatibility : 2;
    // With no hook to ask through, the compatibility form is taken.
    if (choice == 2)
        choice = !CVDSaveHooks.AskCompatibility || CVDSaveHooks.AskCompatibility() ? 1 : 0;
    // Only the compatibility form needs memory for pixels: its flattened
    // image of the whole document. The layers themselves are written row by
    // row from their tiles, so a document that is open can always be saved.
    if (choice == 1 && !CheckMemoryForCommand(5, 0))
        return -1;
    // No return stands between here and EndWaitCursor, so the two calls stay paired; the memory
    // refusal above leaves before the cursor changes.
    if (CVDSaveHooks.BeginWaitCursor)
        CVDSaveHooks.BeginWaitCursor();
    const QString fileName = CVDSaveHooks.CurrentFileName ? CVDSaveHooks.CurrentFileName() : QString();
    std::unique_ptr<TCVDGenericFileWriter> writer;
    if (choice == 1)
        writer = std::make_unique<TCVDv4CompatibilityWriter>(fileName);
    else
        writer = std::make_unique<TCVDv5FileWriter>(fileName);
    int32_t result = 0;
    // An empty name fails before any file is opened and is reported like a failed write.
    if (fileName.isEmpty() || !writer->Execute()) {
        if (CVDSaveHooks.ShowFileError)
            CVDSaveHooks.ShowFileError(10001, QFileInfo(fileName).fileName());
        result = -1;
    }
    writer.reset();
    if (CVDSaveHooks.EndWaitCursor)
        CVDSaveHooks.EndWaitCursor();
    return result;
}
