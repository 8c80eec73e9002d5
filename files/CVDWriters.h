#pragma once
// The writers of the layered document files: version 5, and the
// compatibility form (a version-5 body behind a version-4 header, with the
// version-4 blocks that show older releases the flattened image).
//
// A file is written to a temporary file beside the target and renamed over
// it only when complete, so a failed save leaves the old file as it was.

#include "files/CVDDocument.h"
#include "files/CVDFormat.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TFGEBitmap;
class QIODevice;

// Option flags of the version-5 writer.
inline constexpr uint8_t kWriteCoded = 1;      // coded rows, compressed event list
inline constexpr uint8_t kWritePreview = 2;    // the preview block
inline constexpr uint8_t kWriteComposite = 4;  // the flattened image for other programs

inline constexpr char kCVDCreatorText[] = "Corvenna Studio 2.0";

// Error elements of a writer.
inline constexpr uint8_t kWriteErrorFailed = 1u << 0;

class TCVDGenericFileWriter {
public:
    explicit TCVDGenericFileWriter(const QString& FileName) : FFileName(FileName) {}
    virtual ~TCVDGenericFileWriter() = default;

    TCVDGenericFileWriter(const TCVDGenericFileWriter&) = delete;
    TCVDGenericFileWriter& operator=(const TCVDGenericFileWriter&) = delete;

    // Writes the file; true when it was written whole. Any failure keeps
    // what was at the file name before.
    bool Execute();
    // Writes into an open device (no temporary file); true on success.
    bool ExecuteOn(QIODevice* Device);

    uint8_t Success() const { return FSuccess; }
    uint8_t Errors() const { return FErrors; }
    const QString& FileName() const { return FFileName; }

protected:
    virtual void Save(bool& Success) { (void)Success; }
    void AddError(uint8_t Element) { FErrors |= uint8_t(1u << Element); }
    TCVDOutput* Stream() const { return FStream.get(); }

private:
    QString FFileName;
    std::unique_ptr<TCVDOutput> FStream;
    uint8_t FSuccess = 0;
    uint8_t FErrors = 0;
};

class TCVDv5FileWriter : public TCVDGenericFileWriter {
public:
    // The active document window's document.
    explicit TCVDv5FileWriter(const QString& FileName);
    TCVDv5FileWriter(const QString& FileName, TCVDDocumentAccess* Document);

    uint8_t Options() const { return FOptions; }

protected:
    void Save(bool& Success) override;
    // False without a document.
    virtual bool WriteHeader();
    virtual void WriteDocumentBlocks();
    virtual void WritePixelBlocks();

    TCVDDocumentAccess* Document() const { return FDocument; }
    TCVDocumentContext* Context() const { return FDocument ? FDocument->Context() : nullptr; }
    int32_t LayerIndexOf(const void* Layer) const;
    void CountProgress(int32_t Units) { FProgressUnits += Units; }
    // The document flattened over the paper colour, RGB.
    std::unique_ptr<TFGEBitmap> RenderComposite() const;

    uint8_t FOptions = kWriteCoded | kWritePreview | kWriteComposite;

private:
    void WritePreview();
    void WriteLayerBlocks();

    TCVDDocumentAccess* FDocument = nullptr;
    // The layers in collection order: a layer's index in the file is its
    // position here, fixed before any layer block is written.
    std::vector<const void*> FLayerTable;
    int32_t FProgressUnits = 0;
};

class TCVDv4CompatibilityWriter : public TCVDv5FileWriter {
public:
    using TCVDv5FileWriter::TCVDv5FileWriter;

protected:
    bool WriteHeader() override;
    void WriteDocumentBlocks() override;
    void WritePixelBlocks() override;
};

// A pixel block: head, then the rows from the top, raw or coded; the block
// size is written after the rows. Progress is called once every
// (height div 20) rows when given.
void WritePixelBlock(TCVDOutput& Stream, uint32_t BlockId, int32_t Index, const std::function<void()>& Progress,
                     bool Coded, TFGEBitmap* Bitmap);
// The event list: mode (2 compressed, 0 plain), count and the records,
// compressed into one zlib stream at level 1 when asked.
void WriteEventListBlock(TCVDOutput& Stream, uint32_t BlockId, const TCVEventHolder& Holder,
                         const std::function<void()>& Progress, bool Compressed);
// One row of a version-4 pixel block: the pixels split into four byte
// planes, coded with one-byte elements, behind their byte count.
void WriteLegacyImageRows(TCVDOutput& Stream, TFGEBitmap* Bitmap, const std::function<void()>& Progress);

// --- the native save entry ----------------------------------------------------

// Seams of the save entry; each is empty until its owner wires it.
struct TCVDSaveHooks {
    // The file name of the running save (the plug-in manager's current file).
    std::function<QString()> CurrentFileName;
    // Asks whether to write the compatibility form ("Kompatibilität
    // maximieren", ticked at first); true for the compatibility form.
    // Without it the box counts as left ticked.
    std::function<bool()> AskCompatibility;
    // ShowFileError (code, file name without its folder).
    std::function<void(int32_t code, const QString& name)> ShowFileError;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
};
extern TCVDSaveHooks CVDSaveHooks;

// Saves the active document to the current file name in the form the option
// CVDCompatibility picks: 0 on success, -1 on failure (reported as file
// error 10001).
int32_t SaveNativeDocument();
