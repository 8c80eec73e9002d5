#pragma once

// One run of a plug-in on behalf of a user command: the command bracket, the
// locked interface, the run's undo step, a text layer rasterised first, the
// views held still, the pixels outside the selection put back, the modified
// state, the palettes and the recorded event -- each chosen by the run
// profile the caller passes.

#include <QString>

#include <cstdint>
#include <vector>

class TCVDocumentWindowAccess;
struct TCVAreaIteratorForm;
class TCVUndoRedoManager;
class TCVDocumentViewAccess;
struct TCVHistoryItem;

// Run profile bits.
enum : uint16_t {
    rpMarkModified = 1,
    rpClearModified = 2,
    rpRasterizeText = 4,
    rpLockViews = 8,
    rpRestoreUnselected = 16,
    rpRecordedOnly = 32,
    rpUndoStep = 64,
    rpRefreshActive = 128,
    rpValidateSelection = 256,
};

// The profiles of the callers.
inline constexpr uint16_t kProfileFilter = 125;
inline constexpr uint16_t kProfileOpenFile = 392;
inline constexpr uint16_t kProfileSaveFile = 10;

// Plug-in change flags (the plug-in manager's byte).
enum : uint8_t {
    pcDocumentCreated = 1,
    pcDocumentMade = 2,
    pcSelectionChanged = 4,
    pcStoredSelection = 8,
    pcIteratorRan = 16,
    pcUndoRecorded = 32,
    pcImpasto = 64,
};

// What an area iterator needs of the window (its selection, its view's
// update bracket); a form without a view for none.
TCVAreaIteratorForm PluginIteratorForm(TCVDocumentWindowAccess* window);

// Result codes besides the plug-in's own.
inline constexpr int32_t kRunNotCalled = -3;
inline constexpr int32_t kRunFailed = -1;

class TCVPlugInProcessor
{
public:
    // The window the run works on; nullptr for runs without a document.
    explicit TCVPlugInProcessor(TCVDocumentWindowAccess* window);

    // True when the plug-in ran and returned 0.
    bool Execute(int32_t pluginIndex, int32_t command, bool recordEvent, uint16_t profile);
    int32_t ResultCode() const { return m_ResultCode; }

    void WarnSaveLimits(bool isSaver, uint8_t capabilities);
    void BeginUndo(const QString& name, uint16_t profile);
    bool PrepareTextLayer(uint16_t profile);
    void BeginViews(uint16_t profile);
    void FinishUndo(bool failed, uint16_t profile);
    void EndViews(uint16_t profile);
    void RestoreUnselected(uint16_t profile);
    void UpdateModifiedState(uint16_t profile);
    void UpdatePalettes(uint16_t profile);
    void RecordRun(int32_t pluginIndex, uint16_t profile);

private:
    // The view of a window whose failed run was put back shows it again.
    void RefreshRestoredView();

    TCVDocumentWindowAccess* m_Window;
    TCVUndoRedoManager* m_UndoManager;
    const TCVHistoryItem* m_HistoryStep = nullptr;
    int32_t m_ResultCode = -1;
    bool m_RestoredFailedRun = false;
    // The views whose update lock the run holds.
    std::vector<TCVDocumentViewAccess*> m_LockedViews;
};
