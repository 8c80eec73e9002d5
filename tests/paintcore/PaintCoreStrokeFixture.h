/*
 * Drives real brush strokes from test code and reads back what they left on the layer. The rig
 * hooks the fakes into the paint core's global links, fills a layer and offers two ways to stroke:
 * calling the point handlers directly, or queueing points and waiting for the drawing thread.
 * SetUpRig has to run first and TearDownRig last, because the links and the view hook point into
 * the rig itself. In between, a test edits the shared settings, strokes a path and compares pixels
 * or painted bounds.
 */
#pragma once
// A real paint core painting into a real layer of a small document window
// stand-in, with the colour sources, the preset libraries and the shell
// replaced by fakes the tests set up.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_PresetLink.h"
#include "paintcore/PaintCore_ProgramLink.h"
#include "paintcore/PaintCore_ShellLink.h"
#include "paintcore/PaintCore_UpdateImageView.h"
#include "paintcore/PaintCore_WindowLink.h"
#include "PaintCoreStrokeFakes.h"

class FakeStrokeShell : public TCVPaintCoreShell {
public:
    bool ApplicationRunning() const override { return Running; }
    bool ToolOperationBusy() const override { return Busy; }
    void SetToolOperationBusy(bool busy) override
    {
        Busy = busy;
        BusyChanges.push_back(busy);
    }
    int32_t ActiveToolIndex() const override { return Tool; }
    int32_t ShowMessage(int32_t kind, const QString&) override
    {
        // The text is dropped and the caller gets the fixed answer 7, so a message neither blocks
        // a test nor needs a user.
        Messages.push_back(kind);
        return 7;
    }
    bool LibraryBrushSettings(TCVBrushSettings&) override { return false; }
    void RegisterCustomCommand(int32_t id, const QString& caption, std::function<void()> handler) override
    {
        // One slot is kept, so a later registration would replace an earlier one. Tests call the
        // stored handler to act as the user's shortcut.
        CommandId = id;
        CommandCaption = caption;
        Command = std::move(handler);
    }
    bool Running = true;
    bool Busy = false;
    std::vector<bool> BusyChanges;
    int32_t Tool = 0;
    std::vector<int32_t> Messages;
    int32_t CommandId = -1;
    QString CommandCaption;
    std::function<void()> Command;
};

// Coordinates are whole pixels, and pressure defaults to full so that a path can be written as
// bare pairs.
struct StrokePoint {
    int32_t X;
    int32_t Y;
    float Pressure = 1.0f;
};

// The paint core, its fakes and the stroke helpers, for test fixtures of
// any base.
class PaintCoreStrokeRig {
public:
    static constexpr TFGEColor kBackground = PackARGB(30, 20, 10, 255);  // blue 10, green 20, red 30

    void SetUpRig()
    {
        // The links go in before the core is made, because the core registers its abort command
        // with the shell as it comes up.
        SetPaintCoreColorSources(&colors);
        SetPaintCorePresets(&presets);
        SetPaintCoreShell(&shell);
        core = std::make_unique<TCVPaintCore>();
        ViewUpdateHook = [this](const TFGERect& r) { refreshed.push_back(r); };
        MakeLayer(64, 48);
        InitBrushSettings(settings);
        // These overrides follow InitBrushSettings, which fills the same struct. Fixed size and
        // opacity without anti-aliasing let tests predict exact pixel values.
        settings.SizeController = csNone;
        settings.OpacityController = csNone;
        settings.AntiAlias = 0;
        settings.Opacity = 255;
        settings.Size = 9;
    }
    void TearDownRig()
    {
        // The core goes first, while the fakes it was built with are still linked and the window
        // and layer still exist.
        core.reset();
        ViewUpdateHook = nullptr;
        SetPaintCoreShell(nullptr);
        SetPaintCorePresets(nullptr);
        SetPaintCoreColorSources(nullptr);
    }

    // Calling this again reuses the one layer, which the collection owns, and wipes it with the
    // fill. The layer sits at the origin, so layer and document coordinates are the same.
    void MakeLayer(int32_t w, int32_t h, TFGEColor fill = kBackground)
    {
        if (layer == nullptr)
            layer = layers.Add<TCVLayer>();
        layer->Bitmap()->SetSize(w, h, pfRGBA);
        layer->Bitmap()->FillRGBA(fill);
        layer->SetLocation({0.0f, 0.0f, float(w), float(h)});
        window.Layer = layer;
        window.Width = w;
        window.Height = h;
    }

    // Changes the settings only; the core learns of them when a stroke begins or SetBrushSettings
    // is called.
    void Brush(int32_t category, int32_t submethod = 0)
    {
        settings.BrushType = category;
        settings.Method = 0;
        settings.Submethod = submethod;
    }

