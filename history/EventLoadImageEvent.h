#pragma once
// An image file opened into a new document. In event files the record can
// carry the file itself after its fields, so that the recording replays on
// a machine that does not have the file.
//
// The embedded file is outside data: on replay it is written under its
// bare file name (no folders, no "." or "..", no control characters) into a
// fresh private folder (0700) of the temporary folder, created exclusively,
// and that file and folder alone are removed afterwards. A recorded path is
// opened only when it is absolute and the user agrees; without a file the
// replay makes a blank stand-in document of the recorded size.

#include "history/EventGenericEvent.h"

#include <QByteArray>
#include <QString>

// The largest file embedded into an event file (10 MiB).
inline constexpr int64_t kLoadImageMaxEmbeddedSize = 10485760;
// The largest side of a stand-in document.
inline constexpr int32_t kLoadImageMaxSide = 24999;
// The most layers a stand-in document gets besides its first.
inline constexpr int32_t kLoadImageMaxExtraLayers = 999;

class TCVLoadImageEvent : public TCVGenericEventObject
{
public:
    static constexpr uint32_t Size = 535;

    TCVLoadImageEvent() : TCVGenericEventObject(ekLoadImage) {}

    // The 535 bytes of the fields; the embedded size is written as 0.
    void WriteData(uint8_t* block) const override;
    // The fields and, when the embedded size is above 0, that many bytes of
    // the file after them (a block shorter than that is refused).
    void ReadData(const uint8_t* block, uint32_t size) override;
    uint32_t DataSize() const override { return Size; }
    void Execute() override;

    // The size of the file when it is a regular file of at most 10 MiB;
    // 0 otherwise.
    static int64_t EmbeddableSize(const QString& fileName);
    // For the event-file writer: the record with the file of its path
    // appended (its embedded-size field set); the record as it is when the
    // file cannot be embedded. False for another kind or an empty record.
    // Only a file the user opened in this program in this session is read
    // (NoteOpenedFile); a record that already carries a file keeps those
    // bytes. A path that came in with a received record is never read.
    static bool EmbedFile(const TCVEventRecordView& record, TCVEventRecord& result);
    // The user opened this file with the program's open command: from now
    // on until the program ends its load records may embed it.
    static void NoteOpenedFile(const QString& fileName);
    // The name an embedded file is written under: the part after the last
    // "/" or "\"; empty when that is empty, "." or "..", holds a control
    // character or cannot be written exactly as a file name.
    static QString SafeFileName(const QString& path);

    // The opened file's full name.
    QString Path;
    int32_t Width = 300;
    int32_t Height = 300;
    int32_t Resolution = 72;
    // The document window's background type (2, 3 or 1).
    int32_t BackgroundType = 2;
    // The layer count - 1.
    int32_t ExtraLayers = 0;
    int32_t ActiveLayer = 0;
    // The bytes of the embedded file of the record last read.
    QByteArray Embedded;

private:
    // The file the replay opens; empty for none. extracted: the copy of
    // the embedded file, when there is one.
    QString ResolveFile(const QString& extracted) const;
    void CreateStandIn();
};
