#pragma once
// What the layer undo tests compare between history positions: every layer
// of the fake window's document with its properties and pixels, the active
// index and the group memberships.

#include "FakeDocumentWindow.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "history/UndoLayerAccess.h"

#include <QString>

#include <ostream>
#include <vector>

namespace history_test {

inline std::vector<uint8_t> PixelsOf(TFGEBitmap* bitmap)
{
    std::vector<uint8_t> bytes;
    if (!bitmap || bitmap->IsEmpty())
        return bytes;
    const int64_t stride = int64_t(bitmap->Width()) * bitmap->BytesPerPixel();
    bytes.resize(size_t(stride * bitmap->Height()));
    TileManagerReadRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, bytes.data(),
                        stride);
    return bytes;
}

struct TLayerState {
    int32_t Id = -1;
    QString Name;
    uint8_t Kind = 0;
    uint8_t Locks = 0;
    uint8_t GroupFlags = 0;
    uint32_t ColorLabel = 0;
    bool Visible = false;
    int32_t ParentId = -1;
    std::vector<int32_t> ChildIds;
    bool Expanded = false;
    TFGEFloatRect Location;
    uint32_t Opacity = 0;
    uint8_t BlendMode = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Format = 0;
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Relief;
    friend bool operator==(const TLayerState&, const TLayerState&) = default;
};

struct TLayerDocumentState {
    std::vector<TLayerState> Layers;  // bottom first
    int32_t Active = -1;
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TLayerDocumentState&, const TLayerDocumentState&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const TLayerDocumentState& s)
{
    out << "active " << s.Active << ", " << s.Width << "x" << s.Height << ":";
    for (const TLayerState& l : s.Layers) {
        out << " [" << l.Id << " " << l.Name.toStdString() << " kind " << int(l.Kind) << " parent " << l.ParentId
            << " flags " << int(l.GroupFlags) << " label " << l.ColorLabel << " children " << l.ChildIds.size()
            << " " << l.Width << "x" << l.Height << " at " << l.Location.Left << "," << l.Location.Top
            << " opacity " << l.Opacity << " pixels " << l.Pixels.size() << "]";
    }
    return out;
}

inline TLayerDocumentState LayerStateOf(TFakeDocumentWindow& w)
{
    TLayerDocumentState state;
    state.Active = GetActiveLayerIndex(&w);
    state.Width = w.Doc().Width();
    state.Height = w.Doc().Height();
    for (int32_t i = 0; i < GetLayerCount(&w); ++i) {
        TCVLayer* layer = GetLayer(&w, i);
        TLayerState l;
        l.Id = layer->Id();
        l.Name = layer->Name();
        l.Kind = layer->Kind();
        l.Locks = layer->Locks();
        l.GroupFlags = layer->GroupFlags();
        l.ColorLabel = layer->ColorLabel();
        l.Visible = layer->Visible();
        l.ParentId = layer->ParentGroup() ? layer->ParentGroup()->Id() : -1;
        if (TCVGroupLayer* group = AsGroupLayer(layer)) {
            for (const TCVLayer* child : group->Children())
                l.ChildIds.push_back(child->Id());
            l.Expanded = group->Expanded();
        } else {
            l.Location = layer->Location();
            l.Opacity = layer->Bitmap()->MasterAlpha();
            l.BlendMode = layer->Bitmap()->BlendMode();
            l.Width = layer->Bitmap()->Width();
            l.Height = layer->Bitmap()->Height();
            l.Format = layer->Bitmap()->Format();
            l.Pixels = PixelsOf(layer->Bitmap());
            l.Relief = PixelsOf(layer->ReliefBitmap());
        }
        state.Layers.push_back(std::move(l));
    }
    return state;
}

// A document of 200 x 100, bottom first: a white background, a half-filled
// layer "A", then "C" (empty) and "B" (filled) in the group "G" on top;
// "C" (index 2) is active.
inline void BuildLayerDocument(TFakeDocumentWindow& w)
{
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBackgroundLayer(&context, "Hintergrund", 0xFFFFFF);
    AddBitmapLayer(&context, "A", 200, 100, pfRGBA, 0, -1, 200, 0x00AA00FF, bmBlend, false);
    FillMapRect(GetLayer(&w, 1)->Bitmap(), 0, 0, 100, 100, 0x80112233u);
    AddGroupLayer(&context, "G", -1, 0, false);
    AddBitmapLayer(&context, "C", 200, 100, pfRGBA, 0, -1, 255, 0, bmBlend, true);
    SetActiveLayerIndex(&context, 3);
    AddBitmapLayer(&context, "B", 200, 100, pfRGBA, 0xFF445566u, -1, 128, 0, bmMultiply, true);
    SetActiveLayerIndex(&context, 2);
}

}  // namespace history_test
