#pragma once
// A document window and a host for the tool tests: a real view on a small
// document, and a tool that logs what reaches it.

#include "engine/FGE_Document.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/GenericTool.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

struct FakeHost : TCVToolHost
{
    TCVDocumentWindow* Window = nullptr;
    bool Ready = true;
    bool Playback = false;
    bool Busy = false;
    bool Dragging = false;
    TFGEMemoryManager* Memory = nullptr;

    TCVDocumentWindow* ActiveDocumentForm() override { return Window; }
    bool IsReadyForUserAction() override { return Ready; }
    bool PlaybackActive() override { return Playback; }
    bool ToolBusy() override { return Busy; }
    void SetToolBusy(bool value) override { Busy = value; }
    bool ToolDragging() override { return Dragging; }
    void SetToolDragging(bool value) override { Dragging = value; }
    TFGEMemoryManager* MemoryManager() override { return Memory; }
};

// A top-level form holding the view, as the document window holds it.
struct FakeWindow : TCVDocumentWindow
{
    // The document outlives the form, whose view still refers to it while it is destroyed.
    TFGEDocument Doc {200, 100, 72};
    QWidget Form;
    TFGERotableImageViewer* View;
    bool IsClosing = false;
    std::vector<std::string> Log;
    std::vector<TCVToolInput> Inputs;
    int StatusRefreshes = 0;

    FakeWindow()
    {
        View = new TFGERotableImageViewer(&Form);
        Form.resize(320, 240);
        View->setGeometry(10, 10, 300, 200);
        View->SetDocument(&Doc);
    }
    TFGERotableImageViewer* Viewer() override { return IsClosing ? nullptr : View; }
    TFGEDocument* Document() override { return &Doc; }
    bool Closing() const override { return IsClosing; }
    void ViewerMouseDown(const TCVToolInput& input) override
    {
        Log.push_back("down");
        Inputs.push_back(input);
        ToolManager->PointerDown(this, input);
    }
    void ViewerMouseMove(const TCVToolInput& input) override
    {
        Log.push_back("move");
        Inputs.push_back(input);
        ToolManager->PointerMove(this, input);
    }
    void ViewerMouseUp(const TCVToolInput& input) override
    {
        Log.push_back("up");
        Inputs.push_back(input);
        ToolManager->PointerUp(this, input);
    }
    void RefreshStatus() override { ++StatusRefreshes; }
};

// A tool of one index of the tool table that logs its calls into a shared log.
class LoggingTool : public TCVGenericTool
{
public:
    LoggingTool(int32_t index, std::vector<std::string>* log) : FIndex(index), FLog(log)
    {
        SetDescription(ToolTable[size_t(index)]);
    }
    bool Acts = true;
    TCursor Cursor = 9995;
    std::vector<std::pair<uint16_t, TCVShiftSet>> TempKeys;

    void MouseDown(TCVDocumentWindow*, const TCVToolInput&) override { Note("down"); }
    void MouseMove(TCVDocumentWindow*, const TCVToolInput&) override { Note("move"); }
    void MouseUp(TCVDocumentWindow*, const TCVToolInput&) override { Note("up"); }
    void KeyDown(TCVDocumentWindow*, uint16_t& key, TCVShiftSet) override { Note("keydown" + std::to_string(key)); }
    void KeyUp(TCVDocumentWindow*, uint16_t& key, TCVShiftSet) override { Note("keyup" + std::to_string(key)); }
    void Activate(TCVDocumentWindow* w) override { Note(w ? "activate" : "activate(nil)"); }
    void Deactivate(TCVDocumentWindow* w) override { Note(w ? "deactivate" : "deactivate(nil)"); }
    void RecordStrokeStart() override { Note("start"); }
    void RecordStrokeEnd() override { Note("end"); }
    TCursor GetCursor() override { return Cursor; }
    bool CanAct() override { return Acts; }
    bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift) override
    {
        for (const auto& [k, sh] : TempKeys)
            if (k == key && sh == shift)
                return true;
        return false;
    }

private:
    void Note(const std::string& what)
    {
        if (FLog)
            FLog->push_back(std::to_string(FIndex) + ":" + what);
    }
    int32_t FIndex;
    std::vector<std::string>* FLog;
};

// Registers a logging tool class for every index; the tools log into log.
inline void RegisterLoggingTools(std::vector<std::string>* target)
{
    static std::vector<std::string>* log = nullptr;
    log = target;
    static const TCVToolFactory factories[ToolCount] = {
#define F(i) [] { return std::unique_ptr<TCVGenericTool>(new LoggingTool(i, log)); }
        F(0), F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10), F(11), F(12), F(13), F(14),
        F(15), F(16), F(17)
#undef F
    };
    for (int32_t i = 0; i < ToolCount; ++i)
        RegisterToolClass(i, factories[i]);
}

inline void UnregisterToolClasses()
{
    for (int32_t i = 0; i < ToolCount; ++i)
        RegisterToolClass(i, nullptr);
}

// The global tool manager with eighteen logging tools for the length of a test.
struct ToolSetup
{
    std::vector<std::string> Log;
    FakeHost Host;
    std::unique_ptr<TCVToolManager> Manager;

    ToolSetup()
    {
        SetToolHost(&Host);
        Manager = std::make_unique<TCVToolManager>();
        ToolManager = Manager.get();
        // Created through the class registry, as the program does.
        RegisterLoggingTools(&Log);
        Manager->CreateTools();
        Log.clear();
    }
    ~ToolSetup()
    {
        UnregisterToolClasses();
        ToolManager = nullptr;
        SetToolHost(nullptr);
    }
    LoggingTool* Tool(int32_t index) { return static_cast<LoggingTool*>(Manager->Tool(index)); }
};
