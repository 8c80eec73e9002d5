/*
 * Copies a document window into plain values that can be compared and printed. LayerStateOf walks
 * the document, the selection, the saved selections and then the layers from the bottom up, and
 * PixelsOf turns each bitmap it meets into a byte list. Layers are identified by id and not by
 * pointer, so a layer object that undo has built anew equals the old one if its contents match.
 * BuildLayerDocument sets up the document that tests start from.
 */
#pragma once
// What the undo tests compare between history positions: every layer of a
// document window with its properties, pixels, relief and text, the active
// index and the group memberships, the document's size, the selection and
// the saved selections.

#include "FakeDocumentWindow.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Selection.h"
#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"

#include <QStringList>

#include <QString>

#include <ostream>
#include <vector>

namespace history_test {

// A null bitmap and an empty one both give an empty list, so a layer without relief needs no case
// of its own. The bytes carry no shape: 2 x 8 and 4 x 4 pixels may give the same list, which is
// why callers store width and height beside them.
inline std::vector<uint8_t> PixelsOf(TFGEBitmap* bitmap)
{
    std::vector<uint8_t> bytes;
    if (!bitmap || bitmap->IsEmpty())
        return bytes;
    // Rows are packed without padding: 200 pixels of 4 bytes make a stride of 800, and 100 rows
    // make 80000 bytes. The product is formed in 64 bits.
    const int64_t stride = int64_t(bitmap->Width()) * bitmap->BytesPerPixel();
    bytes.resize(size_t(stride * bitmap->Height()));
    // The right and bottom edges are inclusive, hence the minus one; a width of 200 reads columns
    // 0 to 199.
    TileManagerReadRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, bytes.data(),
                        stride);
    return bytes;
}

// For a group, the fields from Location to Relief, Expanded excepted as it stands before them,
// keep the defaults given here. For other layers ChildIds stays empty and Expanded false. As
// equality covers every field, a default must stay the same on both sides of a comparison.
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
    // A text layer's class, whether it is text now, and its text.
    uint8_t CreatedKind = 0;
    bool HasText = false;
    QString FontName;
    int32_t FontSize = 0;
    uint8_t FontStyle = 0;
    uint8_t AntiAliased = 0;
    TCVTextColor TextColor;
    QStringList Lines;
    friend bool operator==(const TLayerState&, const TLayerState&) = default;
};

struct TSavedSelectionState {
    int32_t Id = -1;
    QString Name;
    TFGERect Rect;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> Mask;
    friend bool operator==(const TSavedSelectionState&, const TSavedSelectionState&) = default;
};

// Equality compares whole byte lists, never fingerprints. A field added here or in the nested
// structs joins the comparison by itself, but LayerStateOf has to fill it.
struct TLayerDocumentState {
    std::vector<TLayerState> Layers;  // bottom first
    int32_t Active = -1;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Resolution = 0;
    // The document's selection: none, or its bounds and mask.
    bool HasSelection = false;
    TFGEFloatRect SelectionBounds;
    int32_t SelectionWidth = 0;
    int32_t SelectionHeight = 0;
    std::vector<uint8_t> SelectionMask;
    std::vector<TSavedSelectionState> Saved;  // in list order
    int32_t ActiveSaved = -1;
    friend bool operator==(const TLayerDocumentState&, const TLayerDocumentState&) = default;
};

