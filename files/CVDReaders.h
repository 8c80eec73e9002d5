#pragma once
// The readers of the layered document files: version 5, the version-4
// compatibility form (a version-5 body behind a version-4 header) and the
// version-4 layout of older releases.
//
// A reader builds a new document aside (TCVDDocument) block by block. A
// block that cannot be used is recorded in the error set and skipped, so a
// damaged file still opens as far as it can; a fatal error discards the
// document. Every length, count, offset and size read from the file is
// checked against what is left before it is used.

#include "files/CVDDocument.h"
#include "files/CVDFormat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class QIODevice;
class TCVLayer;
class TCVTextLayer;
class TFGEBitmap;

// Error set elements (bit n = element n).
inline constexpr uint8_t kReadFailed = 1u << 0;      // an exception; reading stopped
inline constexpr uint8_t kReadNoStream = 1u << 1;
inline constexpr uint8_t kReadBadSize = 1u << 2;     // a block of a size not accepted, skipped
inline constexpr uint8_t kReadMissing = 1u << 4;     // names a missing or wrong object, skipped
inline constexpr uint8_t kReadStop = 1u << 5;        // reading ends after this block

// Result flags of a load.
inline constexpr uint8_t kResultFontReplaced = 1;
inline constexpr uint8_t kResultTextRendered = 2;

// Reader kinds of the front end.
enum : uint8_t {
    kReaderNewerVersion = 0,
    kReaderInvalid = 1,
    kReaderLegacy = 2,
    kReaderCompatibility = 3,
    kReaderVersion5 = 4,
};

// The font a text layer gets when its own is not installed.
inline const QString kReplacementFont = QStringLiteral("Times New Roman");

class TCVDBlockReader {
public:
    explicit TCVDBlockReader(QIODevice* Stream);
    virtual ~TCVDBlockReader();

    TCVDBlockReader(const TCVDBlockReader&) = delete;
    TCVDBlockReader& operator=(const TCVDBlockReader&) = delete;

    // The stream stands at the payload; reads are limited to it.
    virtual void ReadBlock(uint32_t Id, uint32_t Size) = 0;
    // Nothing but bad sizes and missing objects in the error set.
    virtual bool IsOk() const { return (FErrors & ~(kReadBadSize | kReadMissing)) == 0; }
    // Reads every block from the current position to the end.
    bool ReadDocumentBlocks();

    uint8_t Errors() const { return FErrors; }
    void AddError(uint8_t Element) { FErrors |= Element; }

protected:
    TCVDInput& Input() { return *FInput; }
    // The whole payload of a block of an accepted size (exactly or at least
    // Expected bytes); ECVDSizeError otherwise.
    QByteArray ReadPayload(uint32_t Size, uint32_t Expected, bool Exact);

private:
    QIODevice* FStream;
    std::unique_ptr<TCVDInput> FInput;
    uint8_t FErrors = 0;
};

class TCVDGenericReader : public TCVDBlockReader {
public:
    explicit TCVDGenericReader(QIODevice* Stream);

    // Builds the document; false when the file could not be read.
    virtual bool Load() = 0;

    // The id the document will have; plug-in data is handed over under it.
    void SetDocumentId(int32_t Id) { FDocumentId = Id; }
    uint8_t Flags() const { return FFlags; }
    const QStringList& MissingFonts() const { return FMissingFonts; }
    // The built document; null until a load succeeded.
    std::unique_ptr<TCVDDocument> TakeDocument() { return std::move(FResult); }
    // The layers did not fit into memory: the memory message was shown and
    // the load stopped, so no further message is wanted.
    bool RefusedForMemory() const { return FRefusedForMemory; }

protected:
    // Keeps the list sorted without regard to case and without repeats.
    void AddMissingFont(const QString& Name);
    // The new document: resolution capped at 1000, white paper, no layer.
    void CreateDocument(int32_t Width, int32_t Height, int32_t Resolution);
    // Runs the block loop; on success the document becomes the result.
    bool LoadBlocks();
    virtual void FinishLoad() {}
    TCVDDocument* Doc() const { return FDocument.get(); }
    TCVDocumentContext* Context() const { return FDocument ? FDocument->Context() : nullptr; }
    // The font of a text layer: the stored one when installed, otherwise the
    // replacement, with bit 0 of the flags.
    QString ResolveFont(const QString& Stored, bool& Missing);
    // The relief lighting: light 0 and 1, coefficients 3, 1 and 2, shown.
    void ReadImpastoLighting(TCVDBytes& Block, bool ShownIsFlagByte);
    // Reads a block's payload (exactly, or at least, Expected bytes) and hands
    // it to the reader's routine for that block.
    template <class TReader>
    void ReadPayloadWith(uint32_t Size, uint32_t Expected, bool Exact, void (TReader::*Read)(TCVDBytes&))
    {
        TCVDBytes block(ReadPayload(Size, Expected, Exact));
        (static_cast<TReader*>(this)->*Read)(block);
    }
    // Count guides of a kind byte and a position each; known kinds are added,
    // and the shown state is set when there is any guide.
    void ReadGuideEntries(TCVDBytes& Block, int64_t Count, bool Shown);
    // The text layer's font resolved as ResolveFont does; a missing font is
    // listed and marks the layer.
    void ApplyStoredFont(TCVTextLayer* Text, const QString& Font);
    // Before a layer's pixels (key: the bitmap or relief they go to) are
    // sized Width x Height at BytesPerPixel: the sides must be 1 .. 24,999 and
    // the memory check must allow the pixels; with Cumulative the pixels of
    // every layer sized so far count as well (for files that size every layer
    // before reading any pixels). Refused: the memory message has been shown
    // and the load stops.
    void ReserveLayerPixels(const void* Key, int64_t Width, int64_t Height, int BytesPerPixel, bool Cumulative);

