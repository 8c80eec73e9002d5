// Undo and redo bring every document back exactly. Seeded sequences of the
// program's own commands (the menu items, the layer and selection palettes'
// handlers and the replay paths of the dialog commands) run on a document
// with a background, a layer with relief, a group of two, a text layer and a
// saved selection; afterwards the history is walked: a jump to the first
// step gives the start, a jump to the last the end, and single steps back
// and forth give the document each command left. The events the commands
// recorded, saved as an event file and played into a new start document,
// give the end document too. A failure prints the seed and the shortest
// failing part of its sequence. CORVENNA_UNDO_SEQUENCES
// (scripts/stress) sets how many seeds run; the directed tests below hold
// the shortest sequences of faults this walk found.
#include "ShellTestSupport.h"
#include "support/ModalDriver.h"
#include "history/LayerDocumentState.h"

#include "dialogs/CanvasSizeFormUnit.h"
#include "dialogs/FillLayerFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "files/ClipboardManager.h"
#include "history/DocumentEventServices.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventNewImageEvent.h"
#include "history/EventServices.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "operations/TextRendererLib.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/SelectionPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "foundation/CVSecretStore.h"
#include "foundation/MessageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "paintcore/RandomLib.h"
#include "shell/EventWiring.h"
#include "shell/ShellWiring.h"
#include "tools/BrushToolCursorManager.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"

#define QTEST_QPA_MOUSE_HANDLING
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using history_test::LayerStateOf;
using history_test::TLayerDocumentState;

enum TOpKind : uint8_t {
    opNewLayer,
    opNewGroup,
    opDuplicate,
    opDelete,
    opMoveUp,
    opMoveDown,
    opMoveToFront,
    opMoveToBack,
    opOpacity,
    opBlendMode,
    opProperties,
    opRasterize,
    opSelectContent,
    opMergeDown,
    opMergeVisible,
    opFlatten,
    opUngroup,
    opLockMembers,
    opRemoveImpasto,
    opMirrorLayer,
    opCrop,
    opCopy,
    opCut,
    opClear,
    opPaste,
    opCopyMerged,
    opImageSize,
    opResolution,
    opCanvasSize,
    opFill,
    opRotate,
    opFlip,
    opSelectAll,
    opDeselect,
    opInvert,
    opSaveSelection,
    opNewSelection,
    opDeleteSelection,
    opLoadSelection,
    opContract,
    opActivateSelection,
    opStroke,
    opRectangle,
    opCount
};

const char* const kOpNames[opCount] = {
    "NewLayer",     "NewGroup",     "Duplicate",   "Delete",        "MoveUp",        "MoveDown",
    "MoveToFront",  "MoveToBack",   "Opacity",     "BlendMode",     "Properties",    "Rasterize",
    "SelectContent", "MergeDown",   "MergeVisible", "Flatten",      "Ungroup",       "LockMembers",
    "RemoveImpasto", "MirrorLayer", "Crop",        "Copy",          "Cut",           "Clear",
    "Paste",        "CopyMerged",   "ImageSize",   "Resolution",    "CanvasSize",    "Fill",
    "Rotate",       "Flip",         "SelectAll",   "Deselect",      "Invert",        "SaveSelection",
    "NewSelection", "DeleteSelection", "LoadSelection", "Contract", "ActivateSelection", "Stroke",
    "Rectangle"};

// One command of a sequence: the layer made active first (a row click in
// the layer palette; a value at or above 1000 activates nothing) and two
// free values the command maps onto its own choices.
struct TOp {
    TOpKind Kind = opNewLayer;
    uint32_t Target = 1000;
    uint32_t A = 0;
    uint32_t B = 0;
};

std::string Describe(const std::vector<TOp>& ops)
{
    std::ostringstream out;
    for (size_t i = 0; i < ops.size(); ++i) {
        const TOp& op = ops[i];
        if (i > 0)
            out << ", ";
        if (op.Target < 1000)
            out << "@" << op.Target << " ";
        out << kOpNames[op.Kind] << "(" << op.A << "," << op.B << ")";
    }
    return out.str();
}

std::vector<TOp> GenerateOps(uint32_t seed, int32_t maxSteps)
{
    std::mt19937 random(seed);
    const int32_t count = 1 + int32_t(random() % uint32_t(maxSteps));
    std::vector<TOp> ops;
    for (int32_t i = 0; i < count; ++i) {
        TOp op;
        op.Kind = TOpKind(random() % opCount);
        op.Target = random() % 3 == 0 ? 1000 : random() % 12;
        op.A = random() % 1000;
        op.B = random() % 1000;
        ops.push_back(op);
    }
    return ops;
}

// The document without the pixel format of empty bitmaps, which is not
// worth keeping.
TLayerDocumentState WithoutEmptyFormats(TLayerDocumentState state)
{
    for (history_test::TLayerState& layer : state.Layers)
        if (layer.Width == 0 || layer.Height == 0)
            layer.Format = 0;
    return state;
}

// What the walk compares: the document without the active layer and the
// active saved selection, which not every step records.
TLayerDocumentState Comparable(TLayerDocumentState state)
{
    state.Active = -1;
    state.ActiveSaved = -1;
    return WithoutEmptyFormats(std::move(state));
}

// The state with layers and saved selections named by their place instead
// of their ids, which every new document numbers anew.
TLayerDocumentState WithoutIds(TLayerDocumentState state)
{
    std::map<int32_t, int32_t> places;
    for (size_t i = 0; i < state.Layers.size(); ++i)
        places[state.Layers[i].Id] = int32_t(i);
    const auto place = [&places](int32_t id) { return id < 0 ? -1 : places.count(id) ? places[id] : -2; };
    for (history_test::TLayerState& layer : state.Layers) {
        layer.Id = place(layer.Id);
        layer.ParentId = place(layer.ParentId);
        for (int32_t& child : layer.ChildIds)
            child = place(child);
    }
    for (size_t i = 0; i < state.Saved.size(); ++i)
        state.Saved[i].Id = int32_t(i);
    return state;
}

