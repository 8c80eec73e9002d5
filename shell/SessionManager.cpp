/*
 * Keeps the application state, the busy flags and the active document id, and hands the session
 * file to the routines that read and write it. A document switch runs in a fixed order: the active
 * tool, the old window's outline, the stored id, then the change handler. The busy flags are plain
 * values that callers set and clear; nothing here locks.
 */
#include "shell/SessionManager.h"

#include "foundation/AppEnvironment.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionImportExportLib.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"

TCVSessionManager* SessionManager = nullptr;
TSessionPresetAccess SessionPresets[SessionPresetHookCount];

TCVSessionManager::TCVSessionManager()
{
    Reset();
    m_FileMRU = std::make_unique<TCVFileMRUManager>();
}

TCVSessionManager::~TCVSessionManager() = default;

void TCVSessionManager::Reset()
{
    m_ActiveDocumentId = -1;
    // Drops the installed handler too, so one has to be installed again after a reset.
    OnActiveDocumentChange = nullptr;
    m_ToolOperationBusy = false;
    m_PointerDragBusy = false;
    m_ApplicationState = asStarting;
    m_EventPlayback = false;
    m_NewDocumentSettings.Width = -1;
    m_NewDocumentSettings.Height = -1;
}

void TCVSessionManager::SetActiveDocument(int32_t id)
{
    if (id == m_ActiveDocumentId)
        return;
    TPaintForm* oldWindow = FindDocumentFormById(m_ActiveDocumentId);
    TPaintForm* newWindow = FindDocumentFormById(id);
    // While the tool is told, ActiveDocumentId still answers the old id; the handler at the end
    // already sees the new one.
    if (ToolManager != nullptr && ToolManager->ActiveTool() != nullptr)
        ToolManager->ActiveTool()->DocumentChanged(oldWindow, newWindow);
    if (oldWindow != nullptr)
        SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, oldWindow, false);
    m_ActiveDocumentId = id;
    if (OnActiveDocumentChange)
        OnActiveDocumentChange(this);
}

void TCVSessionManager::ResetBusyState()
{
    m_ToolOperationBusy = false;
    m_PointerDragBusy = false;
}

void TCVSessionManager::SetApplicationState(uint8_t state)
{
    if (state != m_ApplicationState)
        m_ApplicationState = state;
}

bool TCVSessionManager::IsApplicationReady() const
{
    return IsReadyForUserAction();
}

QString TCVSessionManager::SessionFilePath()
{
    // The base folder has to end in a separator, since none is added here.
    return AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0/Current Session.xml");
}

void TCVSessionManager::SaveSession()
{
    try {
        SaveSessionFile(SessionFilePath());
    } catch (...) {
    }
}

void TCVSessionManager::LoadSession()
{
    try {
        // A false result is dropped just like an exception, so an unreadable session does not stop
        // the caller.
        LoadSessionFile(SessionFilePath());
    } catch (...) {
    }
}
