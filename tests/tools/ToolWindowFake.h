/*
 * Sets up a window whose shell hooks are lambdas bound to the object itself, so that what a tool
 * asks of the shell lands in plain fields a test can read. The constructor ties the view to the
 * document and then fills the global ToolShellLink, which the destructor empties again. One such
 * window may therefore live at a time, and a further hook has to be set after the window is built.
 * Layers are added through the same context the undo code uses, so UndoOnce can be checked against
 * them.
 */
#pragma once
// A document window for the tools that work on the document: the history's
// fake window (engine document, undo manager, guide list) that is also a
// tool window with a real view on the same document, and the tool link's
// hooks pointed at it.

#include "ToolsTestSupport.h"
#include "history/FakeDocumentWindow.h"

#include "engine/CVLayers.h"
#include "history/UndoLayerAccess.h"
#include "operations/PaintFormHelper.h"
#include "tools/ToolShellLink.h"

#include <QString>

#include <string>
#include <vector>

struct ToolDocumentWindow : TFakeDocumentWindow, TCVDocumentWindow
{
    QWidget Form;
    TFGERotableImageViewer* ViewW = nullptr;
    bool GuidesLocked = false;
    std::vector<QString> Messages;
    std::vector<std::string> Calls;
    float Zoom = 0;

    ToolDocumentWindow() : TFakeDocumentWindow(20, 100, 80, 72)
    {
        // The form is the Qt parent and deletes the view, so there is no delete here. Doc() comes
        // from a base, which outlives the members.
        ViewW = new TFGERotableImageViewer(&Form);
        Form.resize(320, 240);
        ViewW->setGeometry(0, 0, 300, 200);
        ViewW->SetDocument(&Doc());
        TCVToolShellLink& link = ToolShellLink;
        link = {};
        link.AreGuidesLocked = [this](TCVDocumentWindow*) { return GuidesLocked; };
        link.FindGuideAt = [this](TCVDocumentWindow*, int32_t x, int32_t y, int32_t tolerance) {
            // The first guide in list order within the tolerance wins, not the nearest: with
            // guides at 10 and 12, tolerance 4 and x = 12, the one at 10 is found if it comes
            // first.
            for (int32_t i = 0; i < GetGuideCount(); ++i) {
                const int32_t at = GetGuideKind(i) == kGuideVertical ? x : y;
                if (std::abs(at - GetGuidePosition(i)) <= tolerance)
                    return i;
            }
            return -1;
        };
        link.ShowMessage = [this](const QString& text) { Messages.push_back(text); };
        link.RefreshDocumentView = [this](TCVDocumentWindow*, int32_t mode) {
            Calls.push_back("view" + std::to_string(mode));
        };
        link.UpdatePalettesForDocument = [this](TCVDocumentWindow*, uint8_t flags, uint8_t rebuild) {
            Calls.push_back("palettes" + std::to_string(flags) + "," + std::to_string(rebuild));
        };
        link.SetDocumentZoom = [this](TCVDocumentWindow*, bool, float scale) {
            // The scale reaches the view as well, so later conversions between view and image
            // agree with the recorded zoom.
            Zoom = scale;
            ViewW->SetScale(scale);
        };
    }
    ~ToolDocumentWindow() override { ToolShellLink = {}; }

    TFGERotableImageViewer* Viewer() override { return ViewW; }
    TFGEDocument* Document() override { return &Doc(); }
    bool Closing() const override { return false; }
    void ViewerMouseDown(const TCVToolInput&) override {}
    void ViewerMouseMove(const TCVToolInput&) override {}
    void ViewerMouseUp(const TCVToolInput&) override {}
    void RefreshStatus() override {}

    TCVDocumentContext Context() { return UndoLayerContext(this); }

    // A layer of the colour type placed at (x, y), filled (0 leaves it transparent).
    TCVLayer* AddLayer(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colorType, TFGEColor fill)
    {
        TCVDocumentContext c = Context();
        AddBitmapLayer(&c, QStringLiteral("L"), w, h, colorType, fill, -1, 255, 0, bmBlend, false);
        TCVLayer* layer = GetActiveLayer(&c);
        // AddBitmapLayer takes a size but no place. Right and bottom are exclusive: (20, 10) with
        // 40 x 20 gives {20, 10, 60, 30}.
        layer->SetLocation({float(x), float(y), float(x + w), float(y + h)});
        return layer;
    }
    bool UndoOnce()
    {
        TCVChangedArea area;
        return Manager.Undo(area);
    }
};

inline TCVToolInput ImageInput(int32_t x, int32_t y, uint8_t button = 0)
{
    TCVToolInput input;
    input.ImageX = x;
    input.ImageY = y;
    input.ViewX = x;
    input.ViewY = y;
    input.Button = button;
    input.Shift = 8;
    return input;
}