// A group's child list runs from its topmost member down, directly below it
// in the stack; empty when every group's does.
std::string ChildOrderProblem(const TLayerDocumentState& state)
{
    for (size_t g = 0; g < state.Layers.size(); ++g) {
        const std::vector<int32_t>& children = state.Layers[g].ChildIds;
        for (size_t p = 0; p < children.size(); ++p)
            if (p + 1 > g || state.Layers[g - p - 1].Id != children[p])
                return "left the child list of group " + std::to_string(state.Layers[g].Id) + " out of stack order";
    }
    return {};
}

// The lines of the two printed states that differ.
std::string Difference(const TLayerDocumentState& expected, const TLayerDocumentState& found)
{
    const auto lines = [](const TLayerDocumentState& state) {
        std::ostringstream text;
        text << state;
        std::vector<std::string> result;
        std::istringstream in(text.str());
        for (std::string line; std::getline(in, line);)
            result.push_back(line);
        return result;
    };
    const std::vector<std::string> a = lines(expected), b = lines(found);
    std::ostringstream out;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : std::string(), y = i < b.size() ? b[i] : std::string();
        if (x != y)
            out << "expected: " << x << "\nfound:    " << y << "\n";
    }
    return out.str();
}

class UndoRedoSequenceTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        RegisterTextRenderer();
        ShellSeams.Session.ActiveDocumentId = [] { return SessionManager->ActiveDocumentId(); };
        ShellSeams.Session.SetActiveDocument = [](int32_t id) { SessionManager->SetActiveDocument(id); };
        SessionManager->OnActiveDocumentChange = [](TCVSessionManager*) { MainForm->ActiveDocumentChanged(); };
        InstallShellWiring();
        InstallMessageEventFilter();
        // The program runs: brush strokes and the selection tool work on the
        // window through the pointer, the tools and the brush engine.
        SessionManager->SetApplicationState(asRunning);
        ShellSeams.Presets.CreatePaintCore();
        m_Input = std::make_unique<TCVInputControllerManager>();
        InputControllerManager = m_Input.get();
        m_Input->CreateDevices();
        m_Tools = std::make_unique<TCVToolManager>();
        ToolManager = m_Tools.get();
        ToolManager->CreateTools();
        ColorManager = &m_Colors;
        ClipboardManager = &m_Clipboard;
        // The painter sees the warning about an empty selection (Contract
        // and loading an empty saved selection show it) and answers it.
        if (PreferencesManager == nullptr) {
            m_Preferences = std::make_unique<TCVPreferencesManager>();
            PreferencesManager = m_Preferences.get();
        }
        m_HideNoneSelected = PreferencesManager->GetPreferences()->HideNoneSelectedWarning;
        PreferencesManager->GetPreferences()->HideNoneSelectedWarning = false;
        // A history long enough for the longest sequence.
        m_HistoryCount = PreferencesManager->GetPreferences()->UndoHistoryCount;
        PreferencesManager->GetPreferences()->UndoHistoryCount = 100;
        m_Layers = std::make_unique<TLayerPaletteFrame>(m_Form.get());
        LayerPaletteFrame = m_Layers.get();
        m_Selections = std::make_unique<TSelectionPaletteFrame>(m_Form.get());
        SelectionPaletteFrame = m_Selections.get();
        // The Edit and Image menu commands replay while the brush palette is there.
        m_Brushes = std::make_unique<TBrushPaletteFrame>(m_Form.get());
        BrushPaletteFrame = m_Brushes.get();
        // The painter's answers to the questions the commands ask; while
        // events play, the program's own dialogs take the recorded values.
        const TLayerPaletteServices program = LayerPaletteServices;
        LayerPaletteServices.AskDeleteLayer = [](const QString&) { return laYes; };
        LayerPaletteServices.AskDeleteGroup = [this](const QString&) { return m_DeleteGroupAnswer; };
        LayerPaletteServices.LayerPropertiesDialog = [this, program](bool group, QString& name, uint32_t& label) {
            if (SessionManager->EventPlayback())
                return program.LayerPropertiesDialog(group, name, label);
            name = QStringLiteral("Umbenannt %1").arg(m_Answer);
            label = uint32_t(m_Answer % 8);
            return true;
        };
        LayerPaletteServices.LockGroupedLayersDialog = [this](uint8_t& flags) {
            flags = uint8_t(m_Answer % 8);
            return true;
        };
        SelectionPaletteServices.AskDeleteSelection = [](const QString&) { return true; };
        // The commands record their events; a recorded session saves as an
        // event file and plays into a new start document.
        CreateEventManager();
        EventManager->RegisterEventClasses();
        DocumentEventServices.ReplayNewImage = [this] { m_Played = StartDocument(); };
        EventCommandHooks.RunSaveOptionsDialog = [](TEventSaveOptionsForm&) {};
        EventCommandHooks.ShowPlaybackReport = [](const QString&, const QString&, const QString&) { return QString(); };
        ImageCommandServices.AskWarning = [](const QString&) { return true; };
        m_SavedImageServices = ImageCommandServices;
        m_Colors.SetForegroundColor(TEngineColor(0xC02010));
        m_Colors.SetBackgroundColor(TEngineColor(0x1040E0));
    }
    void TearDown() override
    {
        if (PaintCore != nullptr)
            WaitForStrokeEnd();
        CloseDocuments();
        ToolManager = nullptr;
        m_Tools.reset();
        InputControllerManager = nullptr;
        m_Input.reset();
        ShellSeams.Presets.FreePaintCore();
        ViewUpdateHook = nullptr;
        TCVBrushToolCursorManager::CurrentTip = nullptr;
        TCVBrushToolCursorManager::CurrentBrushSize = nullptr;
        UnregisterToolClasses();
        LayerPaletteFrame = nullptr;
        m_Layers.reset();
        SelectionPaletteFrame = nullptr;
        m_Selections.reset();
        BrushPaletteFrame = nullptr;
        m_Brushes.reset();
        ClipboardManager = nullptr;
        ColorManager = nullptr;
        PreferencesManager->GetPreferences()->HideNoneSelectedWarning = m_HideNoneSelected;
        PreferencesManager->GetPreferences()->UndoHistoryCount = m_HistoryCount;
        if (m_Preferences) {
            PreferencesManager = nullptr;
            m_Preferences.reset();
        }
        ImageCommandServices = TImageCommandServices {};
        FillLayerFormServices = TFillLayerFormServices {};
        LayerPaletteServices = TLayerPaletteServices {};
        SelectionPaletteServices = TSelectionPaletteServices {};
        SetTextRendererFactory(nullptr);
        EventCommandHooks = TCVEventCommandHooks {};
        DocumentEventServices.ReplayNewImage = nullptr;
        FreeEventManager();
        EventServices = TCVEventServices {};
        ShellFixture::TearDown();
    }

    void CloseDocuments()
    {
        m_Layers->DetachDocument();
        m_Selections->DetachDocument();
        for (QMdiSubWindow* sub : m_Form->MdiArea()->subWindowList())
            delete sub;
        QCoreApplication::processEvents();
    }

    // 80 x 60, bottom first: a white background; "Relief", a layer of
    // 40 x 30 at (10, 8) with colour and relief; the group "Gruppe" holding
    // "Unten" and "Oben"; the text layer "Text". The saved selection
    // "Auswahl 1" covers (5, 5) .. (45, 35). The history starts here.
    TPaintForm* StartDocument()
    {
        TPaintForm* window = NewDocument(80, 60);
        TCVDocumentContext* c = window->Context();
        AddBitmapLayer(c, QStringLiteral("Relief"), 40, 30, pfRGBA, 0x80336699u, -1, 255, 0, bmBlend, false);
        TCVLayer* relief = GetActiveLayer(c);
        relief->SetLocation({10, 8, 50, 38});
        relief->AllocateImpasto();
        FillMapRect(relief->ReliefBitmap(), 5, 5, 30, 20, 0x40302010u);
        AddGroupLayer(c, QStringLiteral("Gruppe"), -1, 0, false);
        AddBitmapLayer(c, QStringLiteral("Unten"), 80, 60, pfRGBA, 0, -1, 255, 0, bmBlend, true);
        FillMapRect(GetActiveLayer(c)->Bitmap(), 20, 20, 60, 50, 0xFF10A040u);
        SetActiveLayerIndex(c, 3);
        AddBitmapLayer(c, QStringLiteral("Oben"), 30, 20, pfRGBA, 0xC0F0E010u, -1, 200, 0, bmMultiply, true);
        GetActiveLayer(c)->SetLocation({40, 30, 70, 50});
        SetActiveLayerIndex(c, 1);
        AddTextLayer(c, QStringLiteral("Text"), -1, 255, 0, bmBlend, false);
        auto* text = static_cast<TCVTextLayer*>(GetActiveLayer(c));
        text->SetLines({QStringLiteral("Hallo"), QStringLiteral("Welt")});
        text->SetFontSize(12);
        text->SetLocation({8, 40, 48, 58});
        text->RenderText();
        SetSelectionRect(c, {5, 5, 45, 35}, 255);
        SaveSelectionAs(window, QStringLiteral("Auswahl 1"));
        Deselect(c);
        SetActiveLayerIndex(c, 1);
        GetDocumentUndoManager(window)->Reset(QStringLiteral("Neu"));
        // The painter's session begins with the new image.
        window->EventHolder()->Clear();
        TCVNewImageEvent image;
        image.Width = 80;
        image.Height = 60;
        window->EventHolder()->AddRecord(image.MakeRecord());
        m_Layers->AttachActiveDocument();
        m_Selections->AttachActiveDocument();
        m_Input->SetActiveForm(window);
        window->FGE()->setMouseTracking(true);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window->FGE()));
        // Built behind the view's back: the view renders it anew, as after
        // a command.
        RefreshDocumentView(window, 1);
        return window;
    }

    // Lets the drawing thread hand every queued point over and the stroke end.
    static void WaitForStrokeEnd()
    {
        QElapsedTimer timer;
        timer.start();
        while ((PaintCore->PointsHolder->Points->Count() > 0 || SessionManager->ToolOperationBusy())
               && timer.elapsed() < 20000)
            QTest::qWait(2);
    }

    // The view point of an image point.
    static QPoint At(TPaintForm* form, int32_t x, int32_t y)
    {
        const QPoint control = form->FGE()->ImageToControl(QPoint(x, y));
        const double ratio = form->FGE()->DevicePixelRatio();
        return QPoint(int32_t(control.x() / ratio), int32_t(control.y() / ratio));
    }

    // A drag of the mouse with the tool, delivered to the view.
    void Drag(TPaintForm* form, int32_t tool, std::initializer_list<QPoint> imagePoints)
    {
        ToolManager->SelectTool(tool);
        QWidget* view = form->FGE();
        const QPoint first = At(form, imagePoints.begin()->x(), imagePoints.begin()->y());
        QTest::mouseMove(view, first);
        QTest::mousePress(view, Qt::LeftButton, {}, first);
        QPoint last = first;
        for (auto it = imagePoints.begin() + 1; it != imagePoints.end(); ++it) {
            last = At(form, it->x(), it->y());
            QTest::mouseMove(view, last);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, last);
        WaitForStrokeEnd();
    }

    void Trigger(const char* name)
    {
        QAction* item = m_Form->FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        // A shortcut reaches the command whatever the menu showed last.
        item->setEnabled(true);
        item->trigger();
    }

    // A dialog command that takes its values from a played event, as a
    // replay runs it.
    void WithImageSize(const TCVImageSizeEventData& event)
    {
        ImageCommandServices.PlaybackActive = [] { return true; };
        ImageCommandServices.PlayedImageSizeEvent = [&event] { return &event; };
        Trigger("MenuImageSize");
        ImageCommandServices = m_SavedImageServices;
    }
    void WithCanvasSize(const TCVCanvasSizeEventData& event)
    {
        ImageCommandServices.PlaybackActive = [] { return true; };
        ImageCommandServices.PlayedCanvasSizeEvent = [&event] { return &event; };
        Trigger("MenuCanvasSize");
        ImageCommandServices = m_SavedImageServices;
    }
    void WithFill(const TCVFillLayerEventData& event)
    {
        const auto playing = ShellSeams.Session.IsPlayingEvents;
        const auto played = FillLayerFormServices.PlayedFillEvent;
        ShellSeams.Session.IsPlayingEvents = [] { return true; };
        FillLayerFormServices.PlayedFillEvent = [&event] { return &event; };
        Trigger("MenuFillImage");
        ShellSeams.Session.IsPlayingEvents = playing;
        FillLayerFormServices.PlayedFillEvent = played;
    }

    void Run(TPaintForm* window, const TOp& op)
    {
        TCVDocumentContext* c = window->Context();
        const int32_t layers = GetLayerCount(c);
        if (op.Target < 1000 && layers > 0)
            m_Layers->ActivateLayer(int32_t(op.Target % uint32_t(layers)));
        const int32_t active = GetActiveLayerIndex(c);
        const int32_t saved = GetStoredSelectionCount(window);
        m_Answer = op.A;
        switch (op.Kind) {
        case opNewLayer: m_Layers->NewLayerBtnClick(); break;
        case opNewGroup:
            m_Layers->CreateNewLayerGroup(GetDefaultGroupName(c), 0);
            break;
        case opDuplicate: m_Layers->MenuDuplicateLayerClick(); break;
        case opDelete:
            m_DeleteGroupAnswer = op.A % 2 ? laYes : laNo;
            m_Layers->DeleteLayerBtnClick();
            break;
        case opMoveUp: m_Layers->MoveLayerUpBtnClick(); break;
        case opMoveDown: m_Layers->MoveLayerDownBtnClick(); break;
        case opMoveToFront: m_Layers->MoveLayerToFront(); break;
        case opMoveToBack: m_Layers->MoveLayerToBack(); break;
        case opOpacity:
            m_Layers->SetOpacityUndoFlag();
            m_Layers->SetLayerOpacity(uint8_t(op.A % 256), active);
            break;
        case opBlendMode:
            if (TCVLayer* layer = GetLayer(c, active))
                m_Layers->SetLayerBlendMode(layer, int32_t(op.A % 10));
            break;
        case opProperties: m_Layers->MenuLayerPropertiesClick(); break;
        case opRasterize: m_Layers->MenuRasterizeLayerClick(); break;
        case opSelectContent: m_Layers->MenuSelectLayerAlphaClick(); break;
        case opMergeDown: Trigger("MenuMergeDown"); break;
        case opMergeVisible: Trigger("MenuMergeVisible"); break;
        case opFlatten: Trigger("MenuFlatten"); break;
        case opUngroup: m_Layers->UngroupActiveLayer(); break;
        case opLockMembers: m_Layers->LockGroupedLayers(); break;
        case opRemoveImpasto: m_Layers->RemoveImpastoAt(active, op.A % 2 == 1); break;
        case opMirrorLayer: Trigger(op.A % 2 ? "MenuTransformHorizontal" : "MenuTransformVertical"); break;
        case opCrop: Trigger("MenuCropImage"); break;
        case opCopy: Trigger("MenuCopy"); break;
        case opCut: Trigger("MenuCut"); break;
        case opClear: Trigger("MenuDelete"); break;
        case opPaste: Trigger("MenuPaste"); break;
        case opCopyMerged: Trigger("MenuCopyImage"); break;
        case opImageSize: {
            const TFGEDocument* d = c->Document;
            TCVImageSizeEventData e;
            e.Width = std::max(8, d->Width() * int32_t(60 + op.A % 80) / 100);
            e.Height = std::max(8, d->Height() * int32_t(60 + op.B % 80) / 100);
            e.Resolution = d->Resolution();
            e.Rescale = true;
            e.Filter = int32_t(op.A % 3);
            WithImageSize(e);
            break;
        }
        case opResolution: {
            TCVImageSizeEventData e;
            e.Width = c->Document->Width();
            e.Height = c->Document->Height();
            e.Resolution = 50 + int32_t(op.A % 250);
            e.Rescale = false;
            WithImageSize(e);
            break;
        }
        case opCanvasSize: {
            const TFGEDocument* d = c->Document;
            TCVCanvasSizeEventData e;
            e.Width = std::max(8, d->Width() + int32_t(op.A % 41) - 20);
            e.Height = std::max(8, d->Height() + int32_t(op.B % 41) - 20);
            e.Anchor = uint8_t(op.A % 9);
            e.Color = 0x808080;
            WithCanvasSize(e);
            break;
        }
        case opFill: {
            TCVFillLayerEventData e;
            e.LayerIndex = active;
            e.FillSource = 1 + int32_t(op.A % 2);
            e.Opacity = uint8_t(128 + op.B % 128);
            e.PreserveOpacity = op.B % 2 == 1;
            WithFill(e);
            break;
        }
        case opRotate: {
            static const char* const rotations[] = {"MenuRotate90CW", "MenuRotate180", "MenuRotate90CCW"};
            Trigger(rotations[op.A % 3]);
            break;
        }
        case opFlip: Trigger(op.A % 2 ? "MenuMirrorHorizontal" : "MenuMirrorVertical"); break;
        case opSelectAll: m_Selections->ReplaySelectAll(); break;
        case opDeselect: m_Selections->ReplayDeselect(); break;
        case opInvert: m_Selections->ReplayInvertSelection(); break;
        case opSaveSelection: m_Selections->ReplaySaveSelection(); break;
        case opNewSelection: m_Selections->ReplayNewSelection(); break;
        case opDeleteSelection:
            if (saved > 0)
                m_Selections->ReplayDeleteSelection(int32_t(op.A % uint32_t(saved)));
            break;
        case opLoadSelection:
            if (saved > 0)
                m_Selections->ReplayLoadSelection(int32_t(op.A % uint32_t(saved)));
            break;
        case opContract: m_Selections->ReplayContractSelection(1 + int32_t(op.A % 6)); break;
        case opActivateSelection:
            if (saved > 0)
                m_Selections->ReplaySetActiveSelection(int32_t(op.A % uint32_t(saved)));
            break;
        case opStroke: {
            const int32_t w = c->Document->Width(), h = c->Document->Height();
            const int32_t x1 = int32_t(op.A % uint32_t(w)), y1 = int32_t(op.B % uint32_t(h));
            const int32_t x2 = int32_t((op.A / 7) % uint32_t(w)), y2 = int32_t((op.B / 7) % uint32_t(h));
            Drag(window, tiBrush, {{x1, y1}, {(x1 + x2) / 2, (y1 + y2) / 2 + 3}, {x2, y2}});
            break;
        }
        case opRectangle: {
            const int32_t w = c->Document->Width(), h = c->Document->Height();
            const int32_t x1 = int32_t(op.A % uint32_t(w)), y1 = int32_t(op.B % uint32_t(h));
            const int32_t x2 = int32_t((op.A / 7) % uint32_t(w)), y2 = int32_t((op.B / 7) % uint32_t(h));
            Drag(window, tiShapeSelection, {{x1, y1}, {(x1 + x2) / 2, (y1 + y2) / 2}, {x2, y2}});
            break;
        }
        case opCount: break;
        }
    }

    // Runs the command and answers the warnings a selection change shows
    // (nothing left selected, or no pixel selected to more than half) with
    // OK, as the painter does. Any other window left open fails the walk.
    void RunAnswering(TPaintForm* window, const TOp& op)
    {
        const auto answer = [this, &op](QWidget* modal) {
            auto* form = qobject_cast<TCVMessageForm*>(modal);
            if (form == nullptr)
                return;
            const QString text = form->MessageLabel()->text();
            if (!text.contains(QStringLiteral("keine Pixel gewählt")) && !text.contains(QStringLiteral("50%")))
                return;
            m_Warnings << QString::fromLatin1(kOpNames[op.Kind]) + QStringLiteral(": ") + text;
            SendKey(modal, Qt::Key_Return);
        };
        DriveModals({answer, answer}, [&] {
            Run(window, op);
            return 0;
        });
    }

    // Runs the commands on a fresh start document and walks the history;
    // empty when every position showed what it should.
    std::string Check(const std::vector<TOp>& ops)
    {
        CloseDocuments();
        // Each sequence starts with an empty clipboard, so that it runs the
        // same alone and after others.
        m_Clipboard.Clear();
        RandomSeed(1);
        TPaintForm* window = StartDocument();
        m_Walked = window;
        TCVUndoRedoManager* history = GetDocumentUndoManager(window);
        std::vector<TLayerDocumentState> states {Comparable(LayerStateOf(window))};
        std::ostringstream problem;
        for (size_t i = 0; i < ops.size(); ++i) {
            const int32_t steps = history->StepCount();
            RunAnswering(window, ops[i]);
            if (GetActiveDocumentForm() != window)
                return "command " + std::to_string(i) + " left another window active";
            TLayerDocumentState now = Comparable(LayerStateOf(window));
            if (const std::string order = ChildOrderProblem(now); !order.empty())
                return "command " + std::to_string(i) + " " + order;
            if (history->StepCount() == steps + 1) {
                states.push_back(std::move(now));
            } else if (history->StepCount() == steps) {
                if (!(now == states.back())) {
                    problem << "command " << i << " changed the document without a step\nbefore: " << states.back()
                            << "\nafter: " << now;
                    return problem.str();
                }
            } else {
                return "command " + std::to_string(i) + " added " + std::to_string(history->StepCount() - steps)
                       + " steps";
            }
        }
        // What the commands left, active layer and saved selection included.
        const TLayerDocumentState left = WithoutEmptyFormats(LayerStateOf(window));
        const int32_t last = int32_t(states.size()) - 1;
        if (history->CurrentIndex() != last || history->StepCount() != last + 1)
            return "the history does not hold one step a command";
        TCVChangedArea area;
        const auto expect = [&](int32_t position, const char* how) -> bool {
            const TLayerDocumentState now = Comparable(LayerStateOf(window));
            if (const std::string order = ChildOrderProblem(now); !order.empty()) {
                problem << how << " step " << position << " " << order << "\n"
                        << Difference(states[size_t(position)], now);
                return false;
            }
            if (now == states[size_t(position)])
                return true;
            problem << how << " step " << position << " of " << last << "\n"
                    << Difference(states[size_t(position)], now);
            return false;
        };
        if (last == 0)
            return Replay(window, left);
        history->GoToStep(0, area);
        if (!expect(0, "jump to"))
            return problem.str();
        history->GoToStep(last, area);
        if (!expect(last, "jump to"))
            return problem.str();
        for (int32_t k = last - 1; k >= 0; --k) {
            history->Undo(area);
            if (!expect(k, "undo to"))
                return problem.str();
        }
        for (int32_t k = 1; k <= last; ++k) {
            history->Redo(area);
            if (!expect(k, "redo to"))
                return problem.str();
        }
        return Replay(window, left);
    }

    // The window's recorded events, saved as an event file and played into
    // a new start document, give the document the commands left, with its
    // active layer and saved selection; empty when they do.
    std::string Replay(TPaintForm* window, const TLayerDocumentState& end)
    {
        const QString file = m_Home.filePath(QStringLiteral("Sitzung.cve"));
        if (!SaveEventFile(window, file))
            return "the events did not save";
        m_Played = nullptr;
        m_Clipboard.Clear();
        RandomSeed(1);
        PlayEventFile(file, false);
        if (m_Played == nullptr)
            return "playing the events made no document";
        const TLayerDocumentState expected = WithoutIds(end),
                                  found = WithoutIds(WithoutEmptyFormats(LayerStateOf(m_Played)));
        if (found == expected)
            return {};
        return "playing the events gave another document\n" + Difference(expected, found);
    }

    // Drops runs of commands, halving their length, while the sequence
    // still fails.
    std::vector<TOp> Shorten(std::vector<TOp> ops)
    {
        for (size_t run = std::max<size_t>(1, ops.size() / 2); run >= 1; run /= 2) {
            for (size_t i = 0; i + run <= ops.size();) {
                std::vector<TOp> fewer = ops;
                fewer.erase(fewer.begin() + std::ptrdiff_t(i), fewer.begin() + std::ptrdiff_t(i + run));
                if (!Check(fewer).empty())
                    ops = std::move(fewer);
                else
                    i += run;
            }
            if (run == 1)
                break;
        }
        return ops;
    }

    void ExpectSequenceHolds(const std::vector<TOp>& ops)
    {
        const std::string problem = Check(ops);
        EXPECT_TRUE(problem.empty()) << Describe(ops) << "\n" << problem;
    }

    std::unique_ptr<TCVPreferencesManager> m_Preferences;
    // The window the commands ran in, and the one their events played into.
    TPaintForm* m_Walked = nullptr;
    TPaintForm* m_Played = nullptr;
    bool m_HideNoneSelected = false;
    int32_t m_HistoryCount = 20;
    std::unique_ptr<TCVInputControllerManager> m_Input;
    std::unique_ptr<TCVToolManager> m_Tools;
    TCVColorManager m_Colors;
    TCVClipboardManager m_Clipboard;
    std::unique_ptr<TLayerPaletteFrame> m_Layers;
    std::unique_ptr<TSelectionPaletteFrame> m_Selections;
    std::unique_ptr<TBrushPaletteFrame> m_Brushes;
    TImageCommandServices m_SavedImageServices;
    TLayerPaletteAnswer m_DeleteGroupAnswer = laYes;
    uint32_t m_Answer = 0;
    // The warnings answered, each after the command that showed it.
    QStringList m_Warnings;
};

