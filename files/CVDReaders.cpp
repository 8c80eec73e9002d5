/*
 * Loads version 4 and 5 document files into a TCVDDocument. TCVDFileReader picks a reader class
 * from the 24-byte header; its Load creates the document and runs the block loop, which passes
 * blocks to ReadBlock by id and size. A block with bad sizes is noted and skipped, while cut pixel
 * rows end the load. Block order matters: version 5 needs the document info first, then layer
 * headers, then geometry and pixels found by layer index; version 4 applies blocks to FActive, the
 * layer or group made last. FinishLoad follows the blocks, and the document is handed over on
 * success.
 */
#include "files/CVDReaders.h"

#include "engine/CVLayers.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileWorkers.h"
#include "files/CVDCodec.h"
#include "foundation/AppEnvironment.h"
#include "history/StoredSelectionLib.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The most bytes an event list may unpack to.
constexpr int64_t kEventListLimit = int64_t(256) << 20;
// The smallest layer header block with its framing: a count of layers in a
// file can never exceed the file size over this.
constexpr int64_t kMinLayerBytes = 8 + 527;

// Raised while a block is parsed, this costs that block alone. Raised inside ReadWholeRows, it is
// turned into an error that ends the load.
[[noreturn]] void BadSize(const char* what) { throw ECVDSizeError(std::string(what)); }

// The layers do not fit into memory: ends the block loop.
struct ECVDLayerMemoryError {};

bool ValidSide(int64_t side) { return side >= 1 && side <= kMaxDocumentSide; }

// A stored size: 0 stays legal, otherwise 1 .. 24,999.
void CheckStoredSide(int64_t side)
{
    // Callers pass unsigned 32-bit fields widened to 64 bits, so a stored 0xFFFFFFFF arrives as
    // 4,294,967,295 and is refused instead of looking like -1.
    if (side != 0 && !ValidSide(side))
        BadSize("stored size out of range");
}

// left + width and top + height must stay in 32 bits.
TFGERect MakeRect(int32_t left, int32_t top, int64_t width, int64_t height)
{
    // Summed in 64 bits so the overflow can be seen: left 2,147,483,000 with width 1,000 gives
    // 2,147,484,000, which is over the 32-bit maximum. The lower end needs no test because callers
    // have refused negative sizes.
    const int64_t right = int64_t(left) + width;
    const int64_t bottom = int64_t(top) + height;
    if (right > std::numeric_limits<int32_t>::max() || bottom > std::numeric_limits<int32_t>::max())
        BadSize("rectangle out of range");
    return {left, top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
}

TFGEFloatRect FloatRect(int32_t left, int32_t top, int64_t width, int64_t height)
{
    // The sums are made in 64 bits before the conversion, so a large offset loses precision in the
    // float but does not wrap round.
    return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(int64_t(left) + width),
            static_cast<float>(int64_t(top) + height)};
}

uint32_t LabelValue(uint8_t red, uint8_t green, uint8_t blue)
{
    // The low byte is fixed at 1, so a black label gives 1 and stays distinct from 0. Pure red
    // gives 0xFF01.
    return 1u | (uint32_t(red) << 8) | (uint32_t(green) << 16) | (uint32_t(blue) << 24);
}

// Holds an engine object's update count for one scope.
class TUpdateBracket {
public:
    // The destructor ends the update when an exception leaves the scope too, so a damaged block
    // does not leave the object locked. The object must not be null and must outlive the bracket.
    explicit TUpdateBracket(TThreadPersistent* object) : FObject(object) { FObject->BeginUpdate(); }
    ~TUpdateBracket() { FObject->EndUpdate(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TThreadPersistent* FObject;
};

void ProgressSteps(int32_t count)
{
    if (!CVDProgress.Step)
        return;
    for (int32_t i = 0; i < count; ++i)
        CVDProgress.Step();
}

// An int32 byte count of coded bytes: at most twice the raw size.
int64_t ReadCodedCount(TCVDInput& stream, int64_t rawBytes)
{
    // The count is limited before callers size a buffer from it. A grey row 100 pixels wide may
    // take up to 200 coded bytes, the same bound the encoder demands for its output.
    const int32_t count = stream.I32();
    if (count < 0 || count > 2 * rawBytes)
        BadSize("coded row too large");
    return count;
}

bool IsBitmapLayer(const TCVLayer* layer) { return layer && layer->Kind() == kLayerKindBitmap; }

TCVTextLayer* AsTextLayer(TCVLayer* layer)
{
    // Both the kind and the real class must fit; a null layer or another kind gives null, which
    // callers report as kReadMissing.
    return layer && layer->Kind() == kLayerKindText ? dynamic_cast<TCVTextLayer*>(layer) : nullptr;
}

// Inflates the rest of a block, never past the given limit.
class TZlibReader {
public:
    TZlibReader(QByteArray packed, int64_t limit) : FPacked(std::move(packed)), FLimit(limit)
    {
        // zlib keeps a raw pointer into FPacked from here on, so the array must not change while
        // the reader lives. Copying is disabled for the same reason.
        FZ.next_in = reinterpret_cast<Bytef*>(FPacked.data());
        FZ.avail_in = static_cast<uInt>(FPacked.size());
        if (inflateInit(&FZ) != Z_OK)
            BadSize("cannot start decompression");
    }
    ~TZlibReader() { inflateEnd(&FZ); }
    TZlibReader(const TZlibReader&) = delete;
    TZlibReader& operator=(const TZlibReader&) = delete;

    void Read(void* buffer, int64_t count)
    {
        // The limit applies to the total over all calls and is tested before anything is unpacked,
        // so a small packed block cannot grow past it.
        if (count > FLimit - FTotal)
            BadSize("event list too large");
        auto* out = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            // The stream may end exactly where a read ends; it is an error only when more bytes
            // are still wanted.
            if (FEnded)
                BadSize("event list ends early");
            // Output goes in pieces of at most 1 MiB because zlib counts in unsigned 32 bits while
            // count has 64.
            const uInt chunk = static_cast<uInt>(std::min<int64_t>(count, 1 << 20));
            FZ.next_out = out;
            FZ.avail_out = chunk;
            const int result = inflate(&FZ, Z_NO_FLUSH);
            const int64_t produced = chunk - FZ.avail_out;
            // The call that reports the end can still deliver bytes, which are counted below
            // before the loop decides whether more are needed. Input used up without output means
            // that the packed data was cut.
            if (result == Z_STREAM_END)
                FEnded = true;
            else if (result != Z_OK || (produced == 0 && FZ.avail_in == 0))
                BadSize("event list damaged");
            out += produced;
            count -= produced;
            FTotal += produced;
        }
    }

private:
    QByteArray FPacked;
    int64_t FLimit;
    int64_t FTotal = 0;
    bool FEnded = false;
    z_stream FZ{};
};

// Runs a routine that writes rows into a bitmap; data that runs out on the
// way fails the whole load instead of skipping the block.
template <class TRows>
void ReadWholeRows(TRows&& Rows)
{
    // ECVDRowsCutError does not derive from ECVDSizeError, which is what carries it past the
    // handler that skips single blocks. An ECVDCodecError leaving Rows passes through unchanged
    // and ends the load in the same outer handler.
    try {
        Rows();
    } catch (const ECVDSizeError& error) {
        throw ECVDRowsCutError(std::string(error.what()));
    }
}

}  // namespace

// --- shared block routines ------------------------------------------------------------