    // Converts to 16.16 fixed point: x 20 becomes 20 << 16 = 1310720, and pressure 1.0 becomes
    // 65536.
    static TCVPaintCorePoint Point(uint8_t kind, uint8_t flag, const StrokePoint& at)
    {
        TCVPaintCorePoint p;
        p.Kind = kind;
        p.Flag = flag;
        p.X = at.X << 16;
        p.Y = at.Y << 16;
        p.Pressure = static_cast<TFixed>(at.Pressure * 65536.0f);
        return p;
    }

    // The handlers in the order the drawing thread calls them: the down
    // point, the dwell check of the first move, the moves, the up point.
    void Stroke(const std::vector<StrokePoint>& path)
    {
        // The path needs at least one point, since its front serves as both down point and first
        // move. A single point makes a click.
        core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
        TCVPaintCorePoint down = Point(pkDown, pfOrdinary, path.front());
        core->PointDown(down);
        TCVPaintCorePoint first = Point(pkMove, pfFirstMove, path.front());
        uint8_t done = 0;
        core->PointDwell(first, done);
        // A failed assertion leaves this helper only; the calling test runs on with an unfinished
        // stroke.
        ASSERT_EQ(1, done);
        core->PointMove(first);
        for (size_t i = 1; i < path.size(); ++i) {
            TCVPaintCorePoint move = Point(pkMove, pfOrdinary, path[i]);
            move.Time = 10;
            core->PointMove(move);
        }
        TCVPaintCorePoint up = Point(pkUp, pfOrdinary, path.back());
        core->PointUp(up);
    }

    // The same stroke queued to the points holder; the drawing thread hands
    // the points over while this thread processes events.
    bool StrokeThroughHolder(const std::vector<StrokePoint>& path)
    {
        core->BeginStroke(&window, QStringLiteral("Pinselstrich"), 3, settings);
        // Read after BeginStroke, so that only an update caused by the queued points ends the
        // wait. The palette update comes with the up point.
        const int before = window.PaletteUpdates;
        TCVPaintCorePointsHolder& holder = *core->PointsHolder;
        holder.AddDown(path.front().X, path.front().Y, path.front().Pressure);
        holder.AddFirstMove(path.front().X, path.front().Y, path.front().Pressure);
        for (size_t i = 1; i < path.size(); ++i)
            holder.AddMove(path[i].X, path[i].Y, path[i].Pressure);
        holder.AddUp(path.back().X, path.back().Y, path.back().Pressure);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (window.PaletteUpdates == before) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    std::vector<uint8_t> Pixels() const
    {
        TFGEBitmap* b = layer->Bitmap();
        std::vector<uint8_t> out(size_t(b->Width()) * b->Height() * 4);
        // The right and bottom arguments are inclusive, hence the minus one, while the buffer
        // holds full rows of width x 4 bytes.
        TileManagerReadRect(b->TileManager(), 0, 0, b->Width() - 1, b->Height() - 1, out.data(),
                            std::ptrdiff_t(b->Width()) * 4);
        return out;
    }
    // The result points into the given vector, and the row length comes from the current layer, so
    // read a snapshot before MakeLayer changes the size.
    const uint8_t* At(const std::vector<uint8_t>& pixels, int32_t x, int32_t y) const
    {
        return &pixels[(size_t(y) * layer->Bitmap()->Width() + x) * 4];
    }
    // The bounding box of the pixels that differ from the background.
    TFGERect PaintedBounds(const std::vector<uint8_t>& pixels, TFGEColor background = kBackground) const
    {
        // Starts inside out, so an untouched layer returns Right == INT32_MIN, which tests use as
        // the sign of nothing painted. Right and Bottom are exclusive: one pixel at (10, 20) gives
        // {10, 20, 11, 21}.
        TFGERect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        const int32_t w = layer->Bitmap()->Width(), h = layer->Bitmap()->Height();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (std::memcmp(At(pixels, x, y), &background, 4) != 0) {
                    r.Left = std::min(r.Left, x);
                    r.Top = std::min(r.Top, y);
                    r.Right = std::max(r.Right, x + 1);
                    r.Bottom = std::max(r.Bottom, y + 1);
                }
        return r;
    }

    FakeStrokeColors colors;
    FakeStrokePresets presets;
    FakeStrokeShell shell;
    std::unique_ptr<TCVPaintCore> core;
    TFGELayerCollection layers;
    TCVLayer* layer = nullptr;
    FakeStrokeWindow window;
    TCVBrushSettings settings;
    std::vector<TFGERect> refreshed;
};

class PaintCoreStrokeFixture : public ::testing::Test, public PaintCoreStrokeRig {
protected:
    void SetUp() override { SetUpRig(); }
    void TearDown() override { TearDownRig(); }
};