int32_t SequenceCount()
{
    const char* text = std::getenv("CORVENNA_UNDO_SEQUENCES");
    const int32_t count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 300;
}

uint32_t FirstSeed()
{
    const char* text = std::getenv("CORVENNA_UNDO_FIRST_SEED");
    return text != nullptr ? uint32_t(std::strtoul(text, nullptr, 10)) : 1;
}

TEST_F(UndoRedoSequenceTest, SeededSequencesComeBackExactlyAtEveryStep)
{
    const int32_t count = SequenceCount();
    const uint32_t first = FirstSeed();
    const auto start = std::chrono::steady_clock::now();
    int32_t failures = 0;
    int32_t walked = 0;
    const char* limit = std::getenv("CORVENNA_UNDO_MAX_FAILURES");
    const int32_t maxFailures = limit != nullptr ? std::atoi(limit) : 3;
    for (int32_t i = 0; i < count && failures < maxFailures; ++i) {
        const uint32_t seed = first + uint32_t(i);
        const std::vector<TOp> ops = GenerateOps(seed, 30);
        const std::string problem = Check(ops);
        ++walked;
        if (problem.empty())
            continue;
        ++failures;
        const std::vector<TOp> shortest = Shorten(ops);
        ADD_FAILURE() << "seed " << seed << ": " << Describe(ops) << "\nshortened: " << Describe(shortest) << "\n"
                      << Check(shortest);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d sequences from seed %u walked, %d failed, in %.1f s; %d selection warnings answered\n", walked,
                first, failures, seconds, int(m_Warnings.size()));
}