namespace {

// Coded rows are decoded a band at a time on the tile workers; the coded
// bytes of a window of bands are read here in file order first.
struct TCodedBand {
    // The packets of one band back to back; packet k starts where packet k - 1 ends.
    std::vector<uint8_t> Coded;
    std::vector<int64_t> Ends;  // where each packet's bytes end in Coded
    std::vector<uint8_t> Raw;
};

// Works in windows of bands: reads the coded bytes of a window in file order, then decodes and
// writes its bands in parallel. RowsPerPacket must divide kCVDBandRows, as the caller checks, or a
// packet would span two bands.
void ReadCodedBands(TCVDInput& Stream, TFGEBitmap* Target, TCVDRowProgress& Progress, int64_t RowsPerPacket)
{
    const int32_t width = Target->Width();
    const int32_t height = Target->Height();
    const int64_t rowBytes = int64_t(width) * Target->BytesPerPixel();
    const int32_t bits = CodecBitsForFormat(Target->Format());
    // Rounded up: 130 rows give 3 bands, the last with 2 rows.
    const int32_t bands = (height + kCVDBandRows - 1) / kCVDBandRows;
    // A band can need three times its raw size in memory: up to twice for the coded bytes and once
    // for the decoded rows.
    const int32_t window = CVDBandWindow(rowBytes * 3 * kCVDBandRows);
    // The entries are reused from window to window, so their buffers keep the room they have grown
    // to.
    std::vector<TCodedBand> pending(static_cast<size_t>(std::min(window, bands)));
    for (int32_t first = 0; first < bands; first += window) {
        const int32_t count = std::min(window, bands - first);
        for (int32_t i = 0; i < count; ++i) {
            TCodedBand& band = pending[size_t(i)];
            band.Coded.clear();
            band.Ends.clear();
            const int32_t top = (first + i) * kCVDBandRows;
            for (int32_t y = top; y < std::min(top + kCVDBandRows, height); y += int32_t(RowsPerPacket)) {
                // The last packet may cover fewer rows: with 130 rows and 16 a packet, the one at
                // row 128 holds 2.
                const int64_t rows = std::min<int64_t>(RowsPerPacket, height - y);
                const int64_t coded = ReadCodedCount(Stream, rowBytes * rows);
                // Tested before the buffer grows, so a count that the block cannot back costs no
                // memory.
                if (coded > Stream.Left())
                    BadSize("coded rows run past the block");
                const size_t start = band.Coded.size();
                band.Coded.resize(start + static_cast<size_t>(coded));
                Stream.Read(band.Coded.data() + start, coded);
                band.Ends.push_back(static_cast<int64_t>(band.Coded.size()));
            }
        }
        // Job i works on its own pending entry and its own 64 rows of the target, so the jobs
        // share no data that they write. The stream is not touched here.
        RunTileJobs(count, [&](int32_t i) {
            TCodedBand& band = pending[size_t(i)];
            const int32_t top = (first + i) * kCVDBandRows;
            const int32_t rows = std::min(kCVDBandRows, height - top);
            band.Raw.resize(static_cast<size_t>(rowBytes * rows));
            TCVDRLEDecoder codec(bits);
            int64_t begin = 0;
            for (size_t k = 0; k < band.Ends.size(); ++k) {
                // Rows left in this band after k packets: a band of 34 rows with 16 a packet gives
                // 16, 16 and 2. This must match the row counts used when the packets were read.
                const int64_t packetRows = std::min<int64_t>(RowsPerPacket, rows - int64_t(k) * RowsPerPacket);
                const uint8_t* source = band.Coded.data() + begin;
                // DecodeRow gets the length of this packet alone, so a damaged packet cannot draw
                // bytes from the next one.
                codec.DecodeRow(source, band.Raw.data() + int64_t(k) * RowsPerPacket * rowBytes,
                                int64_t(width) * packetRows, band.Ends[k] - begin);
                begin = band.Ends[k];
            }
            TFGEBitmapDataAccess access(Target, 0);
            access.WriteRect(0, top, width - 1, top + rows - 1, width, band.Raw.data());
        });
        // Progress is counted after the jobs and outside them, so the display hook is not called
        // from a job.
        for (int32_t i = 0; i < count; ++i)
            for (int32_t y = 0; y < std::min(kCVDBandRows, height - (first + i) * kCVDBandRows); ++y)
                Progress.Row();
    }
}

}  // namespace

static void ReadPixelBlockRows(TCVDInput& Stream, TFGEBitmap* Target, uint8_t Compression,
                               const std::function<void()>& Progress, uint8_t RowsPerPacket)
{
    const int32_t width = Target->Width();
    const int32_t height = Target->Height();
    const int32_t bpp = Target->BytesPerPixel();
    // An unknown compression leaves the bitmap as it is and raises nothing; the block loop then
    // moves past the unread rows.
    if (width <= 0 || height <= 0 || bpp <= 0 || Compression > 1)
        return;
    const int64_t rowBytes = int64_t(width) * bpp;
    // A stored zero becomes 1 here to keep the division below defined. Coded rows still refuse it,
    // while uncompressed rows do not use the value.
    const int64_t rowsPerPacket = std::max<int64_t>(RowsPerPacket, 1);
    TUpdateBracket bracket(Target);
    TFGEBitmapDataAccess access(Target, 0);
    // Twenty parts match the 20 steps a layer was given when the step count was set: 100 rows
    // report after every 5th.
    TCVDRowProgress progress(Progress, height, 20);
    if (Compression == 0) {
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        for (int32_t y = 0; y < height; ++y) {
            Stream.Read(row.data(), rowBytes);
            access.WriteRow(0, y, width, row.data());
            progress.Row();
        }
        return;
    }
    if (RowsPerPacket == 0)
        BadSize("no rows per packet");
    // The band path needs packets that fit evenly into 64 rows and more than one packet in the
    // bitmap. Packets of 16 rows qualify; packets of 48 rows, or a bitmap held in a single packet,
    // take the serial path below.
    if (kCVDBandRows % rowsPerPacket == 0 && height > rowsPerPacket) {
        ReadCodedBands(Stream, Target, progress, rowsPerPacket);
        return;
    }
    TCVDRLEDecoder codec(CodecBitsForFormat(Target->Format()));
    // The buffer holds one packet and no more rows than the bitmap has: 255 rows a packet for a
    // 40-row bitmap gives 40.
    const int64_t chunkRows = std::min<int64_t>(rowsPerPacket, height);
    std::vector<uint8_t> raw(static_cast<size_t>(rowBytes * chunkRows));
    std::vector<uint8_t> coded;
    for (int32_t y = 0; y < height;) {
        const int64_t rows = std::min<int64_t>(chunkRows, height - y);
        const int64_t count = ReadCodedCount(Stream, rowBytes * rows);
        if (count > Stream.Left())
            BadSize("coded rows run past the block");
        coded.resize(static_cast<size_t>(count));
        Stream.Read(coded.data(), count);
        const uint8_t* source = coded.data();
        codec.DecodeRow(source, raw.data(), int64_t(width) * rows, count);
        // WriteRect takes the last column and row inclusively, hence the - 1 on both.
        if (rows == 1)
            access.WriteRow(0, y, width, raw.data());
        else
            access.WriteRect(0, y, width - 1, y + static_cast<int32_t>(rows) - 1, width, raw.data());
        for (int64_t i = 0; i < rows; ++i)
            progress.Row();
        y += static_cast<int32_t>(rows);
    }
}

void ReadPixelBlock(TCVDInput& Stream, TFGEBitmap* Target, uint8_t Compression,
                    const std::function<void()>& Progress, uint8_t RowsPerPacket)
{
    // The target must already have its final size and format, since the row length and the codec
    // width are derived from it.
    ReadWholeRows([&] { ReadPixelBlockRows(Stream, Target, Compression, Progress, RowsPerPacket); });
}

void ReadEventListBlock(TCVDInput& Stream, TCVEventHolder& Holder)
{
    // Emptied first, so that an empty list, an unknown mode or a failure leaves no older events
    // behind.
    Holder.Clear();
    // Read aside and handed over only when the whole list was read.
    TCVEventHolder Records;
    try {
        const uint8_t mode = Stream.U8();
        const int32_t count = Stream.I32();
        if (count < 0)
            BadSize("negative record count");
        // Mode 0 stores the records plainly and mode 2 as one zlib stream. Another mode gives an
        // empty list without an error.
        if (count == 0 || (mode != 0 && mode != 2))
            return;
        std::unique_ptr<TZlibReader> zip;
        // Takes what is left of the block, which relies on the block loop having set the stream
        // limit to the block's end.
        if (mode == 2)
            zip = std::make_unique<TZlibReader>(Stream.ReadBytes(Stream.Left()), kEventListLimit);
        const auto read = [&](void* buffer, int64_t n) {
            if (zip)
                zip->Read(buffer, n);
            else
                Stream.Read(buffer, n);
        };
        for (int32_t i = 0; i < count; ++i) {
            uint8_t head[5];
            read(head, 5);
            // The size is little-endian after the kind byte: 2C 01 00 00 stands for 300 bytes.
            const int32_t size = static_cast<int32_t>(uint32_t(head[1]) | (uint32_t(head[2]) << 8) |
                                                      (uint32_t(head[3]) << 16) | (uint32_t(head[4]) << 24));
            // The bytes left in the block bound a plain record. For a packed list they say nothing
            // about the unpacked size, so TZlibReader's limit does that work.
            if (size < 0 || (!zip && size > Stream.Left()))
                BadSize("event record size out of range");
            TCVEventRecord record;
            record.Kind = head[0];
            // Grown as the bytes arrive, so a size the data does not back
            // costs nothing.
            for (int64_t done = 0; done < size;) {
                const int64_t chunk = std::min<int64_t>(size - done, 1 << 20);
                record.Data.resize(static_cast<qsizetype>(done + chunk));
                read(record.Data.data() + done, chunk);
                done += chunk;
            }
            Records.AddRecord(record);
        }
    } catch (...) {
        // The error is passed on after clearing: a size error skips the block, and others end the
        // load.
        Holder.Clear();
        throw;
    }
    for (const TCVEventRecordView& record : Records.Records())
        Holder.AddRecord(record);
}

// The head of a pixel or mask block; the rows follow.
struct TPixelBlockHead {
    // A position in the version 5 layer table for pixel blocks, and in the selection holder for
    // mask blocks.
    int32_t Index;
    uint8_t Code;
    uint8_t Compression;
    // Unpacked size of the rows in bytes. Zero means that no rows are stored; otherwise it must
    // equal the size of the target bitmap.
    uint32_t RawSize;
    uint8_t RowsPerPacket;
};

