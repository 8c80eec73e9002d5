#pragma once
// The brush engine's one object: the registered brush categories and paint
// methods with the current one of each, the base and working brush settings,
// the brush tip and its generator, the stroke-point queue with its drawing
// thread, the colour manager, the clone source, the smear buffers, the
// stroke's undo backup and the airbrush timer. A stroke is begun with the
// document window and the brush, then its points go through the points
// holder; the drawing thread hands each to the main thread, where the
// handlers here drive the current category and method.
//
// Main thread only, except PointDwell (and through it WaitForTip and
// BuildTipSync), which also runs on the drawing thread while no other
// handler runs, and the tip builds of the generator's thread.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "paintcore/PaintCore_BrushGenerator.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_GenericMethod.h"

class TCVPaintCoreColorManager;
class TCVPaintCoreImpasto;
class TCVPaintCoreSmear;
class TCVPaintCoreTimer;
class TCVPaintCoreWindow;

// The abort command's id among the shortcut manager's custom commands.
inline constexpr int32_t kAbortStrokeCommand = 1;
// Polls of 1 ms that WaitForTip waits for the generator.
inline constexpr int32_t kTipWaitPolls = 15000;
inline constexpr int32_t kAirbrushInterval = 100;

class TCVPaintCore : public TCVPaintCoreLink, public TCVTipBuildHost {
public:
    TCVPaintCore();
    ~TCVPaintCore() override;
    TCVPaintCore(const TCVPaintCore&) = delete;
    TCVPaintCore& operator=(const TCVPaintCore&) = delete;

    // --- lookup and selection
    TCVPaintCoreGenericCategory* FindCategory(int32_t id) override;
    TCVPaintCoreGenericMethod* FindMethod(int32_t id) override;
    int32_t GetCategoryCount() const { return static_cast<int32_t>(Categories.size()); }
    int32_t GetMethodCount() const { return static_cast<int32_t>(Methods.size()); }
    void SetCategoryIndex(int32_t index);
    void SetMethodIndex(int32_t index);
    void SetSubmethodIndex(int32_t index);
    // -1 when no key matches (ignoring case).
    int32_t IndexOfCategory(const QString& key) const;
    int32_t IndexOfMethod(const QString& key) const;
    bool IsCurrentCategory(const QString& key) const;
    // Copies settings into the base settings and selects their category,
    // method and submethod.
    void SetBrushSettings(const TCVBrushSettings& settings);
    void SetCategoryOverride(uint8_t value);
    void RestoreCategoryOverride();

    // --- stroke
    // Remembers the window, its active layer with the layer's bounds, the
    // undo caption and icon and the window's history, and takes the brush.
    // It paints nothing: the points follow through the points holder.
    void BeginStroke(TCVPaintCoreWindow* form, const QString& caption, uint8_t icon,
                     const TCVBrushSettings& settings);
    void PointDown(TCVPaintCorePoint& point);
    void PointMove(TCVPaintCorePoint& point);
    void PointUp(TCVPaintCorePoint& point);
    void PointDwell(TCVPaintCorePoint& point, uint8_t& done);
    void AbortStroke();
    void AirbrushTimer();

    // --- tip
    void BuildTipSync(uint8_t tag, const TCVBrushSettings& settings);
    void InvalidateTip() { Tip.Invalidate(); }
    TCVSharedBrushTip& SharedTip() { return Tip; }