// ---- the shortest sequences of faults the walk found ----------------------
// Layers of the start document: 0 background, 1 "Relief", 2 "Unten" and
// 3 "Oben" in 4 "Gruppe", 5 "Text".

TEST_F(UndoRedoSequenceTest, TheStartDocumentHoldsWhatTheSequencesExpect)
{
    TPaintForm* window = StartDocument();
    const TLayerDocumentState state = LayerStateOf(window);
    ASSERT_EQ(state.Layers.size(), 6u);
    const std::vector<QString> names {QStringLiteral("Hintergrund"), QStringLiteral("Relief"), QStringLiteral("Unten"),
                                      QStringLiteral("Oben"), QStringLiteral("Gruppe"), QStringLiteral("Text")};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(state.Layers[i].Name, names[i]) << i;
    EXPECT_FALSE(state.Layers[1].Relief.empty());
    EXPECT_EQ(state.Layers[4].ChildIds, (std::vector<int32_t> {state.Layers[3].Id, state.Layers[2].Id}));
    EXPECT_TRUE(state.Layers[5].HasText);
    EXPECT_GT(state.Layers[5].Width, 0) << "the text is rendered";
    EXPECT_EQ(state.Saved.size(), 1u);
    EXPECT_EQ(GetDocumentUndoManager(window)->StepCount(), 1);
}