// Takes 4 + 1 + 1 + 4 + 1 = 11 bytes, the kPixelHeadSize that ReadBlock has tested for. The
// statements follow the file order and must not be rearranged.
TPixelBlockHead ReadPixelBlockHead(TCVDInput& Input)
{
    TPixelBlockHead head;
    head.Index = Input.I32();
    head.Code = Input.U8();
    head.Compression = Input.U8();
    head.RawSize = Input.U32();
    head.RowsPerPacket = Input.U8();
    return head;
}

static void ReadLegacyPixelPlanes(TCVDInput& Stream, TFGEBitmap* Target, bool Coded,
                                  const std::function<void()>& Progress)
{
    const int32_t width = Target->Width();
    const int32_t height = Target->Height();
    const int32_t bpp = Target->BytesPerPixel();
    if (width <= 0 || height <= 0 || bpp <= 0)
        return;
    const bool relief = Target->Format() == pfRelief;
    // Colour rows hold four planes whatever the bitmap's format, so a 3-byte bitmap still reads
    // the fourth plane and drops it. Relief rows hold 3 bytes a pixel.
    const int64_t fileBytes = int64_t(width) * (relief ? 3 : 4);
    std::vector<uint8_t> planes(static_cast<size_t>(fileBytes));
    std::vector<uint8_t> row(static_cast<size_t>(width) * bpp);
    std::vector<uint8_t> coded;
    // Packets count single bytes here, not pixels, because the planes of a row are coded as one
    // run of bytes.
    TCVDRLEDecoder codec(8);
    TUpdateBracket bracket(Target);
    TFGEBitmapDataAccess access(Target, 0);
    // Ten parts match the 10 steps a layer that version 4 sets aside in its document info.
    TCVDRowProgress progress(Progress, height, 10);
    for (int32_t y = 0; y < height; ++y) {
        if (Coded) {
            const int64_t count = ReadCodedCount(Stream, fileBytes);
            coded.resize(static_cast<size_t>(count));
            Stream.Read(coded.data(), count);
            const uint8_t* source = coded.data();
            codec.DecodeRow(source, planes.data(), fileBytes, count);
        } else {
            Stream.Read(planes.data(), fileBytes);
        }
        if (relief) {
            // Relief bytes are stored in the bitmap's own order, so the row is copied without
            // sorting planes.
            std::memcpy(row.data(), planes.data(), row.size());
        } else {
            for (int32_t k = 0; k < bpp; ++k) {
                // Turns planes into pixels: in a row 100 wide, the byte for x = 5 of plane 2 lies
                // at 205 and goes to offset 22 of a 4-byte-a-pixel row.
                const uint8_t* plane = planes.data() + size_t(k) * width;
                for (int32_t x = 0; x < width; ++x)
                    row[size_t(x) * bpp + k] = plane[x];
            }
        }
        access.WriteRow(0, y, width, row.data());
        progress.Row();
    }
}

void ReadLegacyPixelRows(TCVDInput& Stream, TFGEBitmap* Target, bool Coded, const std::function<void()>& Progress)
{
    ReadWholeRows([&] { ReadLegacyPixelPlanes(Stream, Target, Coded, Progress); });
}

static void ReadLegacyMaskBytes(TCVDInput& Stream, TFGEBitmap* Target, bool Coded)
{
    const int32_t width = Target->Width();
    const int32_t height = Target->Height();
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    // Room for the largest coded row, two bytes a pixel.
    std::vector<uint8_t> coded(static_cast<size_t>(width) * 2);
    TCVDRLEDecoder codec(8);
    TUpdateBracket bracket(Target);
    TFGEBitmapDataAccess access(Target, 0);
    for (int32_t y = 0; y < height; ++y) {
        if (Coded) {
            // The packets run on from row to row: take what the row needs
            // and go back to just after it.
            const int64_t start = Stream.Position();
            // Near the end of the block fewer bytes are left than the worst case needs, which is
            // no error as long as they decode to a full row.
            const int64_t available = std::min<int64_t>(int64_t(width) * 2, Stream.Left());
            Stream.Read(coded.data(), available);
            const uint8_t* source = coded.data();
            codec.DecodeRow(source, row.data(), width, available);
            // DecodeRow has moved source past the packets used: a row that started at 1000 and
            // took 12 bytes continues at 1012.
            Stream.Seek(start + (source - coded.data()));
        } else {
            Stream.Read(row.data(), width);
        }
        access.WriteRow(0, y, width, row.data());
    }
}

void ReadLegacyMaskRows(TCVDInput& Stream, TFGEBitmap* Target, bool Coded)
{
    ReadWholeRows([&] { ReadLegacyMaskBytes(Stream, Target, Coded); });
}

// --- TCVDBlockReader ----------------------------------------------------------------

TCVDBlockReader::TCVDBlockReader(QIODevice* Stream)
    : FStream(Stream), FInput(Stream ? std::make_unique<TCVDInput>(Stream) : nullptr)
{
}

TCVDBlockReader::~TCVDBlockReader() = default;

// Walks the blocks from the current stream position, so the caller must have read the header
// before. Handlers may stop anywhere inside their block, because the loop seeks to its end itself.
bool TCVDBlockReader::ReadDocumentBlocks()
{
    FErrors = 0;
    if (!FInput) {
        AddError(kReadNoStream);
        return IsOk();
    }
    TCVDInput& input = *FInput;
    try {
        const int64_t size = input.Size();
        input.SetLimit(size);
        // A block header takes 8 bytes; a shorter remainder at the end is ignored.
        while (input.Position() <= size - 8) {
            const uint32_t id = input.U32();
            const uint32_t blockSize = input.U32();
            const int64_t payload = input.Position();
            // The sum is made in 64 bits, so a size near 4 GiB cannot wrap back into the file.
            const int64_t end = payload + blockSize;
            input.SetLimit(end);
            try {
                ReadBlock(id, blockSize);
            } catch (const ECVDSizeError&) {
                // The error is recorded and the loop goes on with the next block.
                AddError(kReadBadSize);
            }
            if (FErrors & kReadStop)
                break;
            // The file ends inside this block: it was cut short.
            if (end > size) {
                AddError(kReadFailed);
                break;
            }
            // The limit must be widened again before the next header is read, as it still stands
            // at the end of this block.
            input.SetLimit(size);
            input.Seek(end);
        }
    } catch (...) {
        // Cut rows, codec errors and layers refused for memory arrive here and end the loop; what
        // was read so far stays in the document for the caller to discard.
        AddError(kReadFailed);
    }
    input.SetLimit(input.Size());
    return IsOk();
}

// --- TCVDGenericReader --------------------------------------------------------------

TCVDGenericReader::TCVDGenericReader(QIODevice* Stream) : TCVDBlockReader(Stream)
{
    if (Stream)
        Stream->seek(0);
}

void TCVDGenericReader::AddMissingFont(const QString& Name)
{
    // The list is kept sorted without regard to case, which lower_bound depends on. A name that
    // differs from an entry in case alone is not added again.
    const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    const auto it = std::lower_bound(FMissingFonts.begin(), FMissingFonts.end(), Name, less);
    if (it != FMissingFonts.end() && it->compare(Name, Qt::CaseInsensitive) == 0)
        return;
    FMissingFonts.insert(it, Name);
}

void TCVDGenericReader::CreateDocument(int32_t Width, int32_t Height, int32_t Resolution)
{
    // A higher stored resolution is cut to 1000, so 1200 becomes 1000.
    FDocument = std::make_unique<TCVDDocument>(Width, Height, std::min(Resolution, 1000));
    // Passed on here, so the id must be set on the reader before Load is called.
    FDocument->SetDocumentId(FDocumentId);
}

// Books the memory of a bitmap under Key before it is allocated. Booking the same key again
// replaces its earlier amount: with 10 MB in total, a key that goes from 4 to 6 MB makes it 12.
void TCVDGenericReader::ReserveLayerPixels(const void* Key, int64_t Width, int64_t Height, int BytesPerPixel,
                                           bool Cumulative)
{
    if (!ValidSide(Width) || !ValidSide(Height))
        BadSize("layer size out of range");
    // 64 bits are needed: 24,999 by 24,999 pixels of 4 bytes come to 2,499,800,004 bytes, beyond a
    // signed 32-bit number.
    const int64_t bytes = Width * Height * BytesPerPixel;
    int64_t& held = FReserved[Key];
    const int64_t total = FReservedTotal - held + bytes;
    // Cumulative tests the sum of the bookings, otherwise this bitmap alone. The total is changed
    // after the check, so a refused bitmap is not counted.
    if (!CheckMemoryForCommand(2, Cumulative ? total : bytes)) {
        FRefusedForMemory = true;
        // This type is not an ECVDSizeError, so the block is not merely skipped: the load ends.
        throw ECVDLayerMemoryError();
    }
    FReservedTotal = total;
    held = bytes;
}

// Gives the stored name if the font is installed and otherwise the replacement, setting the result
// flag. Recording the name is left to the caller, told through Missing.
QString TCVDGenericReader::ResolveFont(const QString& Stored, bool& Missing)
{
    Missing = !IsFontInstalled(Stored);
    if (!Missing)
        return Stored;
    FFlags |= kResultFontReplaced;
    return kReplacementFont;
}

