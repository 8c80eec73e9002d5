#pragma once

// The common base of the resource libraries kept in library files (gradients,
// captured tips, custom shapes, papers, image stamps): the items of every
// library file of a kind found in the factory folder below the program folder
// and in the per-user folder, one preview per item, and one active item.
//
// A library file is an 8-byte header (three-character tag, version byte,
// int32 item count) followed by the items back to back in the kind's layout.
// Every item name is a fixed field of 255 UTF-16 units (510 bytes).
//
// Library files come from outside: every count and size is checked against
// what is left of the file before anything is allocated, and a damaged file
// contributes the items in front of the damage. Changes to a file are written
// to a temporary file that replaces the original only when complete.

#include "foundation/HashLib.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// UpperCaseUnits and PresetId (the id of a preset's name) live in
// foundation/HashLib.h: the recorded preset events name presets by the same id.

// Orders a listing of files below a folder depth first, each folder's entries
// by name ignoring case (ties by the exact name).
void SortFileListIgnoringCase(QStringList& files);

// A bounded reader over a library file: every read checks what is left and
// raises EFileError with a clear text when the file ends too early.
class TCVPresetStream
{
public:
    TCVPresetStream(QIODevice& device, const QString& fileName);

    int64_t Position() const;
    int64_t Size() const { return m_Size; }
    int64_t Left() const { return m_Size - Position(); }

    void Read(void* data, int64_t count);
    QByteArray ReadBytes(int64_t count);
    uint8_t ReadByte();
    int32_t ReadInt32();
    // The fixed name field.
    QString ReadName();
    void Skip(int64_t count);
    void Seek(int64_t position);
    // Raises the error when fewer than count bytes are left.
    void Require(int64_t count, const char* what) const;
    [[noreturn]] void Fail(const QString& what) const;

private:
    QIODevice& m_Device;
    QString m_FileName;
    int64_t m_Size = 0;
};

// The library file header.
struct TCVPresetFileHeader
{
    char Tag[3] = {0, 0, 0};
    uint8_t Version = 0;
    int32_t Count = 0;
};
inline constexpr int32_t PresetFileHeaderSize = 8;
inline constexpr int32_t PresetNameLength = 255;              // UTF-16 units in the field
inline constexpr int32_t PresetNameFieldSize = 2 * PresetNameLength;
inline constexpr int32_t PresetNameMaxChars = PresetNameLength - 1;

QByteArray MakePresetFileHeader(const char* tag, uint8_t version, int32_t count);
// The fixed name field of the name (cut to 254 units, so a zero always ends it).
QByteArray MakePresetNameField(const QString& name);

struct TCVPresetKind;

// What AppendPresetItemToFile did.
enum class TPresetAppendResult : uint8_t {
    Appended,       // the item is in the file
    NotALibrary,    // an existing file of 8 bytes or less: nothing written
    OtherKind,      // an existing file of another tag or version: nothing written
};

// The whole items at the start of a library file: how many and where the last
// one ends.
struct TPresetWholeItems
{
    int32_t Count = 0;
    int64_t End = PresetFileHeaderSize;
};

// Appends one item (its bytes in the kind's layout) to a library file of the
// kind, creating the file when it does not exist. The new library is written
// beside the file and replaces it only when whole, so a failure (a full disk,
// a crash) leaves the file as it was. With whole, only those items are kept
// before the new one (what follows them is damage). Raises EFileError when the
// file cannot be written. dataOffset receives the file position of the item's
// byte dataStart (where its data begins).
TPresetAppendResult AppendPresetItemToFile(const TCVPresetKind& kind, const QString& fileName, const QByteArray& item,
                                           int32_t dataStart, int32_t& dataOffset,
                                           const TPresetWholeItems* whole = nullptr);

// What sets one kind of library apart.
struct TCVPresetKind
{
    const char* Tag;               // "PA2"
    uint8_t Version;               // 30
    QString Extension;             // ".pap"
    QString FolderName;            // "Papers"
    QString DefaultFileName;       // "Default Papers.pap"
    QString UserFileName;          // "Custom Papers.pap": the file of new items
    QString ImportDefaultName;     // what an imported factory-default-named file is called
    uint8_t CacheKind;             // TCVPresetCacheKind
    int32_t LoadErrorCode;         // ShowUnknownError code of a failed load
    int32_t StartupErrorCode;      // code of a failed start-up step
    const char* SplashText;        // "Papier wird geladen: %s"
    const char* ClashText;         // the name clash message
    int32_t NameFieldBack;         // bytes from the name field to the item's offset
    int64_t MinItemSize;           // the smallest item a file can hold
};