    // --- TCVPaintCoreLink
    void AddCategory(TCVPaintCoreGenericCategory& category) override;
    void AddMethod(TCVPaintCoreGenericMethod& method) override;
    TCVBrushSettings* GetBaseSettings() override { return &BaseSettings; }
    TCVBrushSettings* GetWorkingSettings() override { return &WorkingSettings; }
    TFGERect GetLayerRect() const override { return LayerRect; }
    bool GetSelectionActive() const override { return SelectionActive != 0; }
    TCVPaintCoreGenericMethod* GetMethod() const override { return Method; }
    TCVPaintCorePointsHolder* GetPointsHolder() override { return PointsHolder.get(); }
    double GetViewerScale() const override;
    bool WaitForTip() override;
    int32_t ShowPaintCoreMessage(int32_t kind) override;
    bool GetLibraryBrushSettings(TCVBrushSettings& settings) override;
    void RequestTip(uint8_t tag, const TCVBrushSettings& settings) override;
    void ComputeDabColor(const TCVPaintCorePoint& point) override;
    const uint8_t* GetDabColor() const override;
    TTileManager* GetLayerTiles() const override;
    TTileManager* GetStrokeBackupTiles() const override;
    TCVLayer* GetLayer() const override { return Layer; }
    TFGESelection* GetSelection() const override;
    void GetDocumentSize(int32_t& width, int32_t& height) const override;
    TRGBTriple GetPaperColor() const override;
    const TCVBrushTip* GetTip() override;
    bool GetHardTip() const override { return HardTip != 0; }
    void SetHardTip(bool value) override { HardTip = value ? 1 : 0; }
    TCVPaintCoreGenericCategory* GetCategory() const override { return Category; }
    TCVPaintCoreUndo* GetUndo() override { return StrokeUndo.get(); }
    TCVPaintCoreClone* GetClone() override { return Clone.get(); }
    TCVPaintCoreUndoLink* GetUndoLink() override { return UndoManager; }
    QString GetUndoCaption() const override { return UndoCaption; }
    uint8_t GetUndoIcon() const override { return UndoIcon; }
    void ApplyImpasto(const TCVPixelBuffer<1>& mask, TCVDabArea& area) override;
    TCVPaintCoreSmear* GetSmear() override { return Smear.get(); }
    bool GetCloneCheck() const override { return CloneCheck != 0; }
    TCVPaintCoreColorManager* GetColorManager() override { return ColorManager.get(); }

    // --- fields
    std::unique_ptr<TCVPaintCorePointsHolder> PointsHolder;
    TCVBrushSettings BaseSettings;
    TCVBrushSettings WorkingSettings;
    std::vector<TCVPaintCoreGenericCategory*> Categories;
    TCVPaintCoreGenericCategory* Category = nullptr;
    std::vector<TCVPaintCoreGenericMethod*> Methods;
    TCVPaintCoreGenericMethod* Method = nullptr;
    std::unique_ptr<TCVPaintCoreBrushGenerator> Generator;
    std::function<void(TCVPaintCoreGenericCategory*)> OnCategoryChange;
    std::function<void(TCVPaintCoreGenericMethod*)> OnMethodChange;
    std::unique_ptr<TCVPaintCoreColorManager> ColorManager;
    QString UndoCaption;
    uint8_t UndoIcon = 0;
    TCVPaintCoreUndoLink* UndoManager = nullptr;
    std::unique_ptr<TCVPaintCoreUndo> StrokeUndo;
    TCVPaintCoreWindow* Form = nullptr;
    TCVLayer* Layer = nullptr;
    TFGERect LayerRect;
    uint8_t HardTip = 0;
    std::unique_ptr<TCVPaintCoreTimer> Timer;
    uint8_t SelectionActive = 0;
    std::unique_ptr<TCVPaintCoreImpasto> Impasto;
    std::unique_ptr<TCVPaintCoreSmear> Smear;
    std::unique_ptr<TCVPaintCoreClone> Clone;
    uint8_t CloneCheck = 1;
    uint8_t OverrideActive = 0;
    TCVPaintCoreGenericCategoryEx* OverriddenCategory = nullptr;
    uint8_t SavedWalkFlags = 0;

private:
    void RegisterCategoriesAndMethods();
    // Takes the generator's current tip for the coming dabs.
    void HoldCurrentTip();
    void TakeLayerRect();

    TCVSharedBrushTip Tip;
    mutable std::mutex HeldTipLock;
    std::shared_ptr<const TCVBrushTip> HeldTip;
    std::vector<std::unique_ptr<TCVPaintCoreGenericCategory>> OwnedCategories;
    std::vector<std::unique_ptr<TCVPaintCoreGenericMethod>> OwnedMethods;
};

// The program's paint core; null until the main window creates it.
extern TCVPaintCore* PaintCore;