TEST_F(UndoRedoSequenceTest, ADeletedRasterisedTextLayerComesBackAsText)
{
    ExpectSequenceHolds({{opRotate, 1000, 1, 0}, {opDelete, 5, 0, 0}});
    ExpectSequenceHolds({{opFlip, 1000, 0, 0}, {opMergeVisible, 2, 0, 0}});
}

TEST_F(UndoRedoSequenceTest, UndoingCropGivesTextLayersTheirPlaceAndPixels)
{
    ExpectSequenceHolds({{opSelectContent, 1, 0, 0}, {opCrop, 1000, 0, 0}});
}

TEST_F(UndoRedoSequenceTest, UndoingMergeDownTakesTheMergedReliefAway)
{
    ExpectSequenceHolds({{opNewLayer, 1, 0, 0}, {opMoveUp, 1, 0, 0}, {opMergeDown, 2, 0, 0}});
    // Into a text layer.
    ExpectSequenceHolds({{opMoveToFront, 1000, 403, 130}, {opMergeDown, 1000, 926, 697}, {opBlendMode, 1000, 13, 366}});
}

TEST_F(UndoRedoSequenceTest, RedoPutsNewLayersBackInTheirPlace)
{
    ExpectSequenceHolds({{opRotate, 1000, 1, 0}, {opNewLayer, 2, 0, 0}});
    ExpectSequenceHolds({{opMoveDown, 8, 0, 0}, {opNewLayer, 5, 0, 0}, {opNewGroup, 11, 0, 0}});
}