// Every item record begins with these fields.
struct TCVPresetItem
{
    virtual ~TCVPresetItem() = default;
    QString Name;       // the display name
    QString FileName;   // the library file the item lives in
    int32_t Offset = 0; // file position of the item's data
    QString StoredName; // the name as the file holds it (before translation)
    QString FactoryFile; // an item of the factory folder: its file relative to that folder
};

// Items of 8-bit pixels (papers, captured tips): int32 height, int32 width,
// the name field, then height x width bytes row by row from the top.
struct TCVGreyPresetItem : TCVPresetItem
{
    int32_t Height = 0;
    int32_t Width = 0;
};
QByteArray GreyItemBytes(const QString& name, int32_t width, int32_t height, const uint8_t* pixels);
class TCVPresetStream;
// Reads the head and name and checks the size against what is left.
void ReadGreyItemHead(TCVPresetStream& stream, TCVGreyPresetItem& item, const char* what);
// An 8-bit bitmap with the grey palette, white.
QImage CreateGreyWorkBitmap(const QSize& size);
// A new grey item of the kind's item type, not yet in any file.
template <class TItem>
std::unique_ptr<TItem> CreateGreyItem(const QString& name, int32_t width, int32_t height)
{
    auto item = std::make_unique<TItem>();
    item->Name = name;
    item->Width = width;
    item->Height = height;
    return item;
}

// Opens the item's library file at the item's data and lets read take it
// from there. Nothing happens when there is no item or its file is gone or
// cannot be opened; a read that fails because the file changed since it was
// listed ends quietly, keeping what read has stored so far.
void ReadPresetItemData(const TCVPresetItem* item, const std::function<void(TCVPresetStream& stream)>& read);

// The user's list of factory items taken out of a kind's library (the factory
// folder is never changed): one line an item, the factory file relative to the
// kind's factory folder, a tab and the stored name, with "%", tab and line ends
// written as %25, %09, %0D and %0A.
struct TCVRemovedFactoryItem
{
    QString File;
    QString Name;
    bool operator==(const TCVRemovedFactoryItem&) const = default;
};
// Keeps the well-formed, distinct entries in file order: a relative file
// without "." or ".." steps and a name of 1 to 254 units; anything else is
// left out.
std::vector<TCVRemovedFactoryItem> ParseRemovedFactoryItems(const QByteArray& text);
QByteArray FormatRemovedFactoryItems(const std::vector<TCVRemovedFactoryItem>& items);

// One preview per item, in item order, all of one size.
struct TCVPresetImageList
{
    QSize ImageSize {32, 32};
    std::vector<QImage> Images;
};

class TCVGenericPresetLibrary
{
public:
    explicit TCVGenericPresetLibrary(const TCVPresetKind& kind);
    virtual ~TCVGenericPresetLibrary();
    TCVGenericPresetLibrary(const TCVGenericPresetLibrary&) = delete;
    TCVGenericPresetLibrary& operator=(const TCVGenericPresetLibrary&) = delete;

    // Clamps the index to the list (an empty library gives -1); an unchanged
    // index does nothing; else stores it, lets the kind load the active
    // item's data and fires OnActiveItemChange.
    virtual void SetActiveIndex(int32_t index);
    int32_t GetActiveIndex() const { return m_ActiveIndex; }
    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    virtual bool RenameItem(int32_t index, const QString& newName);
    virtual bool DeleteItem(int32_t index);
    virtual bool LoadFromFile(const QString& fileName);
    virtual void Reload();
    virtual void Clear();
    virtual bool ImportFile(const QString& fileName);
    virtual void CheckDefaultFile();
    virtual int32_t IndexOfName(const QString& name) const;
    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate()
    {
        if (m_UpdateCount > 0)
            --m_UpdateCount;
    }
    int32_t UpdateCount() const { return m_UpdateCount; }

    // A stored name "!X!" (at least 3 characters) shows as the translation of
    // X in context -1, unless that is blank; any other name as stored.
    static QString GetDisplayName(const QString& storedName);
    int32_t IndexOfId(uint32_t id) const;

    TCVPresetItem* GetItem(int32_t index) const;
    // Puts the item in place of the one at the index (which is freed); the
    // library files are not touched. False outside the list or without an item.
    // A replacement of the same file and offset keeps the item's stored name
    // and factory file.
    bool ReplaceItem(int32_t index, std::unique_ptr<TCVPresetItem> item);
    // Nil when the active index is negative, else the item at the active
    // index clamped to the list.
    TCVPresetItem* GetActiveItemRecord() const;