QByteArray TCVDBlockReader::ReadPayload(uint32_t Size, uint32_t Expected, bool Exact)
{
    // With Exact the size must match; without it Expected is the fixed part and further bytes may
    // follow. Either way the test comes before the payload is read.
    if (Exact ? Size != Expected : Size < Expected)
        BadSize("block size not accepted");
    return FInput->ReadBytes(Size);
}

void TCVDGenericReader::ReadImpastoLighting(TCVDBytes& Block, bool ShownIsFlagByte)
{
    // Both callers pass a block of exactly 21 bytes, five floats and a flag, so no read can raise
    // between BeginUpdate and EndUpdate.
    TCVDocumentContext* context = Context();
    TFGEImpasto* impasto = context->Impasto;
    context->BeginUpdate();
    impasto->BeginUpdate();
    impasto->SetLight(0, Block.F32());
    impasto->SetLight(1, Block.F32());
    // The coefficients are stored in the order 3, 1, 2; sorting these calls would mix up their
    // values.
    impasto->SetCoefficient(3, Block.F32());
    impasto->SetCoefficient(1, Block.F32());
    impasto->SetCoefficient(2, Block.F32());
    const uint8_t shown = Block.U8();
    // Version 4 stores true as 255 and accepts nothing else as shown, while version 5 takes a
    // non-zero byte.
    impasto->Enabled = ShownIsFlagByte ? shown == 255 : shown != 0;
    impasto->EndUpdate();
    // Rebuilt after the last value is set, so the tables are derived from the complete lighting.
    impasto->RebuildTables();
    context->EndUpdate();
}

void TCVDGenericReader::ReadGuideEntries(TCVDBytes& Block, int64_t Count, bool Shown)
{
    // An entry is a kind byte and a 4-byte position. Count must not be negative, since a negative
    // product would pass this test.
    if (Count * 5 > Block.Left())
        BadSize("more guides than the block holds");
    if (Count == 0)
        return;
    for (int64_t i = 0; i < Count; ++i) {
        const uint8_t kind = Block.U8();
        const int32_t position = Block.I32();
        // An entry of another kind is read, to keep the position right, and dropped.
        if (kind == kGuideVertical || kind == kGuideHorizontal)
            Doc()->AddGuide(position, kind);
    }
    // AddGuide switches the guides on, so the stored state has to be set last.
    Doc()->SetGuidesVisible(Shown);
}

void TCVDGenericReader::ApplyStoredFont(TCVTextLayer* Text, const QString& Font)
{
    bool missing = false;
    Text->SetFontName(ResolveFont(Font, missing));
    if (missing) {
        // The stored name is recorded, not the replacement, so the user can learn which font the
        // file asked for.
        AddMissingFont(Font);
        Text->SetWarningMark(true);
    }
}

bool TCVDGenericReader::LoadBlocks()
{
    // The view's update bracket opened here stays open: whoever shows the
    // document resets the update state of its view when the load ends.
    Context()->BeginUpdate();
    if (CVDProgress.BeginProgress)
        CVDProgress.BeginProgress(-1);
    bool success = false;
    try {
        success = ReadDocumentBlocks();
        // Runs even when the blocks reported a failure; an exception from it makes the load fail
        // as well.
        FinishLoad();
    } catch (...) {
        success = false;
    }
    if (CVDProgress.EndProgress)
        CVDProgress.EndProgress();
    // The result is filled on success alone. In the other case the reset below frees the partly
    // built document.
    if (success)
        FResult = std::move(FDocument);
    FDocument.reset();
    return success;
}

// --- TCVDv5Reader ---------------------------------------------------------------------

TCVDv5Reader::TCVDv5Reader(QIODevice* Stream) : TCVDGenericReader(Stream) {}

bool TCVDv5Reader::CheckHeader()
{
    if (!Input().Device() || Input().Size() < kCVDHeaderSize)
        return false;
    Input().Seek(0);
    // Leaves the stream at byte 24, where the first block starts; ReadDocumentBlocks depends on
    // that.
    Input().Read(FHeader, kCVDHeaderSize);
    return std::memcmp(FHeader, kCVDMagic, 3) == 0 && FHeader[3] == 5;
}

bool TCVDv4CompatibilityReader::CheckHeader()
{
    if (!Input().Device() || Input().Size() < kCVDHeaderSize)
        return false;
    Input().Seek(0);
    Input().Read(FHeader, kCVDHeaderSize);
    TCVDBytes header(FHeader, kCVDHeaderSize);
    header.Seek(20);
    // These files carry version 4 and a mark at byte 20; without the mark the older block layout
    // applies.
    if (std::memcmp(FHeader, kCVDMagic, 3) != 0 || FHeader[3] != 4 || header.U32() != kCVDCompatibilityMark)
        return false;
    // Height comes first here: swapped, the rest reads as version 5.
    uint8_t first[4];
    // Whole 4-byte fields change places, so their byte order is unaffected and HeaderWidth and
    // HeaderHeight work unchanged.
    std::memcpy(first, FHeader + 4, 4);
    std::memcpy(FHeader + 4, FHeader + 8, 4);
    std::memcpy(FHeader + 8, first, 4);
    return true;
}

// Valid after CheckHeader has filled FHeader; the compatibility reader has by then moved the width
// to byte 4.
int32_t TCVDv5Reader::HeaderWidth() const
{
    TCVDBytes header(FHeader, kCVDHeaderSize);
    header.Seek(4);
    return header.I32();
}

int32_t TCVDv5Reader::HeaderHeight() const
{
    TCVDBytes header(FHeader, kCVDHeaderSize);
    header.Seek(8);
    return header.I32();
}

bool TCVDv5Reader::Load()
{
    try {
        if (!CheckHeader())
            return false;
    } catch (const ECVException&) {
        return false;
    }
    TCVDBytes header(FHeader, kCVDHeaderSize);
    header.Seek(12);
    const int32_t resolution = header.I32();
    // Tested before the document is created, so a nonsensical size allocates nothing.
    if (!ValidSide(HeaderWidth()) || !ValidSide(HeaderHeight()))
        return false;
    CreateDocument(HeaderWidth(), HeaderHeight(), resolution);
    return LoadBlocks();
}

// Adding a layer makes it the active one, so the stored choice can be applied only after the last
// block.
void TCVDv5Reader::FinishLoad() { SetActiveLayerIndex(Context(), FActiveIndex); }

TCVLayer* TCVDv5Reader::TableLayer(int32_t Index) const
{
    // Null stands both for an index outside the table and for an entry whose layer header has not
    // been read.
    return Index >= 0 && Index < static_cast<int32_t>(FLayerTable.size()) ? FLayerTable[size_t(Index)] : nullptr;
}

void TCVDv5Reader::Progress()
{
    if (CVDProgress.Step)
        CVDProgress.Step();
}

