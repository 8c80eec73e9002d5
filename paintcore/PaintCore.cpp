/*
 * Runs brush strokes by joining the current category, which places the dabs, with the current
 * method and the helpers for colour, impasto, smearing, cloning and undo. BeginStroke stores the
 * target window, layer and brush; after that the points holder calls PointDown, PointMove and
 * PointUp through callbacks set in the constructor. Each of these handlers holds the newest brush
 * tip and copies the base settings over the working settings before the category acts. PointDown
 * opens the helpers and PointUp closes them, so the two must come in pairs. Without a shell,
 * window or layer, most queries fall back to neutral values.
 */
#include "paintcore/PaintCore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "paintcore/PaintCore_AirbrushCategory.h"
#include "paintcore/PaintCore_CapturedCategory.h"
#include "paintcore/PaintCore_CircularCategory.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_Colors.h"
#include "paintcore/PaintCore_BuildUpMethod.h"
#include "paintcore/PaintCore_CloneMethod.h"
#include "paintcore/PaintCore_CoverMethod.h"
#include "paintcore/PaintCore_EraserMethod.h"
#include "paintcore/PaintCore_HairyBrushCategory.h"
#include "paintcore/PaintCore_Impasto.h"
#include "paintcore/PaintCore_MildCoverMethod.h"
#include "paintcore/PaintCore_OtherMethod.h"
#include "paintcore/PaintCore_SmearMethod.h"
#include "paintcore/PaintCore_ImageStampCategory.h"
#include "paintcore/PaintCore_InputControllers.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "paintcore/PaintCore_OpacityTables.h"
#include "paintcore/PaintCore_PixelAirbrushCategory.h"
#include "paintcore/PaintCore_PixelCategory.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_SessionLink.h"
#include "paintcore/PaintCore_ShellLink.h"
#include "paintcore/PaintCore_Smear.h"
#include "paintcore/PaintCore_Timer.h"
#include "paintcore/PaintCore_Undo.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "paintcore/PaintCore_WindowLink.h"

TCVPaintCore* PaintCore = nullptr;

namespace {

constexpr int32_t kDialogNo = 7;
constexpr int32_t kDialogOk = 1;
// The palettes a stroke changes: layers, history and navigator; and how
// they rebuild.
constexpr int32_t kStrokePaletteFlags = 19;
constexpr int32_t kStrokePaletteRebuild = 5;

bool ApplicationRunning()
{
    const TCVPaintCoreShell* shell = PaintCoreShell();
    // Without a shell the program counts as running, so RequestTip and BuildTipSync still build
    // tips.
    return shell == nullptr || shell->ApplicationRunning();
}

int32_t ActiveToolIndex()
{
    const TCVPaintCoreShell* shell = PaintCoreShell();
    // The value -1 differs from tool index 0, which WaitForTip tests for.
    return shell != nullptr ? shell->ActiveToolIndex() : -1;
}

void SetToolOperationBusy(bool busy)
{
    if (TCVPaintCoreShell* shell = PaintCoreShell())
        shell->SetToolOperationBusy(busy);
}

template <typename T>
int32_t IndexOfKey(const std::vector<T*>& list, const QString& key)
{
    // Both sides are lowered, so case does not matter; if two keys are equal, the one registered
    // first wins.
    const QString wanted = key.toLower();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Key.toLower() == wanted)
            return static_cast<int32_t>(i);
    return -1;
}

// The object at index (clamped to the list) becomes current; then the
// change event fires.
template <typename T>
void SelectByIndex(const std::vector<T*>& list, int32_t index, T*& current, const std::function<void(T*)>& changed)
{
    if (list.empty())
        return;
    // With seven entries, index 9 selects entry 6 and index -1 selects entry 0. The event fires
    // even if the same object was current already, and an empty list changes nothing.
    current = list[static_cast<size_t>(std::clamp(index, 0, static_cast<int32_t>(list.size()) - 1))];
    if (changed)
        changed(current);
}

}  // namespace

