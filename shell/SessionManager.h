#pragma once

// The one process-wide record of the application's state: starting, running
// or closing; whether a tool operation or a pointer drag holds a document;
// whether recorded events play back; which document window is active; the
// last settings of the new-image dialog; and the recent-files list. It saves
// and restores the session file at shut-down and start-up.

#include "dialogs/NewImageFormUnit.h"
#include "history/DocumentWindowAccess.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "shell/FileMRUManager.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TGenericXMLParserUTF8;

// Application states.
enum : uint8_t { asStarting = 0, asRunning = 1, asClosing = 2 };

// The active document id after a document window closed.
inline constexpr int32_t ClosedDocumentId = -100;

class TCVSessionManager : public TCVPaintCoreSession
{
public:
    // The new-image dialog's last settings: the dialog's own record.
    using TCVNewDocumentSettings = ::TCVNewDocumentSettings;

    TCVSessionManager();
    ~TCVSessionManager() override;
    TCVSessionManager(const TCVSessionManager&) = delete;
    TCVSessionManager& operator=(const TCVSessionManager&) = delete;

    void Reset();

    int32_t ActiveDocumentId() const { return m_ActiveDocumentId; }
    // Tells the active tool, hides the old window's selection outline,
    // stores the id and fires OnActiveDocumentChange; nothing for the
    // current id.
    void SetActiveDocument(int32_t id);
    std::function<void(TCVSessionManager* sender)> OnActiveDocumentChange;

    bool ToolOperationBusy() const { return m_ToolOperationBusy; }
    void SetToolOperationBusy(bool value) { m_ToolOperationBusy = value; }
    bool PointerDragBusy() const override { return m_PointerDragBusy; }
    void SetPointerDragBusy(bool value) override { m_PointerDragBusy = value; }
    void ResetBusyState();

    bool EventPlayback() const override { return m_EventPlayback; }
    void SetEventPlayback(bool value) { m_EventPlayback = value; }

    uint8_t ApplicationState() const { return m_ApplicationState; }
    void SetApplicationState(uint8_t state);
    bool IsApplicationReady() const;

    TCVNewDocumentSettings* GetNewDocumentSettings() { return &m_NewDocumentSettings; }
    TCVFileMRUManager* FileMRU() const { return m_FileMRU.get(); }

    // The session file in the profile folder; failures are swallowed.
    void SaveSession();
    void LoadSession();
    static QString SessionFilePath();

private:
    int32_t m_ActiveDocumentId = -1;
    bool m_ToolOperationBusy = false;
    bool m_PointerDragBusy = false;
    TCVNewDocumentSettings m_NewDocumentSettings;
    uint8_t m_ApplicationState = asStarting;
    bool m_EventPlayback = false;
    std::unique_ptr<TCVFileMRUManager> m_FileMRU;
};

// The one instance (nil outside the process managers' lifetime).
extern TCVSessionManager* SessionManager;

// The active presets of the libraries the session reaches through hooks:
// 0 gradient, 1 image stamp, 2 custom shape (the paper library it reaches
// directly). Name answers the active item's name (empty when none); Select
// makes the named item active (false when not found). An empty entry is left
// out of the file and ignored when read.
struct TSessionPresetAccess
{
    std::function<QString()> Name;
    std::function<bool(const QString& name)> Select;
};
inline constexpr int32_t SessionPresetHookCount = 3;
extern TSessionPresetAccess SessionPresets[SessionPresetHookCount];
