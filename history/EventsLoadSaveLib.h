#pragma once
// Event files (".CVE"): the recorded events of one document with a small
// head carrying a per-file mask byte, an optional 128 x 128 preview, a
// protection block (free, play-only or password) and one masked block per
// event record.
//
// The reader is all-or-nothing: the records go into a holder of its own and
// are adopted only when the whole file was read; a damaged file leaves the
// holder empty. The writer builds the file in memory and writes it beside
// the target, renaming it over the target only when it is whole.

#include "history/EventGenericEvent.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TCVEventHolder;

// Block types.
enum : uint8_t {
    ebPreview = 1,
    ebEvent = 2,
    ebProtection = 3,
};

// Protection modes of the protection block.
enum : uint8_t {
    epmNone = 0,
    epmPlayOnly = 1,
    epmPassword = 2,
};

inline constexpr int32_t kEventFileHeaderSize = 8;
inline constexpr int32_t kEventFileHeadSize = 9;
inline constexpr int32_t kEventBlockHeaderSize = 5;
inline constexpr int32_t kEventProtectionSize = 26;
inline constexpr int32_t kEventPreviewSide = 128;
inline constexpr int32_t kEventPreviewSize = 13 + kEventPreviewSide * kEventPreviewSide * 3;
// The highest head level this program writes and plays without asking.
inline constexpr uint8_t kEventFileLevel = 2;

// File error numbers.
enum : int32_t {
    kEventFileWriteError = 10001,
    kEventFileHeadError = 10006,
    kEventFileReadError = 10008,
    kEventFileMissing = 10009,
};

// What the file routines report through and ask of the program. Empty hooks
// report nothing; an empty newer-version question answers No.
struct TCVEventFileServices
{
    // ShowFileError (number, file name without folder).
    std::function<void(int32_t code, const QString& name)> ShowFileError;
    // The translated missing-entries message with the file name (without folder).
    std::function<void(const QString& name)> ShowMissingEntries;
    // The newer-version question (GetNewerVersionQuestion); true for Yes.
    std::function<bool()> AskPlayNewerVersion;
    // The progress bar's step count and one step.
    std::function<void(int32_t count)> SetProgressSteps;
    std::function<void()> ProgressStep;
    // A load-image record with the opened file's bytes after its own; the
    // record unchanged when the file cannot be embedded.
    std::function<TCVEventRecord(const TCVEventRecordView& record)> EmbedLoadImageFile;
};

extern TCVEventFileServices EventFileServices;

// Seeds the generator of the mask byte and the random fields (a fixed seed
// gives the same file twice); seeded from the clock otherwise.
void SeedEventFileRandom(uint32_t seed);

// The question for a file of a higher level, before translation: German for
// the German language ids, English otherwise.
QString GetNewerVersionQuestion(int32_t languageId);

struct TCVEventFileOptions
{
    // A 128 x 128 picture of the document (scaled to that size otherwise);
    // no preview block when null.
    const QImage* Preview = nullptr;
    bool ShowProgress = false;
    uint8_t ProtectionMode = epmNone;
    // Mode 2: HashWideString of the full-access password.
    uint32_t PasswordHash = 0;
    bool EmbedFiles = false;
};

// The file's bytes for the holder's records.
QByteArray BuildEventFile(const TCVEventHolder& holder, const TCVEventFileOptions& options);
// Writes the file (temporary file beside it, then renamed over it). A
// failure is reported (10001) and answers false; an existing file stays.
bool WriteEventFile(const TCVEventHolder& holder, const QString& fileName, const TCVEventFileOptions& options);

// Reading.
enum class TCVEventFileResult {
    Ok,
    MissingEntries, // too short, wrong magic or version, no image among the first records
    HeadVersion,    // head version not 1
    Declined,       // a newer level and the user answered No
    Damaged,        // a short or inconsistent block
};

// Reads the bytes into the holder: on success the holder holds a store
// record, the file's records and a restore record, with the protection of
// the file; otherwise it is empty and free. Reports nothing.
TCVEventFileResult ParseEventFile(const QByteArray& bytes, TCVEventHolder& holder);
// Replaces the holder's records with the file's and sets its protection;
// reports a failure (and the holder is then empty). True on success.
bool ReadEventFile(TCVEventHolder* holder, const QString& fileName);

// The masked copies: every byte XORed with the mask.
void WriteMasked(QByteArray& out, const void* buffer, int64_t count, uint8_t mask);
void ReadMasked(const uint8_t* in, void* buffer, int64_t count, uint8_t mask);