TCVPaintCore::TCVPaintCore()
{
    InitBlendRoutines();
    ColorManager = std::make_unique<TCVPaintCoreColorManager>(this);
    const bool lowPriority = PreferencesManager != nullptr && PreferencesManager->GetPreferences()->PaintingThreadLowPrio;
    PointsHolder = std::make_unique<TCVPaintCorePointsHolder>(lowPriority);
    // The callbacks capture this and use Category, Method and the helpers, so the points holder
    // must not deliver points after those are destroyed; the destructor resets it before the
    // categories and methods.
    PointsHolder->OnMove = [this](TCVPaintCorePoint& point) { PointMove(point); };
    PointsHolder->OnDown = [this](TCVPaintCorePoint& point) { PointDown(point); };
    PointsHolder->OnUp = [this](TCVPaintCorePoint& point) { PointUp(point); };
    PointsHolder->OnDwell = [this](TCVPaintCorePoint& point, uint8_t& done) { PointDwell(point, done); };
    PointsHolder->OnAbort = [] {
        if (TCVPaintCoreSession* session = PaintCoreSession())
            session->SetPointerDragBusy(false);
    };
    Generator = std::make_unique<TCVPaintCoreBrushGenerator>(this);
    InitBrushSettings(BaseSettings);
    InitBrushSettings(WorkingSettings);
    InitOpacityTables();
    CloneCheck = 1;
    CreateInputControllers();
    Timer = std::make_unique<TCVPaintCoreTimer>(kAirbrushInterval);
    Timer->OnTimer = [this] { AirbrushTimer(); };
    // Must come before Impasto is built, because the lookup of the "Smear" method below gives -1
    // while Methods is still empty.
    RegisterCategoriesAndMethods();
    Impasto = std::make_unique<TCVPaintCoreImpasto>(this, IndexOfMethod(QStringLiteral("Smear")));
    Smear = std::make_unique<TCVPaintCoreSmear>(this);
    Clone = std::make_unique<TCVPaintCoreClone>(this);
    StrokeUndo = std::make_unique<TCVPaintCoreUndo>(this);
    InitViewUpdate();
    if (TCVPaintCoreShell* shell = PaintCoreShell())
        shell->RegisterCustomCommand(kAbortStrokeCommand, TranslateText(QStringLiteral("Malen von Pinselstrichen abbrechen")),
                                     [this] { AbortStroke(); });
}

TCVPaintCore::~TCVPaintCore()
{
    // Teardown runs roughly backwards. The timer goes early because its callback uses PointsHolder
    // and Category, and the helpers go before the categories and methods. Tip is a plain member,
    // so it outlives the generator that publishes into it.
    DoneViewUpdate();
    Timer.reset();
    StrokeUndo.reset();
    Clone.reset();
    Smear.reset();
    Impasto.reset();
    Generator.reset();
    PointsHolder.reset();
    DestroyInputControllers();
    // The raw pointers and lists are cleared before their owners, so that no dangling entry is
    // left at any step.
    Method = nullptr;
    Methods.clear();
    OwnedMethods.clear();
    Category = nullptr;
    Categories.clear();
    OwnedCategories.clear();
    ColorManager.reset();
}

void TCVPaintCore::RegisterCategoriesAndMethods()
{
    // The order gives the ids that brush settings store.
    OwnedCategories.push_back(std::make_unique<TCVPaintCoreCircularCategory>(this));
    OwnedCategories.push_back(std::make_unique<TCVPaintCoreImageStampCategory>(this));
    OwnedCategories.push_back(std::make_unique<TCVPaintCoreCapturedCategory>(this));
    OwnedCategories.push_back(std::make_unique<TCVPaintCoreAirbrushCategory>(this));
    OwnedCategories.push_back(std::make_unique<TCVPaintCorePixelAirbrushCategory>(this));
    OwnedCategories.push_back(std::make_unique<TCVPaintCorePixelCategory>(this));
    OwnedCategories.push_back(std::make_unique<TCVPaintCoreHairyBrushCategory>(this));
    for (auto& category : OwnedCategories)
        category->Register();
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreCoverMethod>(this));
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreMildCoverMethod>(this));
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreBuildUpMethod>(this));
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreEraserMethod>(this));
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreSmearMethod>(this));
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreCloneMethod>(this));
    OwnedMethods.push_back(std::make_unique<TCVPaintCoreOtherMethod>(this));
    for (auto& method : OwnedMethods)
        method->Register();
}