    const TCVPresetKind& Kind() const { return m_Kind; }
    QString FactoryFolder() const;
    QString UserFolder() const;
    QString DefaultFilePath() const;
    QString UserFilePath() const;
    // Whether the file lies in the kind's factory folder, which is never changed.
    bool IsFactoryFile(const QString& fileName) const;
    // <user folder>/Removed factory items.txt
    QString RemovedFactoryListFile() const;

    TCVPresetImageList& PreviewImages() { return m_Previews; }
    const TCVPresetImageList& PreviewImages() const { return m_Previews; }
    void SetPreviewSize(const QSize& size) { m_Previews.ImageSize = size; }

    bool StartupFlag() const { return m_Startup; }
    void SetStartupFlag(bool value) { m_Startup = value; }
    // The text of the last failure of a library file (empty after success).
    const QString& LastError() const { return m_LastError; }

    std::function<void(TCVGenericPresetLibrary* sender)> OnChange;
    std::function<void(TCVGenericPresetLibrary* sender)> OnActiveItemChange;

protected:
    // Reads an item's head and name (the stored name) and checks that its data
    // fits into what is left; the stream then stands at the item's data.
    virtual std::unique_ptr<TCVPresetItem> ReadItemHead(TCVPresetStream& stream) = 0;
    // The size of an item's data.
    virtual int64_t ItemDataSize(const TCVPresetItem& item) const = 0;
    // A bitmap of the preview size in the kind's pixel format.
    virtual QImage CreateWorkBitmap() const = 0;
    // Reads the item's data and draws its preview into the bitmap.
    virtual void DrawPreview(TCVPresetItem& item, TCVPresetStream& stream, QImage& bitmap) = 0;
    // Moves past the item's data when its preview came from the cache.
    virtual void SkipItemData(TCVPresetItem& item, TCVPresetStream& stream);
    // Loads the active item's data (papers, tips, stamps).
    virtual void ActiveIndexChanged() {}

    void AppendItem(std::unique_ptr<TCVPresetItem> item);
    // Appends an item to the kind's user file and to the list (without
    // preview: the caller reloads). An existing name answers true and writes
    // nothing; a user file of 8 bytes or less answers false; one of another
    // tag or version is left alone (true). bytes is the item in the kind's
    // layout, its data beginning at dataStart.
    bool AddItemToUserFile(std::unique_ptr<TCVPresetItem> item, const QByteArray& bytes, int32_t dataStart);
    // The same for a grey item with its width x height pixels; false for an
    // item without pixels or of no size.
    bool AddGreyItemToUserFile(std::unique_ptr<TCVGreyPresetItem> item, const uint8_t* pixels);
    void SetActiveIndexField(int32_t index) { m_ActiveIndex = index; }
    void SetLastError(const QString& text) { m_LastError = text; }
    // Whether the file starts with this kind's tag and version; the header is
    // read into header.
    bool ReadHeader(TCVPresetStream& stream, TCVPresetFileHeader& header) const;
    // Reads the header's count checked against what is left of the file.
    int32_t CheckedCount(const TCVPresetStream& stream, const TCVPresetFileHeader& header) const;

private:
    QStringList ListKindFiles(const QString& folder) const;
    // Loads a factory file, marks its items as factory items and leaves out
    // those the user took out of the library.
    void LoadFactoryFile(const QString& fileName);
    void LoadRemovedFactoryList();
    bool AddRemovedFactoryItem(const TCVRemovedFactoryItem& entry);
    bool FactoryItemRemoved(const QString& file, const QString& storedName) const;
    // The factory file of an item relative to the factory folder, "" for an
    // item of the user's.
    QString FactoryFileOf(const TCVPresetItem& item) const;
    // A factory item is renamed as a copy in the user's library file of the
    // kind; the factory item is taken out of the library.
    bool RenameFactoryItem(TCVPresetItem& item, const QString& relative, const QString& newName);
    QString OwnFilePath() const;
    // The items of a library file of this kind that can be read whole, from
    // the first up to the first damaged one.
    TPresetWholeItems WholeItems(const QString& fileName);

    TCVPresetKind m_Kind;
    bool m_Startup = false;
    std::vector<std::unique_ptr<TCVPresetItem>> m_Items;
    TCVPresetImageList m_Previews;
    int32_t m_ActiveIndex = -1;
    int32_t m_UpdateCount = 0;
    QString m_LastError;
    std::vector<TCVRemovedFactoryItem> m_RemovedFactory;
};
