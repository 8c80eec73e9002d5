#pragma once
// The base classes of every brush category: registration with the paint
// core, the current and previous stroke point, the stroke driver that turns
// points into dabs (direction and speed of the pointer, jitter, spacing along
// the path, optional path smoothing), the per-dab preparation and the
// start-of-stroke dwell check.
//
// Main thread only: the drawing thread reaches these through the points
// holder's hand-over.

#include <QString>

#include <cstdint>
#include <functional>

#include "paintcore/PaintCore_BrushGenerator.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_PointsList.h"

// Capability bits read by the brush engine itself.
inline constexpr uint32_t kCapabilityContinuousDraw = 1u << 15;
inline constexpr uint32_t kCapabilityDryout = 1u << 25;

// Walk flags.
inline constexpr uint8_t kWalkSmoothing = 1;
inline constexpr uint8_t kWalkSubPixel = 2;

// A move must be longer than this (16.16 pixels, exclusive) before its
// direction is measured.
inline constexpr int32_t kDirectionMinDistance = 0x50001;
// Sub-pixel spacing factor: 328 / 65536, about 0.005.
inline constexpr TFixed kSpacingFactor = 328;

// Lets the application process pending events while a stroke paints; empty
// means QCoreApplication::processEvents when an application object exists.
extern std::function<void()> PaintCoreProcessMessagesHook;

class TCVPaintCoreGenericCategory : public TCVTipCategory {
public:
    // Sets the fields; Register then names the category and adds it to the core.
    explicit TCVPaintCoreGenericCategory(TCVPaintCoreLink* core);
    ~TCVPaintCoreGenericCategory() override = default;
    TCVPaintCoreGenericCategory(const TCVPaintCoreGenericCategory&) = delete;
    TCVPaintCoreGenericCategory& operator=(const TCVPaintCoreGenericCategory&) = delete;

    // The rest of construction, once the object is whole: caption and key,
    // then registration with the core (which sets Id and makes it current).
    void Register();

    // Per dab: false skips the dab.
    virtual bool PrepareDab();
    virtual void AfterDab();
    virtual void PaintDab();
    virtual void RegisterCaption();
    uint32_t GetCapabilities() override;
    virtual void PrepareStroke();
    // The paint core copies each point into CurrentPoint before it calls
    // BeginStroke, AddPoint, EndStroke or Dwell.
    virtual void BeginStroke();
    virtual void EndStroke();
    virtual void OneDab();
    virtual bool Dwell();
    virtual void AddPoint();
    bool BuildBaseTip(const TCVBrushSettings& settings, TCVBrushTip& tip, uint8_t& abort) override;

    int32_t Id = -1;
    float LastDabX = -1000000.0f;
    float LastDabY = -1000000.0f;
    int32_t StepCounter = 0;
    TFGERect LayerRect;
    TCVPaintCoreLink* Core;
    TCVBrushSettings* WorkingSettings;
    TCVBrushSettings* BaseSettings;
    uint8_t SelectionActive = 0;
    QString Caption;
    QString Key;
    int32_t DabCount = 0;
    float StrokeStartX = 0.0f;
    float StrokeStartY = 0.0f;
    TCVPaintCorePoint PrevPoint;
    TCVPaintCorePoint CurrentPoint;
};

class TCVPaintCoreGenericCategoryEx : public TCVPaintCoreGenericCategory {
public:
    explicit TCVPaintCoreGenericCategoryEx(TCVPaintCoreLink* core);

    // Applies the input controllers, jitters the dab, lets the colour
    // manager pick its colour; false for a dab without size or opacity.
    bool PrepareDab() override;
    // Processes pending events at the fifth dab and every fourth after it.
    void AfterDab() override;
    void BeginStroke() override;
    void EndStroke() override;
    // Holds the stroke's first moves back until the direction is known.
    bool Dwell() override;
    void AddPoint() override;
    virtual void StrokeStartHook();
    virtual void StrokeEndHook();

    // Measures the stroke direction from (DirX, DirY) to CurrentPoint; true
    // when it was measured (the move was longer than 5 pixels).
    bool UpdateDirection();
    // The pointer speed from PrevPoint to CurrentPoint.
    void UpdateSpeed();
    // Lays dabs along the path from PrevPoint to CurrentPoint.
    void DabWalk();
    void SubPixelWalk();
    void WholePixelWalk();

    TFixed DirX = 0;
    TFixed DirY = 0;
    int32_t Trig[360][2];  // sine and cosine of k degrees, 16.16
    TFixed StoredSpeed = 0;
    TFixed StoredDirection = 0;
    uint8_t AfterDabCount = 0;
    uint8_t WalkFlags = kWalkSmoothing | kWalkSubPixel;

private:
    void SmoothStep();
    void SmoothFlush();
    void CatmullRomWalk(const TCVPaintCorePoint (&q)[3], int32_t steps);
};

class TCVPaintCoreGenericBrushCategory : public TCVPaintCoreGenericCategoryEx {
public:
    explicit TCVPaintCoreGenericBrushCategory(TCVPaintCoreLink* core);

    // Waits for the tip first; without one the stroke is aborted.
    bool Dwell() override;
    // After a stroke stopped for want of a tip, offers to build it.
    void EndStroke() override;

    uint8_t TipMissing = 0;
};

// Path-smoothing state, one for the program (one stroke paints at a time).
struct TCVPaintCoreSmoothState {
    TCVPaintCorePoint SmoothAnchor;
    TCVPaintCorePoint SmoothBuffer[3];
    int32_t SmoothCount = 0;
};
extern TCVPaintCoreSmoothState PaintCoreSmoothState;