    uint8_t FFlags = 0;
    uint8_t FHeader[kCVDHeaderSize] = {};

private:
    std::unique_ptr<TCVDDocument> FDocument;
    std::unique_ptr<TCVDDocument> FResult;
    QStringList FMissingFonts;
    int32_t FDocumentId = -1;
    std::map<const void*, int64_t> FReserved;
    int64_t FReservedTotal = 0;
    bool FRefusedForMemory = false;
};

class TCVDv5Reader : public TCVDGenericReader {
public:
    explicit TCVDv5Reader(QIODevice* Stream);

    bool Load() override;
    void ReadBlock(uint32_t Id, uint32_t Size) override;

protected:
    // Reads the 24-byte header; false when it is not this reader's.
    virtual bool CheckHeader();
    int32_t HeaderWidth() const;
    int32_t HeaderHeight() const;
    void FinishLoad() override;

private:
    TCVLayer* TableLayer(int32_t Index) const;
    void ReadLayerHeader(TCVDBytes& block);
    void ReadGeometry(TCVDBytes& block);
    void ReadTextLayer(TCVDBytes& block);
    void ReadLayerPixels(uint32_t Size);
    void ReadGuides(TCVDBytes& block);
    void ReadImpasto(TCVDBytes& block);
    void ReadStoredSelections(TCVDBytes& block);
    void ReadSelectionMask(uint32_t Size);
    void ReadPrintSettings(TCVDBytes& block);
    void ReadEvents(uint32_t Size);
    void ReadPluginData(uint32_t Size);
    void Progress();

    int32_t FLayerCount = 0;
    int32_t FActiveIndex = 0;
    bool FHaveInfo = false;
    std::vector<TCVLayer*> FLayerTable;
    std::vector<TCVLayer*> FWaiting;
};

class TCVDv4CompatibilityReader : public TCVDv5Reader {
public:
    using TCVDv5Reader::TCVDv5Reader;

protected:
    bool CheckHeader() override;
};

class TCVDv4LegacyReader : public TCVDGenericReader {
public:
    explicit TCVDv4LegacyReader(QIODevice* Stream);

    bool Load() override;
    void ReadBlock(uint32_t Id, uint32_t Size) override;

protected:
    void FinishLoad() override;

private:
    TCVLayer* ActiveLayer() const { return FActive; }
    void ReadLayer(TCVDBytes& block);
    void ReadGroup(TCVDBytes& block);
    void ReadPixels();
    void ReadTextLayer(TCVDBytes& block);
    void ReadGuides(TCVDBytes& block);
    void ReadPrintSettings(TCVDBytes& block);
    void ReadSelections(bool WideNames);
    void ReadImpasto(TCVDBytes& block);
    void ReadRelief();
    void ReadTextLines(TCVDBytes& block);
    void ReadFontName(TCVDBytes& block);

    int32_t FLayerCount = 0;
    int32_t FActiveIndex = 0;
    uint8_t FCompression = 0;
    TCVPaperColor FPaper;
    bool FHaveInfo = false;
    TCVLayer* FActive = nullptr;
    std::vector<TCVLayer*> FWaiting;
    std::vector<TCVLayer*> FTextLayers;
};

// The front end: checks the header, picks the reader and takes over its
// results.
class TCVDFileReader {
public:
    explicit TCVDFileReader(const QString& FileName) : FFileName(FileName) {}

    // The id the document will have (see TCVDGenericReader::SetDocumentId).
    void SetDocumentId(int32_t Id) { FDocumentId = Id; }
    // Reads the file; true when a document was built.
    bool Load();
    // The same from an open device.
    bool LoadFrom(QIODevice* Device);

    uint8_t ReaderKind() const { return FReaderKind; }
    uint8_t Flags() const { return FFlags; }
    uint8_t Errors() const { return FErrors; }
    // The missing font names joined with ", ".
    QString GetMissingFonts() const { return FMissingFonts.join(QStringLiteral(", ")); }
    std::unique_ptr<TCVDDocument> TakeDocument() { return std::move(FDocument); }

private:
    bool CheckHeader(QIODevice* Device);

    QString FFileName;
    int32_t FDocumentId = -1;
    uint8_t FReaderKind = kReaderInvalid;
    uint8_t FFlags = 0;
    uint8_t FErrors = 0;
    QStringList FMissingFonts;
    std::unique_ptr<TCVDDocument> FDocument;
};

// Reads the rows of a pixel block into the target (the stream stands after
// the 11-byte head). Compression 0 raw, 1 coded; any other reads nothing.
// Rows run past the block raise ECVDRowsCutError, packets that do not fit their
// row ECVDCodecError.
void ReadPixelBlock(TCVDInput& Stream, TFGEBitmap* Target, uint8_t Compression,
                    const std::function<void()>& Progress, uint8_t RowsPerPacket);
// Clears the holder and reads the event list block into it; on a damaged list
// the holder is left empty and ECVDSizeError raised. The records are kept
// whatever the event manager's recording flag says.
void ReadEventListBlock(TCVDInput& Stream, TCVEventHolder& Holder);
// Version-4 rows: four byte planes a pixel row (the relief rows as they are).
void ReadLegacyPixelRows(TCVDInput& Stream, TFGEBitmap* Target, bool Coded, const std::function<void()>& Progress);
// Version-4 mask rows: coded packets run on from row to row.
void ReadLegacyMaskRows(TCVDInput& Stream, TFGEBitmap* Target, bool Coded);
