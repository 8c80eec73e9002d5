#pragma once
// The image-stamp library ("Bildstempel"): colour sheets with alpha, each a
// grid of equally sized frames, kept in "IMS" library files; the brush
// engine lays the frames down as dabs. A packed file ("IMP": JPEG colour
// plus a raw alpha plane) is unpacked once into an IMS file.
//
// An IMS item is: the name field, five int32 (sheet height, sheet width,
// frame height, frame width, frame count; 0 frames = the whole grid), then
// height x width pixels of red, green, blue, alpha. An IMP item has the same
// head, the absolute file position of its alpha plane, the JPEG stream of the
// sheet's colours and, at that position, height x width alpha bytes.
//
// Frames are at least one pixel and no larger than the sheet, and a stored
// frame count never exceeds the grid, so a walk over the frames stays on the
// sheet.

#include "presets/GenericPresetLib.h"

#include <memory>
#include <vector>

struct TCVImageStampItem : TCVPresetItem {
    int32_t SheetHeight = 0;
    int32_t SheetWidth = 0;
    int32_t FrameHeight = 0;
    int32_t FrameWidth = 0;
    int32_t FrameCount = 0;
};

struct TCVStampSheet {
    std::vector<uint8_t> Pixels;  // red, green, blue, alpha
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t FrameHeight = 0;
    int32_t FrameWidth = 0;
    int32_t FrameCount = 0;

    void Release() { *this = TCVStampSheet(); }
};

// The frames of the grid: (height div frame height) x (width div frame width).
int32_t StampGridFrameCount(int32_t sheetWidth, int32_t sheetHeight, int32_t frameWidth, int32_t frameHeight);

class TCVImageStampLibrary : public TCVGenericPresetLibrary
{
public:
    static const TCVPresetKind ImageStampKind;
    // Sheets of more pixels are refused.
    static constexpr int64_t MaxSheetPixels = 16384LL * 16384LL;

    TCVImageStampLibrary();
    ~TCVImageStampLibrary() override;

    bool LoadFromFile(const QString& fileName) override;
    void Clear() override;

    const TCVStampSheet& GetSheetBuffer() const { return m_Sheet; }
    // Loads any stamp's sheet (read errors leave what was read).
    void LoadSheet(int32_t index, TCVStampSheet& sheet) const;
    void LoadActiveSheet() { LoadSheet(GetActiveIndex(), m_Sheet); }

    // At least 8 bytes, tag "IMS" or "IMP", version 20 or more, a count other
    // than 0; packed tells whether the tag is "IMP".
    static bool CheckFileKind(const QString& fileName, bool& packed);
    // Unpacks an IMP file into an IMS file that replaces it (written whole
    // before it takes the packed file's place). Where the file's folder
    // cannot be written, the IMS file goes to the per-user unpack cache and
    // unpackedName tells where.
    bool UnpackFile(const QString& fileName, QString& unpackedName);
    QString UnpackCacheFolder() const;

    TCVImageStampItem* GetActiveItem() const { return static_cast<TCVImageStampItem*>(GetActiveItemRecord()); }
    TCVImageStampItem* GetStampItem(int32_t index) const { return static_cast<TCVImageStampItem*>(GetItem(index)); }

    bool AddItem(std::unique_ptr<TCVImageStampItem> item, const uint8_t* pixels);
    // A stamp of one frame from the selected pixels of a 4-byte active layer.
    bool AddFromSelection(const QString& name, void* documentWindow);

    // The item in the IMS layout (pixels red, green, blue, alpha).
    static QByteArray ItemBytes(const TCVImageStampItem& item, const uint8_t* pixels);

protected:
    std::unique_ptr<TCVPresetItem> ReadItemHead(TCVPresetStream& stream) override;
    int64_t ItemDataSize(const TCVPresetItem& item) const override;
    QImage CreateWorkBitmap() const override;
    void DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap) override;
    void ActiveIndexChanged() override;

private:
    TCVStampSheet m_Sheet;
};

// The one instance; created with the global managers.
extern TCVImageStampLibrary* ImageStampLibrary;