TEST_F(UndoRedoSequenceTest, AMergeDownThatMergesNothingRecordsNothing)
{
    ExpectSequenceHolds({{opMergeDown, 0, 0, 0}});
    ExpectSequenceHolds({{opMergeDown, 2, 0, 0}});
}

TEST_F(UndoRedoSequenceTest, TextLayersKeepTheirPlaceThroughTwoWholeImageCommands)
{
    ExpectSequenceHolds({{opRotate, 1000, 1, 0}, {opFlip, 1000, 1, 0}});
    // A step on the text layer and then one that rasterises it.
    ExpectSequenceHolds({{opOpacity, 5, 455, 402}, {opFlip, 3, 183, 353}});
    ExpectSequenceHolds({{opCanvasSize, 3, 878, 158}, {opRotate, 1000, 967, 224}});
}

TEST_F(UndoRedoSequenceTest, UndoingAMoveInsideAGroupKeepsItsChildrenInStackOrder)
{
    ExpectSequenceHolds({{opMoveUp, 2, 0, 0}, {opDuplicate, 4, 0, 0}});
}

TEST_F(UndoRedoSequenceTest, AResolutionChangeKeepsTheSelectionOnRedo)
{
    ExpectSequenceHolds({{opSelectAll, 1000, 0, 0}, {opResolution, 1000, 100, 0}});
}