// Blocks with a wrong size raise or are marked here, before their handler runs. An id without a
// case, such as the preview, returns quietly and the block loop skips it.
void TCVDv5Reader::ReadBlock(uint32_t Id, uint32_t Size)
{
    const auto payload = [&](uint32_t expected, bool exact) { return ReadPayload(Size, expected, exact); };
    switch (Id) {
    case kBlockDocumentInfo: {
        // Without a valid layer table later blocks could not find their layers, so a bad document
        // info stops the whole loop rather than being skipped.
        if (Size != 8) {
            AddError(kReadBadSize | kReadStop);
            return;
        }
        TCVDBytes block(Input().ReadBytes(8));
        const int32_t count = block.I32();
        const int32_t active = block.I32();
        // A layer takes at least 535 bytes in the file, so 53,500 bytes allow 100 layers. This
        // keeps a false count from sizing a huge table.
        if (count < 0 || count > Input().Size() / kMinLayerBytes) {
            AddError(kReadBadSize | kReadStop);
            return;
        }
        FLayerCount = count;
        FActiveIndex = active;
        FHaveInfo = true;
        FLayerTable.assign(size_t(count), nullptr);
        // Twenty steps a layer, with 1 as the least for a file without layers.
        if (CVDProgress.SetStepCount)
            CVDProgress.SetStepCount(std::max(count * 20, 1));
        return;
    }
    case kBlockPaperColor: {
        TCVDBytes block(payload(3, true));
        TCVPaperColor colour;
        colour.Red = block.U8();
        colour.Green = block.U8();
        colour.Blue = block.U8();
        Doc()->SetPaperColor(colour);
        return;
    }
    case kBlockLayerHeader:
        // The size is 1 + 4 + 4 + 512 + 4 + 1 + 1, the fields read by ReadLayerHeader.
        ReadPayloadWith(Size, 527, true, &TCVDv5Reader::ReadLayerHeader);
        return;
    case kBlockBitmapGeometry:
        ReadPayloadWith(Size, 22, true, &TCVDv5Reader::ReadGeometry);
        return;
    case kBlockTextLayer:
        // 541 bytes is the fixed part with the line count; the lines follow it, hence the minimum
        // instead of an exact size.
        ReadPayloadWith(Size, 541, false, &TCVDv5Reader::ReadTextLayer);
        return;
    case kBlockGroup: {
        TCVDBytes block(payload(6, true));
        const int32_t index = block.I32();
        const uint16_t flags = block.U16();
        TCVLayer* layer = TableLayer(index);
        // The class is tested as well as the kind, which is what permits the static_cast below.
        if (!layer || layer->Kind() != kLayerKindGroup || !dynamic_cast<TCVGroupLayer*>(layer)) {
            AddError(kReadMissing);
            return;
        }
        static_cast<TCVGroupLayer*>(layer)->SetExpanded(flags & 1);
        // A group has no pixel rows to report, so its 20 steps are given at once.
        ProgressSteps(20);
        return;
    }
    case kBlockColorLabel: {
        TCVDBytes block(payload(7, true));
        const int32_t index = block.I32();
        const uint8_t red = block.U8();
        const uint8_t green = block.U8();
        const uint8_t blue = block.U8();
        TCVLayer* layer = TableLayer(index);
        if (!layer) {
            AddError(kReadMissing);
            return;
        }
        layer->SetColorLabel(LabelValue(red, green, blue));
        return;
    }
    case kBlockLayerPixels:
        // Pixel rows are read from the stream as they are needed instead of as one payload, so the
        // size of the head is tested here.
        if (Size < kPixelHeadSize)
            BadSize("pixel block too small");
        ReadLayerPixels(Size);
        return;
    case kBlockGuides:
        ReadPayloadWith(Size, 3, false, &TCVDv5Reader::ReadGuides);
        return;
    case kBlockImpasto:
        ReadPayloadWith(Size, 21, true, &TCVDv5Reader::ReadImpasto);
        return;
    case kBlockStoredSelections:
        ReadPayloadWith(Size, 4, false, &TCVDv5Reader::ReadStoredSelections);
        return;
    case kBlockSelectionMask:
        if (Size < kPixelHeadSize)
            BadSize("pixel block too small");
        ReadSelectionMask(Size);
        return;
    case kBlockPrintSettings:
        ReadPayloadWith(Size, 19, true, &TCVDv5Reader::ReadPrintSettings);
        return;
    case kBlockEventList:
        if (Size < 5)
            BadSize("event list too small");
        ReadEvents(Size);
        return;
    case kBlockPluginData:
        if (Size < 6)
            BadSize("plug-in data too small");
        ReadPluginData(Size);
        return;
    default: return;
    }
}

void TCVDv5Reader::ReadLayerHeader(TCVDBytes& block)
{
    const uint8_t kind = block.U8();
    const int32_t index = block.I32();
    const int32_t groupIndex = block.I32();
    const QString name = block.Wide(kWideNameUnits);
    const int32_t flags = block.I32();
    const uint8_t opacity = block.U8();
    const TFGEBlendMode mode = V5CodeToBlendMode(block.U8());
    TCVDocumentContext* context = Context();
    bool made = false;
    switch (kind) {
    // The background takes no opacity or blend mode, so the stored ones are ignored.
    case 0: made = AddBackgroundLayer(context, name, 0xFFFFFF); break;
    // Made with size 0 by 0; the geometry block that follows gives the size and format.
    case 1: made = AddBitmapLayer(context, name, 0, 0, pfRGBA, 0, -1, opacity, 0, mode, false); break;
    case 2: made = AddTextLayer(context, name, -1, opacity, 0, mode, false); break;
    case 3: {
        // Children precede their group in the file. They wait in FWaiting, and this header
        // collects them.
        made = AddGroupLayer(context, name, -1, 0, false);
        auto* group = made ? dynamic_cast<TCVGroupLayer*>(GetActiveLayer(context)) : nullptr;
        if (group) {
            for (TCVLayer* child : FWaiting)
                group->AddLayer(child);
            // Topmost child first: the file lists them from the bottom.
            for (size_t k = 0; k < FWaiting.size(); ++k)
                group->MoveLayer(FWaiting[FWaiting.size() - 1 - k], static_cast<int32_t>(k));
        }
        // Emptied even if the group could not be made, so its children do not slip into the next
        // group.
        FWaiting.clear();
        break;
    }
    default:
        // An unknown kind creates nothing and names no layer.
        AddError(kReadMissing);
        return;
    }
    TCVLayer* layer = made ? GetActiveLayer(context) : nullptr;
    // A layer with an index outside the table stays in the document, but later blocks cannot reach
    // it.
    if (!layer || index < 0 || index >= static_cast<int32_t>(FLayerTable.size())) {
        AddError(kReadMissing);
        return;
    }
    FLayerTable[size_t(index)] = layer;
    layer->SetVisible(flags & 1);
    // Bits 1 to 3 hold the locks: flags of 11 (binary 1011) mean visible with a lock value of 5.
    if (kind == 1 || kind == 2)
        layer->SetLocks(static_cast<uint8_t>((flags >> 1) & 7));
    // The index itself is not followed; a value other than -1 says that the layer belongs to the
    // next group in the file.
    if (kind != 3 && groupIndex != -1)
        FWaiting.push_back(layer);
}

void TCVDv5Reader::ReadGeometry(TCVDBytes& block)
{
    const int32_t index = block.I32();
    // Top is stored before left, here and in the text block.
    const int32_t top = block.I32();
    const int32_t left = block.I32();
    const uint32_t width = block.U32();
    const uint32_t height = block.U32();
    const uint8_t code = block.U8();
    const uint8_t relief = block.U8();
    TCVLayer* layer = TableLayer(index);
    if (!IsBitmapLayer(layer)) {
        AddError(kReadMissing);
        return;
    }
    CheckStoredSide(width);
    CheckStoredSide(height);
    TFGEBitmap* bitmap = layer->Bitmap();
    TUpdateBracket bracket(bitmap);
    if (width != 0 && height != 0) {
        // A code above kCodeBGRA falls back to grey instead of failing the block.
        const uint8_t format = code <= kCodeBGRA ? PixelCodeToFormat(code) : uint8_t(pfGray);
        // The bitmap and the layer serve as separate keys, so colour and relief memory are booked
        // side by side. Both bookings come before SetSize, so a refused layer allocates nothing.
        ReserveLayerPixels(bitmap, width, height, FormatBytesPerPixel(format), true);
        if (relief)
            ReserveLayerPixels(layer, width, height, FormatBytesPerPixel(pfRelief), true);
        bitmap->SetSize(int32_t(width), int32_t(height), format);
        if (relief)
            layer->AllocateImpasto();
        layer->SetLocation(FloatRect(left, top, width, height));
    } else {
        // A stored size of zero gives the layer the document's size and a warning mark, so it
        // stays usable.
        const TFGEDocument* document = Context()->Document;
        const uint8_t format = bitmap->Format() ? bitmap->Format() : uint8_t(pfRGBA);
        ReserveLayerPixels(bitmap, document->Width(), document->Height(), FormatBytesPerPixel(format), true);
        bitmap->SetSize(document->Width(), document->Height(), format);
        layer->SetLocation(FloatRect(0, 0, document->Width(), document->Height()));
        layer->SetWarningMark(true);
    }
}

void TCVDv5Reader::ReadTextLayer(TCVDBytes& block)
{
    const int32_t index = block.I32();
    const int32_t top = block.I32();
    const int32_t left = block.I32();
    const uint32_t width = block.U32();
    const uint32_t height = block.U32();
    const QString font = block.Wide(kWideNameUnits);
    const uint16_t size = block.U16();
    const uint8_t style = block.U8();
    const uint8_t antiAliased = block.U8();
    TCVTextColor colour;
    colour.Red = block.U8();
    colour.Green = block.U8();
    colour.Blue = block.U8();
    const uint16_t count = block.U16();
    // A line takes 512 bytes, so 3 lines need 1,536. The count is tested before the lines are
    // built.
    if (int64_t(count) * 512 > block.Left())
        BadSize("more lines than the block holds");
    QStringList lines;
    for (uint16_t i = 0; i < count; ++i)
        lines.append(block.Wide(kWideNameUnits));
    TCVTextLayer* text = AsTextLayer(TableLayer(index));
    if (!text) {
        AddError(kReadMissing);
        return;
    }
    // The layer is changed from here on, after the whole block has been parsed.
    CheckStoredSide(width);
    CheckStoredSide(height);
    if (width != 0 && height != 0)
        ReserveLayerPixels(text->Bitmap(), width, height, FormatBytesPerPixel(pfRGBA), true);
    {
        TUpdateBracket bracket(text->Bitmap());
        text->SetLocation(FloatRect(left, top, width, height));
        text->Bitmap()->SetSize(int32_t(width), int32_t(height), pfRGBA);
    }
    ApplyStoredFont(text, font);
    text->SetFontSize(size);
    // Styles 0 to 3 are known; another value falls back to 0.
    text->SetFontStyle(style > 3 ? 0 : style);
    text->SetAntiAliased(antiAliased ? 1 : 0);
    text->SetTextColor(colour);
    // Unlike version 4, the text is not rendered after loading; a pixel block can supply the
    // bitmap sized above.
    text->SetLines(lines);
}

