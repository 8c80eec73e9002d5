#pragma once

// The paper library: 8-bit grey paper textures kept in "PA2" library files,
// and the working paper, the active paper prepared with the user's scale,
// invert, contrast and brightness, which the brush engine reads the grain of
// for every pixel of every dab.
//
// An item is: int32 height, int32 width, the name field, then height x width
// bytes, row by row from the top.

#include "presets/GenericPresetLib.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Pixels of one paper, row by row.
struct TCVPresetPixelBuffer
{
    std::vector<uint8_t> Pixels;
    int32_t Width = 0;
    int32_t Height = 0;

    bool IsEmpty() const { return Pixels.empty() || Width <= 0 || Height <= 0; }
    void Release()
    {
        Pixels = {};
        Width = Height = 0;
    }
};

struct TCVPaperItem : TCVPresetItem
{
    int32_t Height = 0;
    int32_t Width = 0;
};

// What AppendPaperToFile did.
enum class TPaperAppendResult : uint8_t {
    Appended,       // the item is in the file
    NotALibrary,    // an existing file of 8 bytes or less: nothing written
    OtherKind,      // an existing file of another tag or version: nothing written
};

// Appends one paper to a PA2 file, creating the file when it does not exist.
// The item is written before the header's count is raised, so a failure
// leaves the file as it was. Raises EFileError when the file cannot be
// written. Returns the file position of the first pixel in dataOffset.
TPaperAppendResult AppendPaperToFile(const QString& fileName, const QString& name, int32_t width, int32_t height,
                                     const uint8_t* pixels, int32_t& dataOffset);

// The tone table of contrast and brightness: with d(i) = |128 - i| x contrast
// / 256 (truncated), tone[i] = clamp(i - d(i) + brightness) below 127 and
// clamp(i + d(i) + brightness) from 127.
void BuildPaperToneTable(int32_t contrast, int32_t brightness, uint8_t tone[256]);

class TCVPaperLibrary : public TCVGenericPresetLibrary
{
public:
    static const TCVPresetKind PaperKind;
    // Coordinates served by the table; others are wrapped by a division.
    static constexpr int32_t CoordinateRange = 24999;
    // The grain while there is no working paper: an even, untextured paper.
    static constexpr uint8_t NeutralGrain = 255;

    TCVPaperLibrary();
    ~TCVPaperLibrary() override;

    void Clear() override;

    // The grain byte of canvas pixel (x, y): the working paper repeats over the
    // canvas (non-negative remainders for negative positions).
    uint8_t GetGrain(int32_t x, int32_t y) const
    {
        return m_GrainPixels[static_cast<std::ptrdiff_t>(RowOf(y)) * m_GrainWidth + ColumnOf(x)];
    }
    // The grain bytes of count canvas pixels from (x, y) to the right.
    void GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const;

    const TCVPresetPixelBuffer& GetPaperBuffer() const { return m_Working; }

    float Scale() const { return m_Scale; }
    bool Invert() const { return m_Invert; }
    int32_t Contrast() const { return m_Contrast; }
    int32_t Brightness() const { return m_Brightness; }
    void SetScale(float value);
    void SetInvert(bool value);
    void SetContrast(int32_t value);
    void SetBrightness(int32_t value);

    // Reads a paper's pixels into the buffer; unless raw, prepared as the
    // working paper is. Nothing while the update counter is above 0.
    void LoadPaper(int32_t index, TCVPresetPixelBuffer& buffer, bool raw) const;
    void PrepareWorkingPaper();

    TCVPaperItem* GetActiveItem() const { return static_cast<TCVPaperItem*>(GetActiveItemRecord()); }
    TCVPaperItem* GetPaperItem(int32_t index) const { return static_cast<TCVPaperItem*>(GetItem(index)); }

    static std::unique_ptr<TCVPaperItem> CreateItem(const QString& name, int32_t width, int32_t height);
    // Appends the paper to the user file "Custom Papers.pap" and the item to
    // the list (without preview: the caller reloads).
    bool AddItem(std::unique_ptr<TCVPaperItem> item, const uint8_t* pixels);
    // A paper made from the selected pixels of the document window's active layer.
    bool AddFromSelection(const QString& name, void* documentWindow);

protected:
    std::unique_ptr<TCVPresetItem> ReadItemHead(TCVPresetStream& stream) override;
    int64_t ItemDataSize(const TCVPresetItem& item) const override;
    QImage CreateWorkBitmap() const override;
    void DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap) override;
    void ActiveIndexChanged() override;

private:
    struct TCoordinate
    {
        int32_t Column;
        int32_t Row;
    };
    static constexpr int32_t TableSize = 2 * CoordinateRange + 2;  // -24999 .. 25000

    static int32_t Wrap(int32_t value, int32_t size)
    {
        const int32_t r = value % size;
        return r < 0 ? r + size : r;
    }
    int32_t ColumnOf(int32_t x) const
    {
        const uint32_t i = static_cast<uint32_t>(x) + static_cast<uint32_t>(CoordinateRange);
        return i < static_cast<uint32_t>(TableSize - 1) ? m_Coordinates[i].Column : Wrap(x, m_GrainWidth);
    }
    int32_t RowOf(int32_t y) const
    {
        const uint32_t i = static_cast<uint32_t>(y) + static_cast<uint32_t>(CoordinateRange);
        return i < static_cast<uint32_t>(TableSize - 1) ? m_Coordinates[i].Row : Wrap(y, m_GrainHeight);
    }
    void RebuildCoordinateTable();
    void PreparePixels(TCVPresetPixelBuffer& buffer) const;

    TCVPresetPixelBuffer m_Working;
    float m_Scale = 1.0f;
    bool m_Invert = false;
    int32_t m_Contrast = 0;
    int32_t m_Brightness = 0;
    // What GetGrain reads: the working paper, or one neutral pixel without it.
    const uint8_t* m_GrainPixels = nullptr;
    int32_t m_GrainWidth = 1;
    int32_t m_GrainHeight = 1;
    TCoordinate m_Coordinates[TableSize] = {};
};

// The one instance; created with the global managers.
extern TCVPaperLibrary* PaperLibrary;