TEST_F(UndoRedoSequenceTest, UndoingMirrorLayerBringsTheSelectionBack)
{
    ExpectSequenceHolds({{opSelectAll, 1000, 0, 0}, {opMirrorLayer, 1, 1, 0}});
}

TEST_F(UndoRedoSequenceTest, SavedSelectionsKeepTheirOrderWhenCreationsAndDeletionsMix)
{
    ExpectSequenceHolds({{opSelectAll, 1000, 0, 0}, {opSaveSelection, 1000, 0, 0}, {opDeleteSelection, 1000, 0, 0},
                         {opNewSelection, 1000, 0, 0}});
    ExpectSequenceHolds({{opNewSelection, 4, 959, 923}, {opNewSelection, 1000, 369, 198},
                         {opNewSelection, 1000, 951, 726}});
}

TEST_F(UndoRedoSequenceTest, ADeletionThatDeletesNothingRecordsNothing)
{
    // The background, and the merged background that is the only layer.
    ExpectSequenceHolds({{opDelete, 0, 0, 0}});
    ExpectSequenceHolds({{opMergeVisible, 1000, 0, 0}, {opDelete, 1000, 0, 0}});
}

TEST_F(UndoRedoSequenceTest, UndoingCanvasSizeRestoresABackgroundMovedUp)
{
    ExpectSequenceHolds({{opMoveUp, 0, 0, 0}, {opCanvasSize, 1000, 366, 253}});
}

TEST_F(UndoRedoSequenceTest, AGroupMemberKeepsItsColourLabelOnRedo)
{
    ExpectSequenceHolds({{opMergeDown, 7, 137, 211}, {opNewLayer, 6, 995, 990}, {opMoveDown, 4, 367, 24},
                         {opProperties, 1000, 697, 417}});
    // And on undo of a step that records its group.
    ExpectSequenceHolds({{opMoveToFront, 8, 698, 188}, {opProperties, 2, 135, 890}, {opMoveToFront, 3, 419, 661}});
    // And on undo of a new label for the group.
    ExpectSequenceHolds({{opProperties, 9, 813, 931}, {opDuplicate, 8, 703, 580}, {opProperties, 5, 50, 727}});
}

