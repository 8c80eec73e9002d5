#pragma once
// A document window, host, event recording and gradient for the tests of
// the tools that change the pixels of the active layer (gradient, bucket
// fill, shape).

#include "ToolWindowFake.h"

#include "engine/FGE_Bitmap.h"
#include "foundation/AppEnvironment.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Composite.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "presets/ColorManager.h"
#include "presets/GradientLib.h"

#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

struct PixelToolSetup
{
    // The gradient library keeps its user file in a profile of its own.
    QTemporaryDir Profile;
    TAppEnvironment SavedEnvironment = AppEnvironment;
    FakeHost Host;
    ToolDocumentWindow Window; // 100 x 80
    TCVColorManager Colors;
    TCVEventManager Events;
    TCVEventHolder Holder;
    std::unique_ptr<TCVGradientLibrary> Gradients;
    int32_t StepsBefore = 0;

    PixelToolSetup()
    {
        // The brush engine's routines, which the alpha-keeping compositing uses.
        InitBlendRoutines();
        AppEnvironment.ProfileBaseFolder = Profile.path() + QLatin1Char('/');
        Host.Window = &Window;
        SetToolHost(&Host);
        ColorManager = &Colors;
        Events.ActiveHolderHook = [this] { return &Holder; };
        EventManager = &Events;
    }
    ~PixelToolSetup()
    {
        GradientLibrary = nullptr;
        EventManager = nullptr;
        ColorManager = nullptr;
        SetToolHost(nullptr);
        Gradients.reset();
        AppEnvironment = SavedEnvironment;
    }

    // A gradient library whose active item is a linear foreground-to-
    // background gradient (black to white without a colour source).
    TCVGradientItem* UseGradient(uint8_t type = 0)
    {
        Gradients = std::make_unique<TCVGradientLibrary>();
        TCVGradientRecord record;
        record.GradientType = type;
        record.Kind = gkForegroundToBackground;
        if (!Gradients->AddItem(TCVGradientLibrary::CreateItem(QStringLiteral("Ramp"), &record)))
            return nullptr;
        Gradients->SetActiveIndex(Gradients->GetCount() - 1);
        GradientLibrary = Gradients.get();
        return Gradients->GetActiveItem();
    }

    // The undo steps added since MarkSteps.
    void MarkSteps() { StepsBefore = Window.Manager.StepCount(); }
    int32_t Steps() { return Window.Manager.StepCount() - StepsBefore; }
    const TCVHistoryItem* LastStep() { return Window.Manager.GetStep(Window.Manager.StepCount() - 1); }
};

inline std::vector<uint8_t> BitmapBytes(TFGEBitmap* bitmap)
{
    std::vector<uint8_t> bytes(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
    TFGEBitmapDataAccess access(bitmap, 0);
    access.ReadRect(0, 0, bitmap->Width() - 1, bitmap->Height() - 1, bitmap->Width(), bytes.data());
    return bytes;
}

inline std::vector<uint8_t> LayerBytes(TCVLayer* layer) { return BitmapBytes(layer->Bitmap()); }

// The pixel's bytes in memory order (blue first; alpha 0 for RGB).
inline std::array<uint8_t, 4> PixelAt(TFGEBitmap* bitmap, int32_t x, int32_t y)
{
    std::array<uint8_t, 4> pixel {};
    TFGEBitmapDataAccess access(bitmap, 0);
    access.ReadRect(x, y, x, y, 1, pixel.data());
    return pixel;
}

inline void WritePixel(TFGEBitmap* bitmap, int32_t x, int32_t y, std::array<uint8_t, 4> pixel)
{
    TFGEBitmapDataAccess access(bitmap, 0);
    access.WriteRect(x, y, x, y, 1, pixel.data());
}

// A rectangle of one pixel value (right and bottom exclusive).
inline void FillRect(TFGEBitmap* bitmap, const TFGERect& r, std::array<uint8_t, 4> pixel)
{
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            WritePixel(bitmap, x, y, pixel);
}

// What the engine's blend routine makes of the source on the destination at the strength.
inline std::array<uint8_t, 4> Blended(uint8_t sourceFormat, uint8_t destFormat, std::array<uint8_t, 4> source,
                                      std::array<uint8_t, 4> dest, uint8_t strength)
{
    PixelBlendTable[sourceFormat][destFormat][bmBlend](source.data(), dest.data(), strength);
    return dest;
}

inline void Drag(TCVGenericTool& tool, TCVDocumentWindow* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 TCVShiftSet shift = 8)
{
    tool.RecordStrokeStart();
    tool.MouseDown(window, ImageInput(x0, y0));
    TCVToolInput input = ImageInput(x1, y1);
    input.Shift = shift;
    tool.MouseMove(window, input);
    tool.MouseUp(window, input);
}