// --- lookup and selection ---------------------------------------------------------

void TCVPaintCore::AddCategory(TCVPaintCoreGenericCategory& category)
{
    // The id is the position in the list, so an id stored in brush settings can also be passed to
    // SetCategoryIndex as an index. The category added last stays current until another is
    // selected.
    category.Id = static_cast<int32_t>(Categories.size());
    Categories.push_back(&category);
    Category = &category;
}

void TCVPaintCore::AddMethod(TCVPaintCoreGenericMethod& method)
{
    method.Id = static_cast<int32_t>(Methods.size());
    Methods.push_back(&method);
    Method = &method;
}

TCVPaintCoreGenericCategory* TCVPaintCore::FindCategory(int32_t id)
{
    for (TCVPaintCoreGenericCategory* category : Categories)
        if (category->Id == id)
            return category;
    return nullptr;
}

TCVPaintCoreGenericMethod* TCVPaintCore::FindMethod(int32_t id)
{
    for (TCVPaintCoreGenericMethod* method : Methods)
        if (method->Id == id)
            return method;
    return nullptr;
}

void TCVPaintCore::SetCategoryIndex(int32_t index) { SelectByIndex(Categories, index, Category, OnCategoryChange); }
void TCVPaintCore::SetMethodIndex(int32_t index) { SelectByIndex(Methods, index, Method, OnMethodChange); }

void TCVPaintCore::SetSubmethodIndex(int32_t index)
{
    if (Method == nullptr)
        return;
    // With three submethods, index 5 becomes 2. The lower limit is applied last, so an empty list,
    // whose upper limit is -1, gives 0.
    index = std::max(0, std::min(index, static_cast<int32_t>(Method->Submethods.size()) - 1));
    Method->SelectSubmethod(index);
}

int32_t TCVPaintCore::IndexOfCategory(const QString& key) const { return IndexOfKey(Categories, key); }
int32_t TCVPaintCore::IndexOfMethod(const QString& key) const { return IndexOfKey(Methods, key); }

bool TCVPaintCore::IsCurrentCategory(const QString& key) const
{
    return Category != nullptr && Category->Key.toLower() == key.toLower();
}

void TCVPaintCore::SetBrushSettings(const TCVBrushSettings& settings)
{
    CopyBrushSettings(settings, BaseSettings);
    // The method must be selected before the submethod, because SetSubmethodIndex clamps against
    // the submethods of the method that is current at that moment.
    SetCategoryIndex(BaseSettings.BrushType);
    SetMethodIndex(BaseSettings.Method);
    SetSubmethodIndex(BaseSettings.Submethod);
}

void TCVPaintCore::SetCategoryOverride(uint8_t value)
{
    // Only categories of the extended type have WalkFlags; for others the override is ignored.
    auto* category = dynamic_cast<TCVPaintCoreGenericCategoryEx*>(Category);
    if (category == nullptr)
        return;
    // A second override keeps the flags of before the first.
    if (!OverrideActive || OverriddenCategory != category) {
        // If another category is still overridden, it gets its own flags back before
        // SavedWalkFlags is used for the new one. Otherwise the first category would keep the
        // override for good.
        RestoreCategoryOverride();
        OverriddenCategory = category;
        SavedWalkFlags = category->WalkFlags;
    }
    OverrideActive = 1;
    category->WalkFlags = value;
}

void TCVPaintCore::RestoreCategoryOverride()
{
    // Calling this with no override active only resets the fields, so PointUp can call it after
    // every stroke.
    if (OverrideActive && OverriddenCategory != nullptr)
        OverriddenCategory->WalkFlags = SavedWalkFlags;
    OverrideActive = 0;
    OverriddenCategory = nullptr;
    SavedWalkFlags = 0;
}

// --- stroke -----------------------------------------------------------------------

void TCVPaintCore::TakeLayerRect()
{
    // Without a layer the rectangle stays at its default instead of keeping the bounds of the
    // previous one.
    LayerRect = {};
    if (Layer == nullptr)
        return;
    const TFGEFloatRect& r = Layer->Location();
    // lrint follows the current rounding mode, by default to the nearest integer with ties to
    // even: 2.5 becomes 2 and 3.5 becomes 4.
    LayerRect = {static_cast<int32_t>(std::lrint(r.Left)), static_cast<int32_t>(std::lrint(r.Top)),
                 static_cast<int32_t>(std::lrint(r.Right)), static_cast<int32_t>(std::lrint(r.Bottom))};
}