void TCVDv5Reader::ReadLayerPixels(uint32_t Size)
{
    (void)Size;
    TCVDInput& input = Input();
    const auto [index, code, compression, rawSize, rowsPerPacket] = ReadPixelBlockHead(input);
    if (rawSize == 0)
        return;
    TCVLayer* layer = TableLayer(index);
    if (!layer || layer->Kind() == kLayerKindGroup) {
        AddError(kReadMissing);
        return;
    }
    TFGEBitmap* target = code == kCodeRelief ? layer->ReliefBitmap() : layer->Bitmap();
    const uint8_t format = PixelCodeToFormat(code);
    // The format must equal the one set by the geometry or text block, so that block has to come
    // first in the file.
    if (code == kCodeOther || format == 0 || target->Format() != format) {
        AddError(kReadMissing);
        return;
    }
    // The row reader takes its lengths from the bitmap, so the stored size must agree: 100 by 50
    // BGRA pixels need 20,000.
    if (int64_t(target->Width()) * target->Height() * target->BytesPerPixel() != int64_t(rawSize))
        BadSize("pixel size does not match the layer");
    const std::function<void()> progress = [this] { Progress(); };
    // Relief rows report no progress, as the 20 steps of the layer belong to its colour rows.
    ReadPixelBlock(input, target, compression, code == kCodeRelief ? std::function<void()>() : progress,
                   rowsPerPacket);
}

void TCVDv5Reader::ReadGuides(TCVDBytes& block)
{
    const uint16_t count = block.U16();
    const uint8_t shown = block.U8();
    ReadGuideEntries(block, count, shown != 0);
}

void TCVDv5Reader::ReadImpasto(TCVDBytes& block)
{
    if (!Context()->Impasto) {
        AddError(kReadMissing);
        return;
    }
    ReadImpastoLighting(block, false);
}

void TCVDv5Reader::ReadStoredSelections(TCVDBytes& block)
{
    const uint16_t count = block.U16();
    const uint16_t active = block.U16();
    // An entry takes 2 + 512 + 16 = 530 bytes.
    if (int64_t(count) * 530 > block.Left())
        BadSize("more stored selections than the block holds");
    struct TEntry {
        QString Name;
        TFGERect Rect;
        int32_t Width;
        int32_t Height;
    };
    // The entries are parsed completely before the holder is touched, so one bad rectangle leaves
    // no half of the list behind.
    std::vector<TEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        // These two bytes are read to reach the name; their value is not used.
        block.U16();
        TEntry entry;
        entry.Name = block.Wide(kWideNameUnits);
        const int32_t top = block.I32();
        const int32_t left = block.I32();
        const uint32_t width = block.U32();
        const uint32_t height = block.U32();
        CheckStoredSide(width);
        CheckStoredSide(height);
        entry.Rect = MakeRect(left, top, width, height);
        entry.Width = int32_t(width);
        entry.Height = int32_t(height);
        entries.push_back(entry);
    }
    if (count == 0)
        return;
    TCVSelectionHolder* holder = Doc()->SelectionHolder();
    for (const TEntry& entry : entries) {
        TCVSelectionHolderItem* item = AddUnnamedStoredSelection(holder);
        item->Id = NextStoredSelectionId();
        item->Name = entry.Name;
        item->Rect = entry.Rect;
        // A selection of zero width or height keeps its name and rectangle, but its mask is not
        // sized.
        if (entry.Width > 0 && entry.Height > 0)
            item->Mask->SetSize(entry.Width, entry.Height, pfGray);
    }
    // 65,535 is what a document without an active stored selection writes.
    if (active == 0xFFFF)
        holder->ClearActiveIndex();
    else
        holder->SetActiveIndex(active);
}

void TCVDv5Reader::ReadSelectionMask(uint32_t Size)
{
    (void)Size;
    TCVDInput& input = Input();
    const auto [index, code, compression, rawSize, rowsPerPacket] = ReadPixelBlockHead(input);
    if (rawSize == 0)
        return;
    // The index counts the items in the holder, so the stored selections block must come before
    // the masks.
    TCVSelectionHolderItem* item = Doc()->SelectionHolder()->GetItem(index);
    if (!item || PixelCodeToFormat(code) == 0 || item->Mask->Format() != PixelCodeToFormat(code)) {
        AddError(kReadMissing);
        return;
    }
    TFGEBitmap* mask = item->Mask.get();
    if (int64_t(mask->Width()) * mask->Height() * mask->BytesPerPixel() != int64_t(rawSize))
        BadSize("mask size does not match the selection");
    ReadPixelBlock(input, mask, compression, std::function<void()>(), rowsPerPacket);
}

void TCVDv5Reader::ReadPrintSettings(TCVDBytes& block)
{
    TCVPrintSettings* print = Doc()->PrintSettings();
    if (!print) {
        AddError(kReadMissing);
        return;
    }
    // Defaults are set first for the settings that this block does not carry, unless the settings
    // were filled before.
    if (!print->Set)
        InitPrintSettings(*print);
    print->Top = block.I32();
    print->Left = block.I32();
    print->Scale = block.I32();
    const int32_t flags = block.I32();
    print->BackgroundRed = block.U8();
    print->BackgroundGreen = block.U8();
    print->BackgroundBlue = block.U8();
    // Bits outside kPrintStoredFlags are dropped, so a file cannot switch on flags that are not
    // meant to be stored.
    print->Flags = static_cast<uint16_t>(flags & kPrintStoredFlags);
}

void TCVDv5Reader::ReadEvents(uint32_t Size)
{
    (void)Size;
    TCVEventHolder* holder = Doc()->EventHolder();
    if (!holder) {
        AddError(kReadMissing);
        return;
    }
    ReadEventListBlock(Input(), *holder);
}

void TCVDv5Reader::ReadPluginData(uint32_t Size)
{
    // Without a plug-in host the block is skipped and no error is marked.
    if (!CVDPluginDataTable.Exists())
        return;
    if (Size > kPluginDataMax)
        BadSize("plug-in data too large");
    const QByteArray data = Input().ReadBytes(Size);
    // A refusal by the plug-in is recorded as an error, but the remaining blocks are still read.
    if (CVDPluginDataTable.SetData(Doc()->DocumentId(), reinterpret_cast<const uint8_t*>(data.constData()),
                                   static_cast<uint32_t>(data.size())) != 0)
        AddError(kReadMissing);
}

// --- TCVDv4LegacyReader -----------------------------------------------------------------

TCVDv4LegacyReader::TCVDv4LegacyReader(QIODevice* Stream) : TCVDGenericReader(Stream) {}

bool TCVDv4LegacyReader::Load()
{
    try {
        if (!Input().Device() || Input().Size() < kCVDHeaderSize)
            return false;
        Input().Seek(0);
        Input().Read(FHeader, kCVDHeaderSize);
    } catch (const ECVException&) {
        return false;
    }
    if (std::memcmp(FHeader, kCVDMagic, 3) != 0 || FHeader[3] != 4)
        return false;
    TCVDBytes header(FHeader, kCVDHeaderSize);
    header.Seek(4);
    // Version 4 stores the height before the width, the reverse of version 5.
    const int32_t height = header.I32();
    const int32_t width = header.I32();
    const int32_t resolution = header.I32();
    if (!ValidSide(width) || !ValidSide(height))
        return false;
    CreateDocument(width, height, resolution);
    return LoadBlocks();
}

void TCVDv4LegacyReader::FinishLoad()
{
    // Without a document info block no paper colour was read, and the document keeps its own.
    if (FHaveInfo)
        Doc()->SetPaperColor(FPaper);
    SetActiveLayerIndex(Context(), FActiveIndex);
    // Rendering waits until here because separate line and font name blocks may still change a
    // text layer after its text block.
    for (TCVLayer* layer : FTextLayers) {
        TCVTextLayer* text = AsTextLayer(layer);
        if (!text)
            continue;
        {
            TUpdateBracket bracket(text->Bitmap());
            text->RenderText();
        }
        // A text layer stored without a name takes its caption from the text.
        if (text->Name().isEmpty())
            text->CaptionFromText();
    }
}

