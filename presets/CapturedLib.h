#pragma once
// The captured-tip library: 8-bit coverage masks ("Bildteile") kept in "CBR"
// library files, stamped by the captured-tip brush category as its dab. The
// active tip's coverage is kept loaded.
//
// An item is: int32 height, int32 width, the name field, then height x width
// coverage bytes row by row from the top (0 no paint, 255 full paint).

#include "paintcore/PaintCore_Types.h"
#include "presets/GenericPresetLib.h"

#include <memory>

struct TCVCapturedItem : TCVGreyPresetItem {
};

class TCVCapturedLibrary : public TCVGenericPresetLibrary
{
public:
    static const TCVPresetKind CapturedKind;
    // Imported pictures larger than this are refused.
    static constexpr int64_t MaxImportPixels = 8192LL * 8192LL;

    TCVCapturedLibrary();
    ~TCVCapturedLibrary() override;

    void Clear() override;

    // The active tip's coverage as stored.
    const TCVTipBuffer& GetTipBuffer() const { return m_Tip; }
    // Reads a tip's coverage into the buffer; nothing while the update
    // counter is above 0; an empty buffer when its file is gone.
    void LoadTip(int32_t index, TCVTipBuffer& buffer) const;

    TCVCapturedItem* GetActiveItem() const { return static_cast<TCVCapturedItem*>(GetActiveItemRecord()); }
    TCVCapturedItem* GetCapturedItem(int32_t index) const { return static_cast<TCVCapturedItem*>(GetItem(index)); }
    // The id of the tip at the index clamped to the list; 0 for a negative
    // index and for an empty library.
    uint32_t GetItemId(int32_t index) const;

    static std::unique_ptr<TCVCapturedItem> CreateItem(const QString& name, int32_t width, int32_t height);
    bool AddItem(std::unique_ptr<TCVCapturedItem> item, const uint8_t* pixels);
    // A tip from the selected pixels of the window's active layer: colour
    // pixels become grey and inverted, so dark parts paint.
    bool AddFromSelection(const QString& name, void* documentWindow);
    // A tip from a JPEG picture, named after the file ("%s (Kopie-%d)" while
    // the name is taken); its grey values are the coverage.
    bool ImportPicture(const QString& fileName);
    // The same for a JPEG picture held in memory, named after baseName.
    bool ImportPictureData(const QString& baseName, const QByteArray& jpeg);

protected:
    std::unique_ptr<TCVPresetItem> ReadItemHead(TCVPresetStream& stream) override;
    int64_t ItemDataSize(const TCVPresetItem& item) const override;
    QImage CreateWorkBitmap() const override;
    void DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap) override;
    void ActiveIndexChanged() override;

private:
    TCVTipBuffer m_Tip;
};

// The one instance; created with the global managers.
extern TCVCapturedLibrary* CapturedLibrary;