void TCVPaintCore::BeginStroke(TCVPaintCoreWindow* form, const QString& caption, uint8_t icon,
                               const TCVBrushSettings& settings)
{
    // The window and layer are kept as plain pointers and used by every later point, so both must
    // outlive the stroke.
    Form = form;
    Layer = form != nullptr ? form->ActiveLayer() : nullptr;
    TakeLayerRect();
    UndoCaption = caption;
    UndoIcon = icon;
    UndoManager = form != nullptr ? form->UndoLink() : nullptr;
    SetBrushSettings(settings);
}

void TCVPaintCore::PointDown(TCVPaintCorePoint& point)
{
    if (Category == nullptr || Method == nullptr)
        return;
    if (Form != nullptr) {
        Form->SetSelectionOutlineVisible(false);
        Form->SetViewerNoBackground(true);
    }
    SetToolOperationBusy(true);
    // During session playback the shared tip is marked invalid before it is taken, so the stroke
    // does not simply go on with the tip left from earlier.
    if (SessionEventPlayback())
        InvalidateTip();
    HoldCurrentTip();

    // The working copy is made anew here and for each move and up, so a change made to it while
    // one point is handled does not add up over the stroke. The input controllers are configured
    // from this fresh copy.
    CopyBrushSettings(BaseSettings, WorkingSettings);
    ConfigureInputControllers(WorkingSettings);

    Category->PrepareStroke();
    const TFGESelection* selection = GetSelection();
    SelectionActive = selection != nullptr && selection->HasSelection() ? 1 : 0;

    // Cleared before the method starts, so that a hard tip from the previous stroke does not carry
    // over.
    HardTip = 0;
    Method->BeginStroke(HardTip);

    // A transparency-locked colour layer keeps its alpha.
    const bool keep = Layer != nullptr && Layer->Kind() == kLayerKindBitmap && Layer->Bitmap()->Format() == pfRGBA &&
                      (Layer->Locks() & (kLayerLockTransparency | kLayerLockAll)) != 0;
    SelectBlendRoutines(keep);

    StrokeUndo->Begin();
    if (WorkingSettings.ImpastoDrawTo != 0 && Layer != nullptr)
        Layer->AllocateImpasto();
    if (Form != nullptr && PreferencesManager != nullptr && PreferencesManager->GetPreferences()->AutoExpandLayer) {
        Form->ExtendLayerToCanvas(Form->ActiveLayerIndex());
        // Extending the layer can change its bounds, so the rectangle taken in BeginStroke is read
        // again before the helpers and the category start.
        TakeLayerRect();
    }

    ColorManager->BeginStroke(point);
    Impasto->Begin();
    Smear->Begin();
    Clone->BeginStroke(point);
    StrokeUndo->Prepare();
    ResetViewUpdate();

    // The category's BeginStroke takes no argument and reads the point from here, so the
    // assignment must come first.
    Category->CurrentPoint = point;
    try {
        Category->BeginStroke();
    } catch (...) {
    }
    // The timer runs only if the brush asks for continuous drawing and the category supports it.
    // It starts last, when the stroke is fully set up.
    if (WorkingSettings.ContinuousDraw != 0 && (Category->GetCapabilities() & kCapabilityContinuousDraw) != 0)
        Timer->SetEnabled(true);
}

void TCVPaintCore::PointMove(TCVPaintCorePoint& point)
{
    if (Category == nullptr || Method == nullptr)
        return;
    // A tip that was finished in the middle of a stroke is used from the next point on, never in
    // the middle of one.
    HoldCurrentTip();
    CopyBrushSettings(BaseSettings, WorkingSettings);
    Category->CurrentPoint = point;
    Category->AddPoint();
}