void TCVDv4LegacyReader::ReadBlock(uint32_t Id, uint32_t Size)
{
    const auto payload = [&](uint32_t expected, bool exact) { return ReadPayload(Size, expected, exact); };
    switch (Id) {
    case kLegacyDocumentInfo: {
        // Later blocks depend on the compression stored here, so a wrong size ends the loop.
        if (Size != 12) {
            AddError(kReadBadSize | kReadStop);
            return;
        }
        TCVDBytes block(Input().ReadBytes(12));
        FLayerCount = block.I32();
        FActiveIndex = block.I32();
        // Holds for the pixel, relief and mask rows of the whole file: 2 means coded, another
        // value plain bytes.
        FCompression = block.U8();
        FPaper.Red = block.U8();
        FPaper.Green = block.U8();
        FPaper.Blue = block.U8();
        FHaveInfo = true;
        // Multiplied in 64 bits and clamped: 300,000,000 layers would give 3,000,000,000 steps and
        // become 2,147,483,647, and a negative count becomes 1.
        if (CVDProgress.SetStepCount)
            CVDProgress.SetStepCount(static_cast<int32_t>(std::clamp<int64_t>(int64_t(FLayerCount) * 10, 1,
                                                                              std::numeric_limits<int32_t>::max())));
        return;
    }
    case kLegacyLayer:
        ReadPayloadWith(Size, 61, true, &TCVDv4LegacyReader::ReadLayer);
        return;
    case kLegacyGroup:
        ReadPayloadWith(Size, 58, true, &TCVDv4LegacyReader::ReadGroup);
        return;
    case kLegacyPixels:
        // The head is four 4-byte fields; the rows behind it are read straight from the stream.
        if (Size < 16)
            BadSize("pixel block too small");
        ReadPixels();
        return;
    case kLegacyTextLayer:
        ReadPayloadWith(Size, 101, false, &TCVDv4LegacyReader::ReadTextLayer);
        return;
    case kLegacyGuides:
        ReadPayloadWith(Size, 5, false, &TCVDv4LegacyReader::ReadGuides);
        return;
    case kLegacyPrintSettings:
        ReadPayloadWith(Size, 44, true, &TCVDv4LegacyReader::ReadPrintSettings);
        return;
    case kLegacySelectionsShort:
    case kLegacySelectionsWide:
        if (Size < 8)
            BadSize("selection block too small");
        ReadSelections(Id == kLegacySelectionsWide);
        return;
    case kLegacyImpasto:
        ReadPayloadWith(Size, 21, true, &TCVDv4LegacyReader::ReadImpasto);
        return;
    case kLegacyRelief:
        if (Size < 8)
            BadSize("relief block too small");
        ReadRelief();
        return;
    case kLegacyLayerName: {
        TCVDBytes block(payload(100, true));
        if (!FActive) {
            AddError(kReadMissing);
            return;
        }
        // Replaces the short Windows-1252 name from the layer block with up to 50 UTF-16 units. It
        // applies to a group too if that was made last.
        FActive->SetName(block.Wide(50));
        return;
    }
    case kLegacyColorLabel: {
        TCVDBytes block(payload(3, true));
        if (!FActive) {
            AddError(kReadMissing);
            return;
        }
        const uint8_t red = block.U8();
        const uint8_t green = block.U8();
        const uint8_t blue = block.U8();
        FActive->SetColorLabel(LabelValue(red, green, blue));
        return;
    }
    case kLegacyTextLines:
        ReadPayloadWith(Size, 1, false, &TCVDv4LegacyReader::ReadTextLines);
        return;
    case kLegacyFontName: {
        TCVDBytes block(payload(200, true));
        ReadFontName(block);
        return;
    }
    default: return;
    }
}

void TCVDv4LegacyReader::ReadLayer(TCVDBytes& block)
{
    const uint8_t kind = block.U8();
    const QString name = block.Short(50);
    const uint8_t inGroup = block.U8();
    // Read and dropped to keep the following fields in place.
    block.U8();
    const uint8_t visible = block.U8();
    const uint8_t opacity = block.U8();
    const TFGEBlendMode mode = V4CodeToBlendMode(block.U8());
    const uint8_t lock1 = block.U8();
    const uint8_t lock2 = block.U8();
    const uint8_t lock4 = block.U8();
    TCVDocumentContext* context = Context();
    bool made = false;
    // The first layer becomes the background whatever its kind byte says.
    if (GetLayerCount(context) == 0)
        made = AddBackgroundLayer(context, name, 0xFFFFFF);
    else if (kind == 0)
        made = AddBitmapLayer(context, name, 0, 0, pfRGBA, 0, -1, opacity, 0, mode, false);
    else if (kind == 1)
        made = AddTextLayer(context, name, -1, opacity, 0, mode, false);
    // Set to null when no layer was made, so the blocks that belong to it are reported instead of
    // changing the previous layer.
    FActive = made ? GetActiveLayer(context) : nullptr;
    if (!FActive) {
        AddError(kReadMissing);
        return;
    }
    // Flags of version 4 count as true at 255 alone.
    FActive->SetVisible(visible == 255);
    // A layer with an RGB bitmap gets no locks, whatever the file stores.
    if (FActive->Bitmap()->Format() != pfRGB)
        FActive->SetLocks(uint8_t((lock1 == 255 ? kLayerLockPosition : 0) |
                                  (lock2 == 255 ? kLayerLockTransparency : 0) | (lock4 == 255 ? kLayerLockAll : 0)));
    if (inGroup != 0)
        FWaiting.push_back(FActive);
}

void TCVDv4LegacyReader::ReadGroup(TCVDBytes& block)
{
    block.Skip(4);
    const QString name = block.Short(50);
    const uint8_t collapsed = block.U8();
    const uint8_t visible = block.U8();
    TCVDocumentContext* context = Context();
    // Taken out of FWaiting first, so the list is empty for the next group even when this one
    // fails. The clear is needed because a moved-from vector has no promised content.
    const std::vector<TCVLayer*> waiting = std::move(FWaiting);
    FWaiting.clear();
    auto* group = AddGroupLayer(context, name, -1, 0, false) ? dynamic_cast<TCVGroupLayer*>(GetActiveLayer(context))
                                                              : nullptr;
    FActive = group;
    if (!group) {
        AddError(kReadMissing);
        return;
    }
    group->SetVisible(visible == 255);
    // The file stores the collapsed state, hence the inverted test.
    group->SetExpanded(collapsed == 0);
    for (TCVLayer* child : waiting)
        group->AddLayer(child);
    // Reversed as in version 5: the child stored last goes to position 0.
    for (size_t k = 0; k < waiting.size(); ++k)
        group->MoveLayer(waiting[waiting.size() - 1 - k], static_cast<int32_t>(k));
    ProgressSteps(10);
}

void TCVDv4LegacyReader::ReadPixels()
{
    TCVDInput& input = Input();
    // The order is top, left, height, width.
    const int32_t top = input.I32();
    const int32_t left = input.I32();
    const int32_t height = input.I32();
    const int32_t width = input.I32();
    if (!IsBitmapLayer(FActive)) {
        AddError(kReadMissing);
        return;
    }
    if (width < 0 || height < 0)
        BadSize("negative size");
    CheckStoredSide(width);
    CheckStoredSide(height);
    TFGEBitmap* bitmap = FActive->Bitmap();
    {
        TUpdateBracket bracket(bitmap);
        const uint8_t format = bitmap->Format() ? bitmap->Format() : uint8_t(pfRGBA);
        if (width != 0 && height != 0) {
            // Each layer's pixels are read right after it is sized: what came
            // before is already held, so this layer is checked alone.
            ReserveLayerPixels(bitmap, width, height, FormatBytesPerPixel(format), false);
            bitmap->SetSize(width, height, format);
            FActive->SetLocation(FloatRect(left, top, width, height));
        } else {
            const TFGEDocument* document = Context()->Document;
            ReserveLayerPixels(bitmap, document->Width(), document->Height(), FormatBytesPerPixel(format), false);
            bitmap->SetSize(document->Width(), document->Height(), format);
            FActive->SetLocation(FloatRect(0, 0, document->Width(), document->Height()));
            FActive->SetWarningMark(true);
            // No rows are read for a layer stored without a size; it has the document's size and a
            // warning mark instead.
            return;
        }
    }
    // ProgressSteps tests the hook itself, so this works with no progress display connected.
    const std::function<void()> progress = [] { ProgressSteps(1); };
    ReadLegacyPixelRows(input, bitmap, FCompression == 2, progress);
}

void TCVDv4LegacyReader::ReadTextLayer(TCVDBytes& block)
{
    const int32_t y = block.I32();
    const int32_t x = block.I32();
    block.Skip(8);
    const QString font = block.Short(50);
    const uint8_t size = block.U8();
    const uint8_t style = block.U8();
    const uint8_t antiAliased = block.U8();
    TCVTextColor colour;
    colour.Red = block.U8();
    colour.Green = block.U8();
    colour.Blue = block.U8();
    block.Skip(27);
    const uint8_t count = block.U8();
    // A line is a length byte and 255 characters, 256 bytes in the file whatever its length.
    if (int64_t(count) * 256 > block.Left())
        BadSize("more lines than the block holds");
    QStringList lines;
    for (uint8_t i = 0; i < count; ++i)
        lines.append(block.Short(255));
    TCVTextLayer* text = AsTextLayer(FActive);
    if (!text) {
        AddError(kReadMissing);
        return;
    }
    // Only the position is set; the stored size is skipped above and the text is rendered in
    // FinishLoad.
    text->SetLocation(FloatRect(x, y, 0, 0));
    ApplyStoredFont(text, font);
    // Font sizes are scaled by 1.35 and rounded: a stored 12 gives 16.2 and becomes 16.
    text->SetFontSize(static_cast<int32_t>(std::nearbyint(double(size) * 1.35)));
    static constexpr uint8_t kStyles[4] = {0, 2, 1, 3};  // stored: italic 1, bold 2
    // The table swaps the two style bits: 1 becomes 2, 2 becomes 1, and 3 with both set stays 3.
    text->SetFontStyle(style < 4 ? kStyles[style] : 0);
    text->SetAntiAliased(antiAliased == 255 ? 1 : 0);
    text->SetTextColor(colour);
    text->SetLines(lines);
    FFlags |= kResultTextRendered;
    // A second text block for the same layer must not have it rendered twice.
    if (std::find(FTextLayers.begin(), FTextLayers.end(), text) == FTextLayers.end())
        FTextLayers.push_back(text);
    ProgressSteps(10);
}