// A short fingerprint of a byte list, so that a failing comparison prints
// which pixels differ without printing them.
inline uint32_t BytesHash(const std::vector<uint8_t>& bytes)
{
    // Each byte is mixed in before the multiplication, so the order of the bytes counts, and the
    // product wraps at 32 bits. An empty list gives the start value unchanged.
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

// The test framework uses this operator to print both sides of a failed comparison. Expanded,
// FontStyle, AntiAliased and TextColor are compared but not printed, so a difference in those
// alone shows two equal texts.
inline std::ostream& operator<<(std::ostream& out, const TLayerDocumentState& s)
{
    out << "active " << s.Active << ", " << s.Width << "x" << s.Height << " res " << s.Resolution << ":";
    for (const TLayerState& l : s.Layers) {
        // The byte-sized fields are cast to int because a stream would otherwise write them as
        // characters.
        out << "\n  [" << l.Id << " " << l.Name.toStdString() << " kind " << int(l.Kind) << "/"
            << int(l.CreatedKind) << " parent " << l.ParentId << " flags " << int(l.GroupFlags) << " locks "
            << int(l.Locks) << " label " << l.ColorLabel << " visible " << l.Visible << " children";
        for (int32_t id : l.ChildIds)
            out << " " << id;
        out << " " << l.Width << "x" << l.Height << " fmt " << int(l.Format) << " at " << l.Location.Left << ","
            << l.Location.Top << "," << l.Location.Right << "," << l.Location.Bottom << " opacity " << l.Opacity
            << " mode " << int(l.BlendMode) << " pixels " << l.Pixels.size() << "#" << BytesHash(l.Pixels)
            << " relief " << l.Relief.size() << "#" << BytesHash(l.Relief);
        if (l.HasText)
            out << " text \"" << l.Lines.join(QLatin1Char('|')).toStdString() << "\" " << l.FontName.toStdString()
                << " " << l.FontSize;
        out << "]";
    }
    out << "\n  selection " << s.HasSelection;
    if (s.HasSelection)
        out << " " << s.SelectionBounds.Left << "," << s.SelectionBounds.Top << "," << s.SelectionBounds.Right
            << "," << s.SelectionBounds.Bottom << " mask " << s.SelectionWidth << "x" << s.SelectionHeight << "#"
            << BytesHash(s.SelectionMask);
    out << "\n  saved (active " << s.ActiveSaved << "):";
    for (const TSavedSelectionState& saved : s.Saved)
        out << " [" << saved.Id << " " << saved.Name.toStdString() << " " << saved.Rect.Left << ","
            << saved.Rect.Top << "," << saved.Rect.Right << "," << saved.Rect.Bottom << " " << saved.Width << "x"
            << saved.Height << "#" << BytesHash(saved.Mask) << "]";
    return out;
}

inline TLayerDocumentState LayerStateOf(TCVDocumentWindowAccess* w)
{
    TLayerDocumentState state;
    TFGEDocument* document = UndoDocumentOf(w);
    // Without a document the result is the default state, with no layers and an active index of
    // -1; two such results are equal.
    if (!document)
        return state;
    state.Active = GetActiveLayerIndex(w);
    state.Width = document->Width();
    state.Height = document->Height();
    state.Resolution = document->Resolution();
    // With no selection the bounds, size and mask keep their defaults, so any two unselected
    // documents agree in this part.
    if (TFGESelection* selection = UndoSelectionOf(w); selection && selection->HasSelection()) {
        state.HasSelection = true;
        state.SelectionBounds = selection->Bounds();
        state.SelectionWidth = selection->Mask()->Width();
        state.SelectionHeight = selection->Mask()->Height();
        state.SelectionMask = PixelsOf(selection->Mask());
    }
    if (TCVSelectionHolder* holder = UndoHolderOf(w)) {
        state.ActiveSaved = holder->ActiveIndex();
        for (int32_t i = 0; i < holder->Count(); ++i) {
            const TCVSelectionHolderItem* item = holder->GetItem(i);
            // The values follow the field order of TSavedSelectionState. The mask is read without
            // a null test, so each listed item must own one, even if it is empty.
            state.Saved.push_back({item->Id, item->Name, item->Rect, item->Mask->Width(), item->Mask->Height(),
                                   PixelsOf(item->Mask.get())});
        }
    }
    for (int32_t i = 0; i < GetLayerCount(w); ++i) {
        TCVLayer* layer = GetLayer(w, i);
        TLayerState l;
        l.Id = layer->Id();
        l.Name = layer->Name();
        l.Kind = layer->Kind();
        l.Locks = layer->Locks();
        l.GroupFlags = layer->GroupFlags();
        l.ColorLabel = layer->ColorLabel();
        l.Visible = layer->Visible();
        // -1 stands for a layer outside any group, the same value as the default.
        l.ParentId = layer->ParentGroup() ? layer->ParentGroup()->Id() : -1;
        // Groups take this branch and their bitmap is never touched. The other branch reads
        // Bitmap() without a null test, so only layers that have one may reach it.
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
        l.CreatedKind = layer->CreatedKind();
        // The class alone is not enough: a text layer that holds no text data any more keeps the
        // text defaults, and its CreatedKind still sets it apart from a plain layer.
        if (auto* text = dynamic_cast<TCVTextLayer*>(layer); text && text->HasTextData()) {
            l.HasText = true;
            l.FontName = text->FontName();
            l.FontSize = text->FontSize();
            l.FontStyle = text->FontStyle();
            l.AntiAliased = text->AntiAliased();
            l.TextColor = text->TextColor();
            l.Lines = text->Lines();
        }
        state.Layers.push_back(std::move(l));
    }
    return state;
}

inline TLayerDocumentState LayerStateOf(TFakeDocumentWindow& w) { return LayerStateOf(static_cast<TCVDocumentWindowAccess*>(&w)); }

// A document of 200 x 100, bottom first: a white background, a half-filled
// layer "A", then "C" (empty) and "B" (filled) in the group "G" on top;
// "C" (index 2) is active.
inline void BuildLayerDocument(TFakeDocumentWindow& w)
{
    TCVDocumentContext context = UndoLayerContext(&w);
    AddBackgroundLayer(&context, "Hintergrund", 0xFFFFFF);
    AddBitmapLayer(&context, "A", 200, 100, pfRGBA, 0, -1, 200, 0x00AA00FF, bmBlend, false);
    // Fills columns 0 to 99 of 200, so that "A" has both painted and untouched pixels.
    FillMapRect(GetLayer(&w, 1)->Bitmap(), 0, 0, 100, 100, 0x80112233u);
    AddGroupLayer(&context, "G", -1, 0, false);
    AddBitmapLayer(&context, "C", 200, 100, pfRGBA, 0, -1, 255, 0, bmBlend, true);
    // At this point the list is background, "A", "C", "G", so index 3 is the group. Adding "B" now
    // puts it above "C" at index 3 and moves "G" to 4.
    SetActiveLayerIndex(&context, 3);
    AddBitmapLayer(&context, "B", 200, 100, pfRGBA, 0xFF445566u, -1, 128, 0, bmMultiply, true);
    SetActiveLayerIndex(&context, 2);
}

}  // namespace history_test
