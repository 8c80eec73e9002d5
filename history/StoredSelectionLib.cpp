/*
 * Carries out the saved-selection commands between a window's live selection, its holder and its
 * document. Additions settle the name first, insert the item and then raise the name counter, so a
 * default name shows the number the counter is about to reach. Saving and duplicating share mask
 * tiles instead of copying pixels, and inversion is applied to the sharing copy, which leaves the
 * source mask as it was. Storing into an existing item, by contrast, rewrites that item's mask and
 * rectangle in place.
 */
#include "history/StoredSelectionLib.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "foundation/LanguageManager.h"
#include "history/SelectionHolder.h"
#include "history/UndoLayerAccess.h"
#include "operations/ColorFormatConversionLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "operations/SelectionMaskLib.h"

#include <cmath>

std::function<TCVDocumentWindowAccess*(const QString& name, int32_t width, int32_t height, int32_t resolution,
                                       const TCVPaperColor& paper, const QString& historyCaption)>
    CreateSelectionDocumentHook;

namespace {

// The holder of a window that has a view: the saved selections belong to
// the document the view shows.
TCVSelectionHolder* HolderOf(TCVDocumentWindowAccess* form)
{
    return GetDocumentViewer(form) ? UndoHolderOf(form) : nullptr;
}

QString NameOr(TCVDocumentWindowAccess* form, const QString& name)
{
    return name.isEmpty() ? GetDefaultSelectionName(form) : name;
}

// DeleteStoredSelection does not lower the counter, so after adding three to a new holder and
// deleting one, the next default name still ends in 4.
void CountName(TCVSelectionHolder* holder) { holder->SetNameCounter(holder->NameCounter() + 1); }

// A copy sharing the mask's tiles; inverting it leaves the original alone.
std::unique_ptr<TFGEBitmap> SharedCopy(TFGEBitmap* mask)
{
    auto copy = std::make_unique<TFGEBitmap>();
    copy->OnInitTile = ClearNewMaskTile;
    copy->Assign(mask);
    return copy;
}

// CombineMask takes its rectangle in float; whole coordinates up to 16777216 convert exactly.
TFGEFloatRect ToFloat(const TFGERect& r) { return {float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)}; }

}  // namespace

QString GetDefaultSelectionName(TCVDocumentWindowAccess* Form)
{
    const QString base = TranslateText(QStringLiteral("Auswahl"));
    TCVSelectionHolder* holder = UndoHolderOf(Form);
    if (!holder)
        return base;
    // The counter is only read here, so asking twice gives the same name; a new holder with
    // counter 0 gives number 1.
    return base + u' ' + QString::number(holder->NameCounter() + 1);
}

void AddEmptyStoredSelection(TCVDocumentWindowAccess* Form, const QString& Name)
{
    TFGEDocument* document = UndoDocumentOf(Form);
    if (!document)
        return;
    AddStoredSelectionOfSize(Form, Name, document->Width(), document->Height());
}

void AddStoredSelectionOfSize(TCVDocumentWindowAccess* Form, const QString& Name, int32_t Width, int32_t Height)
{
    TCVSelectionHolder* holder = HolderOf(Form);
    if (!holder)
        return;
    holder->AddEmpty(NameOr(Form, Name), {0, 0, Width, Height});
    holder->SetActiveIndex(holder->Count() - 1);
    CountName(holder);
}

TCVSelectionHolderItem* AddUnnamedStoredSelection(TCVDocumentWindowAccess* Form)
{
    return AddUnnamedStoredSelection(UndoHolderOf(Form));
}

TCVSelectionHolderItem* AddUnnamedStoredSelection(TCVSelectionHolder* Holder)
{
    if (!Holder)
        return nullptr;
    // NewItem leaves the active index alone, so the last position is activated here. The item
    // keeps Id -1 until its caller sets one.
    TCVSelectionHolderItem* item = Holder->NewItem();
    Holder->SetActiveIndex(Holder->Count() - 1);
    CountName(Holder);
    return item;
}

void SaveSelectionAs(TCVDocumentWindowAccess* Form, const QString& Name)
{
    TCVSelectionHolder* holder = HolderOf(Form);
    TFGESelection* selection = UndoSelectionOf(Form);
    if (!holder || !selection || !selection->HasSelection())
        return;
    // The default name has to be taken before CountName runs, or it would skip a number.
    holder->AddFromBitmap(NameOr(Form, Name), selection->Mask(), RoundedSelectionBounds(selection));
    CountName(holder);
}

void DeleteStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index)
{
    if (TCVSelectionHolder* holder = UndoHolderOf(Form))
        holder->Delete(Index);
}

int32_t GetStoredSelectionCount(TCVDocumentWindowAccess* Form)
{
    TCVSelectionHolder* holder = UndoHolderOf(Form);
    // A count of 0 means an empty list, so callers can tell it from a window that has no holder.
    return holder ? holder->Count() : -1;
}

TCVSelectionHolderItem* GetStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index)
{
    TCVSelectionHolder* holder = UndoHolderOf(Form);
    return holder ? holder->GetItem(Index) : nullptr;
}

TCVSelectionHolderItem* GetActiveStoredSelection(TCVDocumentWindowAccess* Form)
{
    TCVSelectionHolder* holder = UndoHolderOf(Form);
    // An active index of -1, or one left over after the holder's Clear, falls outside the list and
    // gives null from GetItem.
    return holder ? holder->GetItem(holder->ActiveIndex()) : nullptr;
}

void LoadStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index)
{
    TFGESelection* selection = UndoSelectionOf(Form);
    TCVSelectionHolderItem* item = GetStoredSelection(Form, Index);
    if (!selection || !item)
        return;
    // The early returns lie above this call, so BeginUpdate is always matched by the EndUpdate
    // below.
    selection->BeginUpdate();
    selection->Clear();
    selection->Combine(item->Mask.get(), item->Rect, mcReplace);
    // Trimming has to follow the combine, because it works on what the selection holds by then.
    TCVDocumentContext context = UndoLayerContext(Form);
    TrimSelection(&context);
    selection->EndUpdate();
    selection->Update();
}

void LoadStoredSelectionInto(TCVDocumentWindowAccess* FromForm, TCVDocumentWindowAccess* ToForm, int32_t Index,
                             int32_t Mode, bool Invert)
{
    TCVSelectionHolderItem* item = GetStoredSelection(FromForm, Index);
    TFGESelection* selection = UndoSelectionOf(ToForm);
    if (!item || !selection)
        return;
    if (!Invert) {
        selection->Combine(item->Mask.get(), item->Rect, Mode);
        return;
    }
    // The saved mask must survive the load unchanged, so a copy is inverted; it lives until the
    // function returns, after Combine has used it.
    std::unique_ptr<TFGEBitmap> inverted = SharedCopy(item->Mask.get());
    InvertSelectionBitmap(inverted.get());
    selection->Combine(inverted.get(), item->Rect, Mode);
}

void StoreSelectionOf(TCVDocumentWindowAccess* FromForm, TCVDocumentWindowAccess* ToForm, int32_t Index,
                      const QString& Name, int32_t Mode)
{
    TFGESelection* selection = UndoSelectionOf(FromForm);
    TCVSelectionHolder* holder = HolderOf(ToForm);
    if (!selection || !selection->HasSelection() || !holder)
        return;
    const TFGERect bounds = RoundedSelectionBounds(selection);
    // Any negative Index asks for a new item, and Mode then plays no part. An Index past the end
    // falls through to GetItem and does nothing.
    if (Index < 0) {
        holder->AddFromBitmap(NameOr(ToForm, Name), selection->Mask(), bounds);
        CountName(holder);
        return;
    }
    TCVSelectionHolderItem* item = holder->GetItem(Index);
    if (!item)
        return;
    TFGEFloatRect combined;
    // Changes the saved mask itself and reports the joint bounds in combined; the old rectangle is
    // read here, before it is overwritten below.
    CombineMask(item->Mask.get(), selection->Mask(), ToFloat(item->Rect), combined, Mode, bounds);
    // Rounding outward keeps partly covered edge pixels inside: 10.3 to 20.2 becomes 10 to 21. A
    // plain cast would turn a left edge of -0.5 into 0, where floor gives -1.
    item->Rect = {static_cast<int32_t>(std::floor(combined.Left)), static_cast<int32_t>(std::floor(combined.Top)),
                  static_cast<int32_t>(std::ceil(combined.Right)), static_cast<int32_t>(std::ceil(combined.Bottom))};
}

void DuplicateStoredSelection(TCVDocumentWindowAccess* FromForm, TCVDocumentWindowAccess* ToForm, int32_t Index,
                              const QString& Name, bool Invert)
{
    TCVSelectionHolderItem* item = GetStoredSelection(FromForm, Index);
    TFGEDocument* from = UndoDocumentOf(FromForm);
    TFGEDocument* to = UndoDocumentOf(ToForm);
    TCVSelectionHolder* holder = HolderOf(ToForm);
    // The rectangle is taken over unchanged in document coordinates, so it fits only a document of
    // equal size. Both windows may be the same one; the source item stays put while the list
    // grows.
    if (!item || !from || !to || !holder || from->Width() != to->Width() || from->Height() != to->Height())
        return;
    holder->AddFromBitmap(NameOr(ToForm, Name), item->Mask.get(), item->Rect);
    CountName(holder);
    // AddFromBitmap appended the new item last. Its tiles are copy-on-write, so inverting it does
    // not reach the source mask.
    if (Invert)
        InvertSelectionBitmap(holder->GetItem(holder->Count() - 1)->Mask.get());
}

TCVDocumentWindowAccess* NewDocumentFromStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index,
                                                        const QString& Name)
{
    TCVSelectionHolderItem* item = GetStoredSelection(Form, Index);
    TFGEDocument* source = UndoDocumentOf(Form);
    // Tested before the hook runs, so no window is opened for a missing item, an empty mask or an
    // unset hook.
    if (!item || !source || item->Mask->IsEmpty() || !CreateSelectionDocumentHook)
        return nullptr;
    TFGEBitmap* mask = item->Mask.get();
    TCVDocumentWindowAccess* window = CreateSelectionDocumentHook(
        Name, mask->Width(), mask->Height(), source->Resolution(), TCVPaperColor{255, 255, 255},
        TranslateText(QStringLiteral("Neu")));
    if (!window)
        return nullptr;
    TCVDocumentContext context = UndoLayerContext(window);
    // The window is open by now, so it is returned even without a document to fill.
    if (!context.Document)
        return window;
    if (GetLayerCount(&context) == 0) {
        // The context is a temporary, so the window's layer counter is lent to it and written back
        // after the layer is added; otherwise the window would not learn of the change.
        context.LayerCounter = window->LayerNameCounter();
        AddBackgroundLayer(&context, TranslateText(QStringLiteral("Hintergrund")), 0xFFFFFF);
        window->SetLayerNameCounter(context.LayerCounter);
    }
    // The document was made in the mask's size, so the pixels go in without an offset and the
    // item's rectangle is not needed.
    if (TCVLayer* background = GetLayer(&context, 0))
        CopyBitmapConvertingColorType(mask, background->Bitmap());
    // Sets the two lowest bits and keeps the others: flags of 4 become 7.
    window->SetChangeFlags(window->ChangeFlags() | 3);
    return window;
}