void TCVPaintCore::PointUp(TCVPaintCorePoint& point)
{
    if (Category == nullptr || Method == nullptr)
        return;
    // Stopped first, so that the timer adds no further moves while the stroke is being closed.
    Timer->SetEnabled(false);
    // A stroke that has left no dab, such as a short click, gets one move at the release point so
    // that the category has a chance to paint.
    if (Category->DabCount == 0) {
        try {
            PointMove(point);
        } catch (...) {
        }
    }
    HoldCurrentTip();
    CopyBrushSettings(BaseSettings, WorkingSettings);
    // The helpers are closed in the reverse of the order in which PointDown opened them.
    Clone->EndStroke();
    Smear->End();
    Impasto->End();

    Category->CurrentPoint = point;
    // An exception here must not skip the steps below: the undo step has to be closed, the
    // category's flags restored and the busy mark removed, or the tool would stay busy.
    try {
        Category->EndStroke();
        Method->EndStroke();
    } catch (...) {
    }

    // Comes after the category and method have ended, so that what they painted last is shown as
    // well.
    FlushDirtyRect();
    StrokeUndo->End();
    if (Form != nullptr)
        Form->SetViewerNoBackground(false);
    RestoreCategoryOverride();
    SetToolOperationBusy(false);
    if (Form != nullptr) {
        Form->UpdatePalettes(kStrokePaletteFlags, kStrokePaletteRebuild);
        // The outline returns only when no points are queued; if another stroke is waiting, its
        // PointDown would hide it again at once.
        if (PointsHolder->Points->Count() == 0)
            Form->SetSelectionOutlineVisible(true);
    }
}

void TCVPaintCore::PointDwell(TCVPaintCorePoint& point, uint8_t& done)
{
    if (Category == nullptr) {
        done = 0;
        return;
    }
    // Dwell reads the point from the category, as the other handlers' calls do, and its result
    // goes back to the points holder through done.
    Category->CurrentPoint = point;
    done = Category->Dwell() ? 1 : 0;
}

void TCVPaintCore::AirbrushTimer()
{
    // A tick that arrives after the pointer was released adds nothing.
    if (!SessionPointerDragBusy() || Category == nullptr)
        return;
    const TCVPaintCorePoint& at = Category->CurrentPoint;
    // Point values are fixed-point with 16 fraction bits: an X of 6553600 is pixel 100 and a
    // pressure of 32768 is 0.5. The last point is queued again as a move, so paint keeps flowing
    // while the pointer rests, and it takes the same path as real input.
    PointsHolder->AddTimerMove(static_cast<int32_t>(std::lrint(at.X / 65536.0)),
                               static_cast<int32_t>(std::lrint(at.Y / 65536.0)),
                               static_cast<float>(at.Pressure / 65536.0));
}

void TCVPaintCore::AbortStroke()
{
    const TCVPaintCoreShell* shell = PaintCoreShell();
    // The command acts only while tool 0 is active and busy; at other times the shortcut does
    // nothing.
    if (shell == nullptr || shell->ActiveToolIndex() != 0 || !shell->ToolOperationBusy())
        return;
    // This only raises a flag for the points holder and stops nothing itself. With no points
    // waiting the flag is left alone, so that it is not set without anything to discard.
    if (PointsHolder->WaitingCount() > 0)
        PointsHolder->Abort.store(1);
}

// --- tip -----------------------------------------------------------------------------

void TCVPaintCore::HoldCurrentTip()
{
    // The tip is acquired before HeldTipLock is taken, so the two locks are not nested on this
    // path. Replacing HeldTip drops the core's share in the old tip, so a pointer from an earlier
    // GetTip may be invalid afterwards.
    std::shared_ptr<const TCVBrushTip> current = Tip.Acquire();
    std::lock_guard lock(HeldTipLock);
    HeldTip = std::move(current);
}

const TCVBrushTip* TCVPaintCore::GetTip()
{
    std::lock_guard lock(HeldTipLock);
    // Covers a call made before any point has taken a tip. The raw pointer returned stays valid
    // only while HeldTip keeps the same tip.
    if (HeldTip == nullptr)
        HeldTip = Tip.Acquire();
    return HeldTip.get();
}

void TCVPaintCore::RequestTip(uint8_t tag, const TCVBrushSettings& settings)
{
    // Hands the build to the generator and returns, whereas BuildTipSync has the tip built within
    // the call.
    if (ApplicationRunning())
        Generator->Request(settings, Tip, tag);
}

