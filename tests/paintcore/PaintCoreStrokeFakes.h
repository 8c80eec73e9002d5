/*
 * Supplies what a paint core asks of its surroundings during a stroke: a window with layer and
 * selection, colours, brush presets and open documents. Answers come from public fields or fixed
 * values, and notifications such as palette updates are recorded for the test to read. Layers and
 * the undo link are borrowed pointers, so their owner must keep them alive.
 */
#pragma once
// A document window, colour sources and preset libraries for strokes of a
// real paint core, for the tests and the benchmarks.

#include <functional>
#include <map>
#include <vector>

#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_WindowLink.h"

class FakeStrokeWindow : public TCVPaintCoreWindow {
public:
    TCVLayer* ActiveLayer() override { return Layer; }
    int32_t ActiveLayerIndex() override { return 0; }
    TFGESelection* Selection() override { return &Sel; }
    void GetDocumentSize(int32_t& width, int32_t& height) override
    {
        width = Width;
        height = Height;
    }
    TRGBTriple PaperColor() override { return Paper; }
    TRGBTriple Paper{255, 255, 255};
    double ViewerScale() override { return 1.0; }
    void SetViewerNoBackground(bool value) override { NoBackground = value; }
    void SetSelectionOutlineVisible(bool visible) override { OutlineVisible = visible; }
    void ExtendLayerToCanvas(int32_t) override { ++Extends; }
    TCVPaintCoreUndoLink* UndoLink() override { return History; }
    void UpdatePalettes(int32_t flags, int32_t rebuild) override
    {
        // The count covers every call, but flags and rebuild hold just the latest one, so read
        // them before the next update.
        ++PaletteUpdates;
        LastPaletteFlags = flags;
        LastPaletteRebuild = rebuild;
    }

    TCVLayer* Layer = nullptr;
    TFGESelection Sel;
    int32_t Width = 64;
    int32_t Height = 48;
    bool NoBackground = false;
    bool OutlineVisible = true;
    int Extends = 0;
    TCVPaintCoreUndoLink* History = nullptr;
    int PaletteUpdates = 0;
    int32_t LastPaletteFlags = 0;
    int32_t LastPaletteRebuild = 0;
};

class FakeStrokeColors : public TCVPaintCoreColorSources {
public:
    TRGBTriple Foreground() const override { return Color; }
    TRGBTriple Background() const override { return BackgroundColor; }
    // Does not follow Color: hue, saturation and lightness stay zero even when a test changes it.
    void ForegroundHSL(float& h, float& s, float& l) const override { h = s = l = 0; }
    int32_t ColorSetCount() const override { return 0; }
    TRGBTriple ColorSetColor(int32_t) const override { return {}; }
    bool RenderGradient(uint8_t*, int32_t, bool) override { return false; }
    TRGBTriple Color{200, 100, 50};  // blue, green, red
    TRGBTriple BackgroundColor{255, 255, 255};
};

class FakeStrokePresets : public TCVPaintCorePresets {
public:
    void GetGrainRow(int32_t x, int32_t y, int32_t count, uint8_t* grain) const override
    {
        for (int32_t i = 0; i < count; ++i)
            grain[i] = Grain(x + i, y);
    }
    void GetCapturedTip(uint32_t id, bool, TCVTipBuffer& tip) const override
    {
        // The tip is emptied before the check, so without captured pixels the caller gets an empty
        // tip, not its previous one. Adopt is given a copy, which leaves Captured in place for the
        // next request.
        tip = TCVTipBuffer();
        RequestedCaptured = id;
        if (!Captured.empty())
            tip.Adopt(std::vector<uint8_t>(Captured), CapturedWidth, CapturedHeight);
    }
    TCVPaintCoreStampSheet GetStampSheet(bool) const override
    {
        // Runs before SheetPixels is looked at, so a hook can still fill or change the sheet for
        // this very read.
        if (OnStampSheet)
            OnStampSheet();
        TCVPaintCoreStampSheet sheet;
        if (SheetPixels.empty())
            return sheet;
        sheet = Sheet;
        // Replaces any pointer set in Sheet. It points into SheetPixels, so it holds until that
        // vector reallocates.
        sheet.Pixels = SheetPixels.data();
        return sheet;
    }
    // Varies with position, so a row read at another offset gives other values. The cast keeps the
    // low eight bits: (7, 0) gives 259, stored as 3.
    static uint8_t Grain(int32_t x, int32_t y) { return static_cast<uint8_t>(x * 37 + y * 11); }

    std::vector<uint8_t> Captured;
    int32_t CapturedWidth = 0;
    int32_t CapturedHeight = 0;
    mutable uint32_t RequestedCaptured = 0;
    std::vector<uint8_t> SheetPixels;  // red, green, blue, alpha
    TCVPaintCoreStampSheet Sheet;
    // Runs whenever a tip build reads the sheet. May be empty.
    std::function<void()> OnStampSheet;
};

// Open documents by id, each with its source layer.
class FakeDocuments : public TCVPaintCoreDocuments {
public:
    bool DocumentExists(int32_t id) const override { return Layers.count(id) != 0; }
    int32_t ActiveDocumentId() const override { return Active; }
    TCVLayer* SourceLayer(int32_t id) const override
    {
        // Uses find because operator[] would add an entry for an unknown id. An id mapped to null
        // counts as existing yet has no source layer.
        auto it = Layers.find(id);
        return it != Layers.end() ? it->second : nullptr;
    }
    std::map<int32_t, TCVLayer*> Layers;
    int32_t Active = -1;
};
