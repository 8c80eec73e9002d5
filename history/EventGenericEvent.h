#pragma once
// The base of every recorded event: an object that writes its fields into a
// data block of fixed layout (its record) and reads them back to replay the
// action. The holder of a document keeps the records, never the objects.

#include <QByteArray>

#include <cstdint>

// The kinds of the event classes. 1 to 6 carry configuration (brush, colours,
// presets) and never count as actions; 10 and above are visible actions.
enum TCVEventKind : int32_t {
    ekStoreRestore = 1,
    ekBrushData = 2,
    ekPresetInfo = 3,
    ekPresetData = 4,
    ekPaperColor = 5,
    ekBrushDataEx = 6,
    ekNewImage = 10,
    ekMouse = 11,
    ekNewLayer = 12,
    ekLayerProperties = 13,
    ekLayerTask = 14,
    ekUndoHistory = 15,
    ekSelectionTask = 16,
    ekSelectionProperties = 17,
    ekImpasto = 18,
    ekEditPreset = 19,
    ekMiscTask = 20,
    ekFillLayer = 21,
    ekDuplicateImage = 22,
    ekCanvasSize = 23,
    ekImageSize = 24,
    ekImageRotation = 25,
    ekPlugIn = 26,
    ekKeyboard = 27,
    ekPlugInEx = 28,
    ekFillLayerEx = 29,
    ekLoadImage = 30,
    ekShapeSelectionTool = 50,
    ekMoveTool = 51,
    ekGradientTool = 52,
    ekShapeTool = 53,
    ekTextTool = 54,
    ekLassoSelectionTool = 55,
    ekBucketFillTool = 56,
    ekMagicWandSelectionTool = 57,
    ekCropTool = 58,
    ekTransformTool = 59,
    ekGradientToolEx = 60,
};

// The first kind that counts as a visible action.
inline constexpr uint8_t kFirstActionKind = 10;

// One recorded event: the class's kind as a byte and its data block (empty
// for a size of 0). A record never refers to the object that made it.
struct TCVEventRecord
{
    uint8_t Kind = 0;
    QByteArray Data;

    uint32_t Size() const { return uint32_t(Data.size()); }
    friend bool operator==(const TCVEventRecord&, const TCVEventRecord&) = default;
};

// A record as a holder hands it out: its kind and its bytes, which stay the
// holder's. Data does not own them (it copies them only when changed): the
// view is good until the holder is cleared, assigned or freed. Keep a record
// beyond that with ToRecord.
struct TCVEventRecordView
{
    uint8_t Kind = 0;
    QByteArray Data;

    TCVEventRecordView() = default;
    TCVEventRecordView(uint8_t kind, const uint8_t* data, uint32_t size)
        : Kind(kind),
          Data(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))
    {
    }
    // A view of bytes the caller keeps (a record, a block).
    TCVEventRecordView(const TCVEventRecord& record) : Kind(record.Kind), Data(record.Data) {}
    TCVEventRecordView(uint8_t kind, const QByteArray& data) : Kind(kind), Data(data) {}

    uint32_t Size() const { return uint32_t(Data.size()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(Data.constData()); }
    // A record with its own copy of the bytes.
    TCVEventRecord ToRecord() const { return {Kind, QByteArray(Data.constData(), Data.size())}; }
    friend bool operator==(const TCVEventRecordView& a, const TCVEventRecordView& b)
    {
        return a.Kind == b.Kind && a.Data == b.Data;
    }
};

class TCVGenericEventObject
{
public:
    virtual ~TCVGenericEventObject();
    TCVGenericEventObject(const TCVGenericEventObject&) = delete;
    TCVGenericEventObject& operator=(const TCVGenericEventObject&) = delete;

    int32_t Kind() const { return FKind; }

    // Fills a block of at least DataSize bytes that the caller zero-filled.
    virtual void WriteData(uint8_t* block) const;
    // Reads the block of the given size. A block shorter than the fields
    // raises "Stream read error" and leaves the object as it was.
    virtual void ReadData(const uint8_t* block, uint32_t size);
    // Bytes WriteData fills.
    virtual uint32_t DataSize() const;
    // Replays the action.
    virtual void Execute();
    // Asked once each time the object is offered to a holder.
    virtual bool ShouldRecord();

    // The record of the object's present values (kind, size and data).
    TCVEventRecord MakeRecord() const;

protected:
    explicit TCVGenericEventObject(int32_t kind = 0) : FKind(kind) {}

private:
    int32_t FKind;
};
