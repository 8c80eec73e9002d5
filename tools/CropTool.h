#pragma once

// The crop tool, in two phases: a drag spans a rectangle (with a fixed
// aspect ratio, or square with Shift); on release it becomes an overlay with
// handles that the mouse and the arrow keys adjust while the program is in
// crop mode. The options bar's apply button, the context menu, closing the
// window (after a question) or activating another document crop the
// document to it; the cancel button and Esc drop it.

#include "engine/FGE_Types.h"
#include "engine/viewer/FGE_RubberbandOverlay.h"
#include "tools/GenericTool.h"
#include "tools/SelectionToolHelper.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

class TCVCropToolEvent;
class TCVToolBandOverlay;
class TFGERotableImageViewer;
class TThreadPersistent;

inline constexpr TCursor crCropTool = 9957; // "CROPTOOL"

// The cursor of a handle kind of the crop overlay.
TCursor CropOverlayCursor(uint8_t handle);

class TCVCropToolOverlay : public TFGERubberbandOverlay
{
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    static TCVCropToolOverlay* CreateWithRect(TFGEOverlayCollection* collection, const TFGERect& rect);
    const char* ClassName() const override { return "TCVCropToolOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TCVCropToolOverlay::Create; }

protected:
    TCVCropToolOverlay();
    friend class TFGECustomOverlay;
};

// The dragged rectangle (left and top at the press, right and bottom at the
// pointer) under the ratio options and Shift, normalised.
TFGERect ConstrainCropRect(TFGERect rect, TCVShiftSet shift, bool ratioOn, int32_t ratioX, int32_t ratioY);

class TCVCropTool : public TCVGenericTool
{
public:
    TCVCropTool();
    ~TCVCropTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void CloseQuery(TCVDocumentWindow* window, bool& canClose) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override;
    bool CanAct() override { return true; }
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // Ends a pending crop: applies it to the window (the active one when
    // nil) unless discarding, and leaves crop mode.
    void FinishCrop(bool discard, TCVDocumentWindow* window);
    // Crops the window's document to the rectangle (image pixels) with its
    // undo step and the crop event.
    void CropToRect(TCVDocumentWindow* window, const TFGERect& rect);
    // Enough memory for the crop; otherwise the message and false.
    bool CheckCropMemory(TCVDocumentWindow* window);

    bool RatioOn() const { return FRatioOn; }
    void SetRatioOn(bool value) { FRatioOn = value; }
    int32_t RatioX() const { return FRatioX; }
    void SetRatioX(int32_t value) { FRatioX = value; }
    int32_t RatioY() const { return FRatioY; }
    void SetRatioY(int32_t value) { FRatioY = value; }
    bool CropPending() const { return FCropPending; }
    TCVCropToolOverlay* CropOverlay() const { return FCropOverlay; }

private:
    void SetCropMode(bool on);
    void HoldSelection(TCVDocumentWindow* window);
    void ReleaseSelection();
    void ShowBand(TCVDocumentWindow* window, const QRect& band);

    bool FRatioOn = false;
    int32_t FRatioX = 100;
    int32_t FRatioY = 100;
    bool FOtherButton = false;
    bool FCropPending = false;
    QPoint FPressView;
    QPoint FPressImage;
    TCVToolBandOverlay* FBand = nullptr;
    TCVCropToolOverlay* FCropOverlay = nullptr;
    TCVDocumentWindow* FWindow = nullptr;
    TThreadPersistent* FHeldSelection = nullptr;
    bool FKeyMove = false;
    SelectionMoveState FKeyMoveState;
    std::unique_ptr<TCVCropToolEvent> FCropEvent;
};

// The playback road of a recorded crop: clips the rectangle to the image,
// skips an empty result, checks the memory and crops the window's document
// with the outline hidden meanwhile.
void CropDocumentToRect(TCVCropTool* tool, TCVDocumentWindow* window, const TFGERect& rect);

void RegisterCropTool();