TEST_F(UndoRedoSequenceTest, ACroppedTextLayerKeepsItsPixelsThroughCanvasSize)
{
    ExpectSequenceHolds({{opRectangle, 1000, 974, 778}, {opCrop, 3, 434, 295}, {opCanvasSize, 5, 430, 481}});
}

TEST_F(UndoRedoSequenceTest, RedoKeepsAGroupsChildrenInStackOrder)
{
    ExpectSequenceHolds({{opMoveUp, 10, 803, 939}, {opPaste, 1000, 94, 914}, {opNewLayer, 1000, 727, 779},
                         {opMoveDown, 6, 745, 548}});
    ExpectSequenceHolds({{opMoveUp, 10, 803, 939}, {opBlendMode, 1000, 568, 93}, {opNewLayer, 1000, 727, 779}});
}

TEST_F(UndoRedoSequenceTest, StrokesAndRectangleSelectionsComeBackExactly)
{
    ExpectSequenceHolds({{opStroke, 1, 440, 405}, {opRectangle, 1000, 974, 778}, {opStroke, 2, 100, 300}});
    // Each drag made its step.
    EXPECT_EQ(GetDocumentUndoManager(GetActiveDocumentForm())->StepCount(), 4);
}

TEST_F(UndoRedoSequenceTest, ALayerMovedIntoANewGroupStaysInItOnRedo)
{
    ExpectSequenceHolds({{opMoveUp, 9, 90, 604}, {opUngroup, 3, 257, 51}, {opNewGroup, 1000, 81, 174},
                         {opBlendMode, 2, 442, 989}, {opMoveUp, 1000, 327, 978}});
}

// To Back or Move Up with the background active lifted it into the group
// above; merging that group then left the background out and deleted it on
// redo.
TEST_F(UndoRedoSequenceTest, TheBackgroundStaysAtTheBottomThroughMovesAndAGroupMerge)
{
    ExpectSequenceHolds({{opMergeDown, 1, 0, 0}, {opMoveToBack, 5, 0, 0}, {opMergeDown, 8, 0, 0}});
    // Move Up with the background active, after an Image Size.
    ExpectSequenceHolds({{opMoveToFront, 1, 496, 675}, {opDuplicate, 1000, 28, 446}, {opImageSize, 7, 988, 783},
                         {opMoveUp, 1000, 164, 368}, {opMergeDown, 3, 212, 473}});
}

// A layer that To Back moved into a group stays a member when the group
// moves on, after a newer step saved the group's members.
TEST_F(UndoRedoSequenceTest, ALayerMovedIntoAGroupStaysInItWhenTheGroupMovesOn)
{
    ExpectSequenceHolds({{opMoveDown, 4, 761, 489}, {opNewLayer, 2, 397, 131}, {opMoveToBack, 6, 808, 466},
                         {opMoveUp, 5, 675, 370}});
}

// Undoing Rasterize makes the text editable again and keeps the pixels a
// merge put into the text layer.
TEST_F(UndoRedoSequenceTest, UndoingRasterizeKeepsThePixelsMergedIntoText)
{
    ExpectSequenceHolds({{opMoveToFront, 1, 0, 0}, {opMergeDown, 1000, 0, 0}, {opRasterize, 4, 0, 0}});
}

// A Contract that leaves nothing selected removes the selection and warns;
// the painter's OK lets the command end, and undo brings the selection back.
TEST_F(UndoRedoSequenceTest, AContractThatEmptiesTheSelectionWarnsAndComesBack)
{
    // A rectangle of 5 x 5 pixels, contracted by 6.
    ExpectSequenceHolds({{opRectangle, 1000, 5, 5}, {opContract, 1000, 5, 0}});
    EXPECT_EQ(m_Warnings.join(u'|').toStdString(), "Contract: Warnung: Es sind keine Pixel gewählt.");
    TCVUndoRedoManager* history = GetDocumentUndoManager(GetActiveDocumentForm());
    EXPECT_EQ(history->StepCount(), 3);
    EXPECT_FALSE(LayerStateOf(GetActiveDocumentForm()).HasSelection);
}

// The painter's recorded session plays into a new document: commands of
// the layer and selection palettes, a dialog's answer, the Edit and Image
// menus, a brush stroke and a rectangle selection.
TEST_F(UndoRedoSequenceTest, ARecordedSessionPlaysIntoANewDocument)
{
    const std::vector<TOp> ops {{opNewLayer, 1, 0, 0},      {opProperties, 1000, 5, 0},  {opStroke, 1000, 440, 405},
                                {opRectangle, 1000, 974, 778}, {opCopyMerged, 1000, 0, 0}, {opPaste, 1000, 0, 0},
                                {opCanvasSize, 1000, 366, 253}, {opMoveToBack, 1000, 0, 0}, {opRotate, 1000, 1, 0}};
    ExpectSequenceHolds(ops);
    ASSERT_NE(m_Played, nullptr);
    ASSERT_NE(m_Played, m_Walked);
    const TLayerDocumentState played = LayerStateOf(m_Played);
    ASSERT_EQ(played.Layers.size(), 8u);
    EXPECT_EQ(played.Layers[3].Name, QStringLiteral("Umbenannt 5")) << played;
    EXPECT_EQ(WithoutIds(played), WithoutIds(LayerStateOf(m_Walked)));
}

// Layer Properties twice, an own colour and then black: the played second
// one gave the layer the first colour again.
TEST_F(UndoRedoSequenceTest, PlayedLayerPropertiesKeepTheirColourLabels)
{
    ExpectSequenceHolds({{opProperties, 1000, 823, 403}, {opProperties, 1000, 193, 779}});
}

}  // namespace