void TCVPaintCore::BuildTipSync(uint8_t tag, const TCVBrushSettings& settings)
{
    if (ApplicationRunning())
        Generator->BuildTipNow(settings, Tip, tag);
}

bool TCVPaintCore::WaitForTip()
{
    bool result = true;
    // With 15000 polls of at least 1 ms each, the wait gives up after 15 seconds or a little more.
    // On a timeout the builds below are skipped and the result is false.
    for (int32_t polls = 0; Generator->Pending() > 0; ++polls) {
        if (polls >= kTipWaitPolls) {
            result = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The generator is idle but there is no usable tip, for example because nothing was requested
    // after an invalidation. The tip is then built here from the base settings, in at most three
    // attempts.
    if (result && !Tip.Ready()) {
        for (int attempt = 0; attempt < 3 && !Tip.Ready(); ++attempt) {
            // Notification is switched on only for tool 0 during this build, and the former state
            // is put back after each attempt.
            const uint8_t notify = Generator->NotifyEnabled.load();
            Generator->NotifyEnabled.store(ActiveToolIndex() == 0 ? 1 : 0);
            BuildTipSync(0, BaseSettings);
            Generator->NotifyEnabled.store(notify);
        }
        result = Tip.Ready();
    }
    // Done on failure too, so the caller works with whatever tip the shared slot holds now.
    HoldCurrentTip();
    return result;
}

int32_t TCVPaintCore::ShowPaintCoreMessage(int32_t kind)
{
    TCVPaintCoreShell* shell = PaintCoreShell();
    if (kind == 0) {
        const QString text = TranslateText(
            QStringLiteral("Der aktuelle Pinsel wurde noch nicht erstellt.\rSoll er jetzt erstellt werden?"));
        // Without a shell nobody can be asked, so the question whether to create the brush now
        // counts as answered with no.
        return shell != nullptr ? shell->ShowMessage(0, text) : kDialogNo;
    }
    if (kind == 1) {
        const QString text = TranslateText(QStringLiteral(
            "Konnte den Vorgang nicht ausführen, weil der Klonursprung und das aktive Dokument identisch sind."));
        return shell != nullptr ? shell->ShowMessage(1, text) : kDialogOk;
    }
    return kDialogOk;
}

bool TCVPaintCore::GetLibraryBrushSettings(TCVBrushSettings& settings)
{
    TCVPaintCoreShell* shell = PaintCoreShell();
    // Without a shell the result is false and settings is left untouched.
    return shell != nullptr && shell->LibraryBrushSettings(settings);
}

// --- what categories and methods read ------------------------------------------------

double TCVPaintCore::GetViewerScale() const { return Form != nullptr ? Form->ViewerScale() : 1.0; }

void TCVPaintCore::ComputeDabColor(const TCVPaintCorePoint& point) { ColorManager->ComputeDabColor(point); }
const uint8_t* TCVPaintCore::GetDabColor() const { return ColorManager->GetDabColorAddress(); }

TTileManager* TCVPaintCore::GetLayerTiles() const
{
    return Layer != nullptr ? Layer->Bitmap()->TileManager() : nullptr;
}

// StrokeUndo is built late in the constructor and reset early in the destructor, so it can be null
// while other parts exist.
TTileManager* TCVPaintCore::GetStrokeBackupTiles() const { return StrokeUndo ? StrokeUndo->ColorBackup : nullptr; }

TFGESelection* TCVPaintCore::GetSelection() const { return Form != nullptr ? Form->Selection() : nullptr; }

void TCVPaintCore::GetDocumentSize(int32_t& width, int32_t& height) const
{
    // Set first, so that both sizes are 0 rather than undefined when there is no window.
    width = height = 0;
    if (Form != nullptr)
        Form->GetDocumentSize(width, height);
}

TRGBTriple TCVPaintCore::GetPaperColor() const
{
    // White stands in for the paper when no window is set.
    return Form != nullptr ? Form->PaperColor() : TRGBTriple{255, 255, 255};
}

void TCVPaintCore::ApplyImpasto(const TCVPixelBuffer<1>& mask, TCVDabArea& area)
{
    Impasto->ApplyToDab(mask, area);
}
