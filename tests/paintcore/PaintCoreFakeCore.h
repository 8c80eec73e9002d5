/*
 * Stands in for the paint core behind its link interface, so that categories and methods can run
 * without a real one. Getters hand back public fields that a test sets directly, while requests
 * are counted or logged for the test to check afterwards. Categories and methods added here get
 * their list position as id. The pointers are borrowed and nothing here deletes them, so their
 * targets must outlive any use through the core.
 */
#pragma once
// A paint core stand-in for the category and method tests.

#include <functional>
#include <vector>

#include "engine/FGE_TileTypes.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_Types.h"

class FakePaintCore : public TCVPaintCoreLink {
public:
    FakePaintCore()
    {
        // LibraryBrush is not prepared here; a test that sets HasLibraryBrush fills it itself.
        InitBrushSettings(Base);
        InitBrushSettings(Working);
    }
    void AddCategory(TCVPaintCoreGenericCategory& category) override
    {
        // The id is taken before the push, so the first category gets 0 and Categories[id] leads
        // back to it. Category is left alone; a test sets the current one itself.
        category.Id = static_cast<int32_t>(Categories.size());
        Categories.push_back(&category);
    }
    void AddMethod(TCVPaintCoreGenericMethod& method) override
    {
        method.Id = static_cast<int32_t>(Methods.size());
        Methods.push_back(&method);
        // The method added last becomes the current one: after adding two, GetMethod returns
        // Methods[1].
        Method = &method;
    }
    TCVBrushSettings* GetBaseSettings() override { return &Base; }
    TCVBrushSettings* GetWorkingSettings() override { return &Working; }
    TFGERect GetLayerRect() const override { return LayerRect; }
    // The flag is separate from the Selection pointer: setting one leaves the other as it was.
    bool GetSelectionActive() const override { return SelectionActive; }
    TCVPaintCoreGenericMethod* GetMethod() const override { return Method; }
    TCVPaintCorePointsHolder* GetPointsHolder() override { return Holder; }
    double GetViewerScale() const override { return Scale; }
    bool WaitForTip() override { return TipReady; }
    int32_t ShowPaintCoreMessage(int32_t kind) override
    {
        Messages.push_back(kind);
        return Answer;
    }
    bool GetLibraryBrushSettings(TCVBrushSettings& settings) override
    {
        // With no library brush, false comes back and the caller's settings stay as they were.
        if (!HasLibraryBrush)
            return false;
        CopyBrushSettings(LibraryBrush, settings);
        return true;
    }
    void RequestTip(uint8_t tag, const TCVBrushSettings& settings) override
    {
        // Both lists grow together, so the same index in each belongs to one request. The other
        // settings are not kept, and TipReady does not change.
        RequestedTags.push_back(tag);
        RequestedSizes.push_back(settings.Size);
    }
    // Counts the call without working out a colour: DabColor keeps 10, 20, 30 until a test writes
    // to it.
    void ComputeDabColor(const TCVPaintCorePoint&) override { ++ColorComputations; }
    const uint8_t* GetDabColor() const override { return DabColor; }
    TTileManager* GetLayerTiles() const override { return LayerTiles; }
    TTileManager* GetStrokeBackupTiles() const override { return BackupTiles; }
    TCVLayer* GetLayer() const override { return Layer; }
    TFGESelection* GetSelection() const override { return Selection; }
    void GetDocumentSize(int32_t& width, int32_t& height) const override
    {
        width = DocumentWidth;
        height = DocumentHeight;
    }
    TRGBTriple GetPaperColor() const override { return Paper; }
    const TCVBrushTip* GetTip() override { return &Tip; }
    bool GetHardTip() const override { return HardTip; }
    void SetHardTip(bool value) override { HardTip = value; }
    TCVPaintCoreGenericCategory* GetCategory() const override { return Category; }
    TCVPaintCoreUndo* GetUndo() override { return Undo; }
    TCVPaintCoreClone* GetClone() override { return Clone; }
    TCVPaintCoreUndoLink* GetUndoLink() override { return History; }
    QString GetUndoCaption() const override { return UndoCaption; }
    uint8_t GetUndoIcon() const override { return UndoIcon; }
    void ApplyImpasto(const TCVTipBuffer& mask, TCVDabArea& area) override
    {
        // The count rises even with no Impasto set. The check is needed because calling an empty
        // std::function throws.
        ++ImpastoCalls;
        if (Impasto)
            Impasto(mask, area);
    }

    TCVPaintCoreSmear* GetSmear() override { return Smear; }
    bool GetCloneCheck() const override { return CloneCheck; }
    TCVPaintCoreColorManager* GetColorManager() override { return ColorManager; }

    TCVBrushSettings Base;
    TCVBrushSettings Working;
    TFGERect LayerRect{0, 0, 100, 100};
    bool SelectionActive = false;
    TCVPaintCoreGenericMethod* Method = nullptr;
    TCVPaintCorePointsHolder* Holder = nullptr;
    double Scale = 1.0;
    bool TipReady = true;
    int32_t Answer = 7;
    bool HasLibraryBrush = false;
    TCVBrushSettings LibraryBrush;
    std::vector<int32_t> Messages;
    std::vector<uint8_t> RequestedTags;
    std::vector<int32_t> RequestedSizes;
    int ColorComputations = 0;
    uint8_t DabColor[3] = {10, 20, 30};
    TTileManager* LayerTiles = nullptr;
    TTileManager* BackupTiles = nullptr;
    TCVLayer* Layer = nullptr;
    TFGESelection* Selection = nullptr;
    int32_t DocumentWidth = 100;
    int32_t DocumentHeight = 100;
    TRGBTriple Paper{255, 255, 255};
    TCVBrushTip Tip;
    bool HardTip = false;
    TCVPaintCoreGenericCategory* Category = nullptr;
    TCVPaintCoreUndo* Undo = nullptr;
    TCVPaintCoreClone* Clone = nullptr;
    TCVPaintCoreUndoLink* History = nullptr;
    QString UndoCaption = QStringLiteral("Pinselstrich");
    uint8_t UndoIcon = 3;
    int ImpastoCalls = 0;
    std::function<void(const TCVTipBuffer&, TCVDabArea&)> Impasto;
    TCVPaintCoreSmear* Smear = nullptr;
    bool CloneCheck = true;
    TCVPaintCoreColorManager* ColorManager = nullptr;
    std::vector<TCVPaintCoreGenericCategory*> Categories;
    std::vector<TCVPaintCoreGenericMethod*> Methods;
};