void TCVDv4LegacyReader::ReadGuides(TCVDBytes& block)
{
    const int32_t count = block.I32();
    const uint8_t shown = block.U8();
    // A negative count has to be caught here, because the size test in ReadGuideEntries would let
    // it through.
    if (count < 0)
        BadSize("more guides than the block holds");
    ReadGuideEntries(block, count, shown == 255);
}

void TCVDv4LegacyReader::ReadPrintSettings(TCVDBytes& block)
{
    TCVPrintSettings* print = Doc()->PrintSettings();
    if (!print->Set)
        InitPrintSettings(*print);
    // Byte offsets of the flags in the block; its exact size of 44 bytes keeps the last one, 43,
    // inside.
    static constexpr struct {
        int32_t Offset;
        uint16_t Flag;
    } kFlags[] = {{24, kPrintFitToPaper}, {25, kPrintCentered},  {26, kPrintFlag4},   {27, kPrintShowFrame},
                  {36, kPrintExtendedOptions}, {41, kPrintCutMarks}, {42, kPrintCaption}, {43, kPrintNegative}};
    for (const auto& entry : kFlags) {
        block.Seek(entry.Offset);
        // Flags are cleared as well as set, so defaults or earlier settings do not survive a
        // stored false.
        if (block.U8() == 255)
            print->Flags |= entry.Flag;
        else
            print->Flags &= uint16_t(~entry.Flag);
    }
    // The colour fills bytes 37 to 40, between the flags at 36 and 41.
    block.Seek(37);
    const TFGEColor colour = ColorToARGB(block.I32());
    // Blue is the lowest byte: 0xFF102030 gives red 0x10, green 0x20 and blue 0x30.
    print->BackgroundBlue = uint8_t(colour);
    print->BackgroundGreen = uint8_t(colour >> 8);
    print->BackgroundRed = uint8_t(colour >> 16);
}

void TCVDv4LegacyReader::ReadSelections(bool WideNames)
{
    TCVDInput& input = Input();
    const int32_t count = input.I32();
    const int32_t active = input.I32();
    const int64_t entryBytes = WideNames ? 372 : 272;
    // This is a lower bound, as the mask rows that stand between the entries need further bytes.
    if (count < 0 || int64_t(count) * entryBytes > input.Left())
        BadSize("more stored selections than the block holds");
    TCVSelectionHolder* holder = Doc()->SelectionHolder();
    // An entry is followed directly by its mask rows, so items are made as they are read. If a
    // later entry is bad, the earlier selections remain.
    for (int32_t i = 0; i < count; ++i) {
        TCVDBytes entry(input.ReadBytes(entryBytes));
        const QString name = WideNames ? entry.Wide(50) : entry.Short(255);
        // Left comes before top here, unlike in version 5.
        const int32_t left = entry.I32();
        const int32_t top = entry.I32();
        const int32_t width = entry.I32();
        const int32_t height = entry.I32();
        if (width < 0 || height < 0)
            BadSize("negative mask size");
        CheckStoredSide(width);
        CheckStoredSide(height);
        const TFGERect rect = MakeRect(left, top, width, height);
        TCVSelectionHolderItem* item = holder->NewItem();
        item->Id = NextStoredSelectionId();
        item->Name = name;
        item->Rect = rect;
        holder->SetActiveIndex(holder->Count() - 1);
        if (width > 0 && height > 0) {
            item->Mask->SetSize(width, height, pfGray);
            ReadLegacyMaskRows(input, item->Mask.get(), FCompression == 2);
        }
    }
    // The index stored in the file replaces the one set for the newest item during the loop.
    if (count > 0)
        holder->SetActiveIndex(active);
}

void TCVDv4LegacyReader::ReadImpasto(TCVDBytes& block) { ReadImpastoLighting(block, true); }

void TCVDv4LegacyReader::ReadRelief()
{
    TCVDInput& input = Input();
    const int32_t width = input.I32();
    const int32_t height = input.I32();
    if (!IsBitmapLayer(FActive)) {
        AddError(kReadMissing);
        return;
    }
    // A layer that already has relief keeps it, and the block is passed over without an error.
    if (width <= 0 || height <= 0 || FActive->HasImpasto())
        return;
    CheckStoredSide(width);
    CheckStoredSide(height);
    // Books the larger side in both directions, as the relief is allocated before it gets its
    // stored size. A stored 100 by 80 on a 120 by 60 bitmap books 120 by 80.
    ReserveLayerPixels(FActive, std::max(width, FActive->Bitmap()->Width()),
                       std::max(height, FActive->Bitmap()->Height()), FormatBytesPerPixel(pfRelief), false);
    FActive->AllocateImpasto();
    TFGEBitmap* relief = FActive->ReliefBitmap();
    relief->SetSize(width, height, pfRelief);
    ReadLegacyPixelRows(input, relief, FCompression == 2, std::function<void()>());
}

void TCVDv4LegacyReader::ReadTextLines(TCVDBytes& block)
{
    const uint8_t count = block.U8();
    if (int64_t(count) * 512 > block.Left())
        BadSize("more lines than the block holds");
    TCVTextLayer* text = AsTextLayer(FActive);
    // A block without lines is reported as well, and the lines from the text block stay.
    if (!text || count == 0) {
        AddError(kReadMissing);
        return;
    }
    QStringList lines;
    for (uint8_t i = 0; i < count; ++i)
        lines.append(block.Wide(256));
    text->SetLines(lines);
}

void TCVDv4LegacyReader::ReadFontName(TCVDBytes& block)
{
    TCVTextLayer* text = AsTextLayer(FActive);
    if (!text) {
        AddError(kReadMissing);
        return;
    }
    bool missing = false;
    // Replaces the shorter name from the text block; the field holds up to 100 UTF-16 units.
    text->SetFontName(ResolveFont(block.Wide(100), missing));
}

// --- TCVDFileReader -----------------------------------------------------------------------

bool TCVDFileReader::CheckHeader(QIODevice* Device)
{
    // Set before the first return, so a refused file does not keep the kind of the one read
    // before.
    FReaderKind = kReaderInvalid;
    // At least one byte must follow the header.
    if (Device->size() < kCVDHeaderSize + 1 || !Device->seek(0))
        return false;
    const QByteArray bytes = Device->read(kCVDHeaderSize);
    if (bytes.size() != kCVDHeaderSize || std::memcmp(bytes.constData(), kCVDMagic, 3) != 0)
        return false;
    TCVDBytes header(bytes);
    header.Seek(3);
    const uint8_t version = header.U8();
    // For version 4 this is the height and for version 5 the width; the memory estimate below
    // multiplies both, so their order does not matter there.
    const int32_t a = header.I32();
    const int32_t b = header.I32();
    header.Seek(20);
    const uint32_t mark = header.U32();
    switch (version) {
    case 1:
    case 2:
    case 3: return false;
    case 4: FReaderKind = mark == kCVDCompatibilityMark ? kReaderCompatibility : kReaderLegacy; break;
    case 5: FReaderKind = kReaderVersion5; break;
    // The kind is recorded although the check fails, so a caller can tell a newer file from an
    // invalid one.
    default: FReaderKind = kReaderNewerVersion; return false;
    }
    return CheckDocumentSize(a, b) && CheckMemoryForCommand(2, int64_t(a) * int64_t(b) * 4);
}

bool TCVDFileReader::LoadFrom(QIODevice* Device)
{
    // Results of an earlier load are dropped first, so the same reader object can be used again.
    FFlags = 0;
    FErrors = 0;
    FMissingFonts.clear();
    FDocument.reset();
    try {
        if (!Device || !CheckHeader(Device))
            return false;
        std::unique_ptr<TCVDGenericReader> reader;
        switch (FReaderKind) {
        case kReaderLegacy: reader = std::make_unique<TCVDv4LegacyReader>(Device); break;
        case kReaderCompatibility: reader = std::make_unique<TCVDv4CompatibilityReader>(Device); break;
        // CheckHeader has let through three kinds, so the default stands for version 5.
        default: reader = std::make_unique<TCVDv5Reader>(Device); break;
        }
        reader->SetDocumentId(FDocumentId);
        // Load goes back to the start of the stream and reads the header again for its own checks.
        const bool success = reader->Load();
        FFlags = reader->Flags();
        FMissingFonts = reader->MissingFonts();
        // Layers refused for memory were reported by the memory check.
        FErrors = reader->RefusedForMemory() ? 0 : reader->Errors();
        // Empty after a failed load, since LoadBlocks fills the result on success alone.
        FDocument = reader->TakeDocument();
        return success && FDocument != nullptr;
    } catch (...) {
        FDocument.reset();
        return false;
    }
}

bool TCVDFileReader::Load()
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadFrom(&file);
}
