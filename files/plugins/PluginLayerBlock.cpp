/*
 * Answers a plugin's calls about the layers of an open document. BuildLayerBlock fills a table of
 * document-level routines; those that return a layer give out a handle from NewLayerHandle, whose
 * slots carry the per-layer getters and setters. A handle stores ids, not a pointer, so each
 * per-layer call finds its layer again through PluginHandleLayer and gets null once that layer is
 * gone. Bodies run inside GuardedPluginCall with a name and a fallback result. For numeric
 * results, -1 is the usual fallback and -2 the usual answer when the layer or document does not
 * fit the call.
 */
#include "files/plugins/PluginLayerBlock.h"

#include "engine/CVLayers.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "history/DocumentWindowAccess.h"
#include "foundation/AppEnvironment.h"
#include "operations/PaintFormHelper.h"

#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The object behind a layer handle. It holds ids because a plugin may keep its handle after the
// layer is deleted or moved; a stored pointer would dangle and a stored index would name another
// layer.
struct TLayerRef
{
    int32_t DocumentId;
    int32_t LayerId;  // -1: no layer
};

// Erases the signature so that routines of different shapes fit one table. The compiler no longer
// checks the call, so the plugin side must call each slot with exactly the signature of the
// function stored there.
template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}


// The layer of a handle with its window's context (for the view's update
// bracket); layer null when it is gone.
struct TLayerAt
{
    TCVLayer* Layer = nullptr;
    TCVDocumentContext* Context = nullptr;
};

// Both members are set or Layer is null, so callers test Layer alone and may then open an update
// scope on Context.
TLayerAt Resolve(const void* handle)
{
    TLayerAt at;
    int32_t documentId = -1;
    at.Layer = PluginHandleLayer(handle, &documentId);
    if (at.Layer != nullptr)
        at.Context = PluginWindowContext(FindPluginDocumentWindow(documentId));
    // Without a context no update bracket can be opened, so the layer is withheld as well.
    if (at.Context == nullptr)
        at.Layer = nullptr;
    return at;
}

bool IsGroup(const TCVLayer* layer)
{
    return layer->Kind() == kLayerKindGroup;
}

// A background is recognised by its pixel format, not by its place in the stack. A layer without a
// bitmap is not a background, which is why callers that go on to use the bitmap test it for null
// separately.
bool IsBackground(const TCVLayer* layer)
{
    return layer->Kind() != kLayerKindGroup && layer->Bitmap() != nullptr && layer->Bitmap()->Format() == pfRGB;
}

// Gives null unless the layer is of the text kind, really is a TCVTextLayer and still has its text
// data. The text routines rely on this one test for missing, foreign and non-text layers alike.
TCVTextLayer* TextLayerOf(const TLayerAt& at)
{
    if (at.Layer == nullptr || at.Layer->Kind() != kLayerKindText)
        return nullptr;
    auto* text = dynamic_cast<TCVTextLayer*>(at.Layer);
    return text != nullptr && text->HasTextData() ? text : nullptr;
}

const CVChar16* GetName(const void* handle)
{
    // The lambda names its return type because its result may be a null pointer; the fallback is
    // cast to the same type for the same reason.
    return GuardedPluginCall("Plugin_Layer_GetName", static_cast<const CVChar16*>(nullptr), [&]() -> const CVChar16* {
        TCVLayer* layer = PluginHandleLayer(handle);
        return layer != nullptr ? PluginReturnText(layer->Name()) : nullptr;
    });
}

int32_t SetName(const void* handle, const CVChar16* name)
{
    return GuardedPluginCall("Plugin_Layer_SetName", int32_t(-1), [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        bool ok = true;
        const QString text = PluginText16(name, ok);
        // The conversion reports failure through ok, and a null name is refused on its own, so the
        // layer keeps its old name in both cases.
        if (layer == nullptr || name == nullptr || !ok)
            return int32_t(-2);
        layer->SetName(text);
        return int32_t(0);
    });
}

int32_t GetOpacity(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetOpacity", int32_t(-1), [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        // Groups, backgrounds and layers that cannot be found read as fully opaque, 255, rather
        // than as an error. SetOpacity refuses those same layers with -2.
        if (layer == nullptr || IsGroup(layer) || IsBackground(layer) || layer->Bitmap() == nullptr)
            return int32_t(255);
        return int32_t(layer->Bitmap()->MasterAlpha() & 255);
    });
}

int32_t SetOpacity(const void* handle, int32_t value)
{
    return GuardedPluginCall("Plugin_Layer_SetOpacity", int32_t(-1), [&] {
        TLayerAt at = Resolve(handle);
        if (at.Layer == nullptr || IsGroup(at.Layer) || IsBackground(at.Layer) || at.Layer->Bitmap() == nullptr)
            return int32_t(-2);
        // The scope is opened only after the checks have passed, so a refused call does not touch
        // the view. It closes when the lambda returns.
        TCVContextUpdateScope scope(at.Context);
        // Only the low byte counts: 128 is stored as 128.
        at.Layer->Bitmap()->SetMasterAlpha(uint32_t(value) & 255);
        return int32_t(0);
    });
}

int32_t GetBlendMode(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetBlendMode", int32_t(-1), [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        if (layer == nullptr || IsGroup(layer) || layer->Bitmap() == nullptr)
            return int32_t(-2);
        // A background reports list index 0 without asking the service, and SetBlendMode refuses
        // to change it.
        if (IsBackground(layer))
            return int32_t(0);
        // The translation between blend modes and list positions is supplied from outside and may
        // be unset, so it has to be tested before the call.
        if (!PluginServices.BlendModeToListIndex)
            return int32_t(-1);
        return PluginServices.BlendModeToListIndex(layer->Bitmap()->BlendMode());
    });
}

int32_t SetBlendMode(const void* handle, int32_t index)
{
    return GuardedPluginCall("Plugin_Layer_SetBlendMode", int32_t(-1), [&] {
        TLayerAt at = Resolve(handle);
        if (at.Layer == nullptr || IsGroup(at.Layer) || IsBackground(at.Layer) || at.Layer->Bitmap() == nullptr)
            return int32_t(-2);
        if (!PluginServices.ListIndexToBlendMode)
            return int32_t(-1);
        const uint8_t mode = PluginServices.ListIndexToBlendMode(index);
        // Checked before the cast to the enum and before the update scope, so an index that maps
        // to no known mode leaves the layer unchanged.
        if (mode > bmCustom)
            return int32_t(-1);
        TCVContextUpdateScope scope(at.Context);
        at.Layer->Bitmap()->SetBlendMode(TFGEBlendMode(mode));
        return int32_t(0);
    });
}

// The result is filled with white before the guarded call, so the caller has a defined colour when
// the layer is gone or its label is switched off.
void GetColor(CVPluginColor* result, const void* handle)
{
    if (result == nullptr)
        return;
    *result = {255, 255, 255};
    GuardedPluginCall("Plugin_Layer_GetColor", 0, [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        if (layer != nullptr && (layer->ColorLabel() & 0xFF) != 0) {
            // The bytes come out as blue, green, red. A label of 0x0080FF01 has its switch on and
            // gives {0, 128, 255}, which is red 255, green 128 and blue 0.
            const uint32_t label = layer->ColorLabel();
            *result = {uint8_t(label >> 24), uint8_t(label >> 16), uint8_t(label >> 8)};
        }
        return 0;
    });
}

int32_t SetColor(const void* handle, int32_t colour)
{
    return GuardedPluginCall("Plugin_Layer_SetColor", int32_t(-1), [&] {
        TLayerAt at = Resolve(handle);
        if (at.Layer == nullptr)
            return int32_t(-2);
        // The label keeps red, green and blue in bytes 1 to 3 and its switch in byte 0.
        const uint32_t red = (uint32_t(colour) >> 16) & 255;
        const uint32_t green = (uint32_t(colour) >> 8) & 255;
        const uint32_t blue = uint32_t(colour) & 255;
        TCVContextUpdateScope scope(at.Context);
        // The colour arrives as 0xRRGGBB, and setting it also turns the label on. For 0xFF8000,
        // red 255 goes to byte 1, green 128 to byte 2 and blue 0 to byte 3, making 0x0080FF01. No
        // value passed here can switch the label off.
        at.Layer->SetColorLabel(1u | (red << 8) | (green << 16) | (blue << 24));
        return int32_t(0);
    });
}

// INT32_MAX in both coordinates means that there is no position, which is the answer for groups
// and missing layers. It is written first so that every early exit leaves it in place.
void GetPosition(CVPluginPoint* result, const void* handle)
{
    if (result == nullptr)
        return;
    *result = {INT32_MAX, INT32_MAX};
    GuardedPluginCall("Plugin_Layer_GetPosition", 0, [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        if (layer == nullptr || IsGroup(layer))
            return 0;
        if (IsBackground(layer)) {
            *result = {0, 0};
            return 0;
        }
        // Locations are floating point, so they are rounded to the nearest pixel rather than cut
        // off: 9.7 gives 10.
        const TFGEFloatRect& location = layer->Location();
        *result = {int32_t(std::lrint(location.Left)), int32_t(std::lrint(location.Top))};
        return 0;
    });
}

int32_t SetPosition(const void* handle, int32_t x, int32_t y)
{
    return GuardedPluginCall("Plugin_Layer_SetPosition", int32_t(-1), [&] {
        TLayerAt at = Resolve(handle);
        if (at.Layer == nullptr || IsGroup(at.Layer) || IsBackground(at.Layer) || at.Layer->Bitmap() == nullptr)
            return int32_t(-2);
        TCVContextUpdateScope scope(at.Context);
        const float left = float(x);
        const float top = float(y);
        // The rectangle is rebuilt from the bitmap's own size, so right and bottom follow the new
        // corner. A 100 by 50 bitmap moved to 10, 20 gets {10, 20, 110, 70}.
        at.Layer->SetLocation({left, top, left + float(at.Layer->Bitmap()->Width()),
                               top + float(at.Layer->Bitmap()->Height())});
        return int32_t(0);
    });
}

// Packs the layer's state into bits: 1 visible, 2 position locked, 4 transparency locked, 8 all
// locked, 16 colour label on, 32 inside a group, 64 group expanded, 128 has impasto. A missing
// layer gives 0, the same as a hidden layer with nothing set.
int32_t GetProperties(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetProperties", int32_t(-1), [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        if (layer == nullptr)
            return int32_t(0);
        int32_t bits = layer->Visible() ? 1 : 0;
        if ((layer->ColorLabel() & 0xFF) != 0)
            bits |= 16;
        // Groups leave here, so they never report lock, membership or impasto bits.
        if (IsGroup(layer)) {
            if (static_cast<TCVGroupLayer*>(layer)->Expanded())
                bits |= 64;
            return bits;
        }
        if (IsBackground(layer)) {
            // A background always counts as fully locked. A visible one with no label and no
            // impasto gives 1 + 2 + 4 + 8 = 15.
            bits |= 2 | 4 | 8;
        } else {
            const uint8_t locks = layer->Locks();
            if (locks & kLayerLockPosition)
                bits |= 2;
            if (locks & kLayerLockTransparency)
                bits |= 4;
            if (locks & kLayerLockAll)
                bits |= 8;
            if (layer->ParentGroup() != nullptr)
                bits |= 32;
        }
        if (layer->HasImpasto())
            bits |= 128;
        return bits;
    });
}

// Takes the bits of GetProperties but applies only visibility, the expanded state of groups and
// the locks of ordinary layers; 16, 32 and 128 are ignored. Bits left out are cleared, so a caller
// that wants to change one should start from the value GetProperties returned.
int32_t SetProperties(const void* handle, int32_t bits)
{
    return GuardedPluginCall("Plugin_Layer_SetProperties", int32_t(-1), [&] {
        TLayerAt at = Resolve(handle);
        if (at.Layer == nullptr)
            return int32_t(-2);
        TCVContextUpdateScope scope(at.Context);
        at.Layer->SetVisible((bits & 1) != 0);
        if (IsGroup(at.Layer)) {
            static_cast<TCVGroupLayer*>(at.Layer)->SetExpanded((bits & 64) != 0);
        } else if (!IsBackground(at.Layer)) {
            uint8_t locks = 0;
            if (bits & 2)
                locks |= kLayerLockPosition;
            if (bits & 4)
                locks |= kLayerLockTransparency;
            if (bits & 8)
                locks |= kLayerLockAll;
            // The three locks are replaced together: passing 1 | 4 shows the layer, locks
            // transparency and releases the other two.
            at.Layer->SetLocks(locks);
        }
        return int32_t(0);
    });
}

int32_t GetStyle(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetStyle", int32_t(-1), [&] {
        TCVLayer* layer = PluginHandleLayer(handle);
        if (layer == nullptr)
            return int32_t(-2);
        if (layer->Kind() == kLayerKindGroup)
            return int32_t(2);
        // Text is tested before the background check, so a text layer reads as 3 whatever its
        // bitmap format. The results 1, 2 and 3 match the type numbers that CreateNew accepts.
        if (layer->Kind() == kLayerKindText)
            return int32_t(3);
        return IsBackground(layer) ? int32_t(0) : int32_t(1);
    });
}

int32_t SetGrouping(const void* handle, const void* groupHandle)
{
    return GuardedPluginCall("Plugin_Layer_SetGrouping", int32_t(-1), [&] {
        int32_t documentId = -1;
        // The two ids start out different so that two handles which were never recognised cannot
        // pass as belonging to the same document.
        int32_t groupDocumentId = -2;
        TLayerAt at = Resolve(handle);
        TCVLayer* group = PluginHandleLayer(groupHandle, &groupDocumentId);
        // Called only for the document id, which Resolve does not hand back.
        PluginHandleLayer(handle, &documentId);
        // Both layers of the same document; the layer neither a group nor a
        // background, and not already in a group.
        if (at.Layer == nullptr || group == nullptr || documentId != groupDocumentId || IsGroup(at.Layer)
            || IsBackground(at.Layer) || !IsGroup(group) || at.Layer->ParentGroup() != nullptr)
            return int32_t(-2);
        TCVContextUpdateScope scope(at.Context);
        auto* target = static_cast<TCVGroupLayer*>(group);
        // Remembered as a pointer because the moves below shift indexes; its new index is read
        // again at the end.
        TCVLayer* active = GetActiveLayer(at.Context);
        // A group's children lie directly below it: the layer goes below the
        // group's lowest child first (the active layer stays the same layer).
        const int32_t lowest = target->LowestIndex();
        const int32_t index = at.Layer->GetIndex();
        // Taking out a layer from below the group moves the group's children down by one. With the
        // lowest child at 5, a layer at 2 must go to 4 to end just under it, while a layer at 8
        // goes to 5 and pushes the children up.
        const int32_t place = index < lowest ? lowest - 1 : lowest;
        if (index != place)
            at.Layer->SetIndex(place);
        // The layer takes over the group's visibility on joining, so a visible layer put into a
        // hidden group is hidden too.
        at.Layer->SetVisible(group->Visible());
        target->AddLayer(at.Layer);
        target->SyncChildOrder(at.Layer);
        if (active != nullptr)
            SetActiveLayerIndex(at.Context, active->GetIndex());
        return int32_t(0);
    });
}

const CVChar16* GetTextFontName(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetTextFontName", static_cast<const CVChar16*>(nullptr),
                             [&]() -> const CVChar16* {
                                 TCVTextLayer* text = TextLayerOf(Resolve(handle));
                                 return text != nullptr ? PluginReturnText(text->FontName()) : nullptr;
                             });
}

uint8_t SetTextFontName(const void* handle, const CVChar16* name)
{
    return GuardedPluginCall("Plugin_Layer_SetTextFontName", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        bool ok = true;
        const QString font = PluginText16(name, ok);
        // A font that is not installed is refused here, and the layer keeps the one it had.
        if (text == nullptr || name == nullptr || !ok || !IsFontInstalled(font))
            return uint8_t(CV_BYTE_REFUSED);
        text->SetFontName(font);
        return uint8_t(CV_BYTE_DONE);
    });
}

// The interface counts 1 bold and 2 italic, the layer the other way round.
constexpr uint8_t kStyleSwap[4] = {0, 2, 1, 3};

int32_t GetTextFontStyle(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetTextFontStyle", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        if (text == nullptr)
            return int32_t(-2);
        // The mask keeps the table index within 0 to 3. Swapping 1 and 2 undoes itself, so the
        // setter uses the same table: bold is 1 outside and 2 in the layer, while 0 and 3 stay as
        // they are.
        return int32_t(kStyleSwap[text->FontStyle() & 3]);
    });
}

int32_t SetTextFontStyle(const void* handle, int32_t value)
{
    return GuardedPluginCall("Plugin_Layer_SetTextFontStyle", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        if (text == nullptr)
            return int32_t(-2);
        const uint8_t style = uint8_t(value);
        // The table has four entries, so larger styles must not reach it; they leave the style
        // unchanged and the call still returns 0.
        if (style <= 3)
            text->SetFontStyle(kStyleSwap[style]);
        return int32_t(0);
    });
}

int32_t GetTextFontSize(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetTextFontSize", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        return text != nullptr ? text->FontSize() : int32_t(-2);
    });
}

int32_t SetTextFontSize(const void* handle, int32_t value)
{
    return GuardedPluginCall("Plugin_Layer_SetTextFontSize", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        if (text == nullptr)
            return int32_t(-2);
        // Sizes are held between 6 and 200: 3 becomes 6 and 250 becomes 200.
        text->SetFontSize(std::clamp(value & 255, 6, 200));
        return int32_t(0);
    });
}

// Black is written first and stays when the handle does not lead to a text layer.
void GetTextFontColor(CVPluginColor* result, const void* handle)
{
    if (result == nullptr)
        return;
    *result = {0, 0, 0};
    GuardedPluginCall("Plugin_Layer_GetTextFontColor", 0, [&] {
        if (TCVTextLayer* text = TextLayerOf(Resolve(handle))) {
            const TCVTextColor colour = text->TextColor();
            *result = {colour.Blue, colour.Green, colour.Red};
        }
        return 0;
    });
}

int32_t SetTextFontColor(const void* handle, int32_t colour)
{
    return GuardedPluginCall("Plugin_Layer_SetTextFontColor", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        if (text == nullptr)
            return int32_t(-2);
        // The lowest byte is passed first and the top byte is dropped: 0x112233 becomes {0x33,
        // 0x22, 0x11}.
        text->SetTextColor({uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)});
        return int32_t(0);
    });
}

int32_t GetTextAntiAlias(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetTextAntiAlias", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        if (text == nullptr)
            return int32_t(-1);
        return text->AntiAliased() != 0 ? CV_TRUE : CV_FALSE;
    });
}

int32_t SetTextAntiAlias(const void* handle, int32_t value)
{
    return GuardedPluginCall("Plugin_Layer_SetTextAntiAlias", int32_t(-1), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        if (text == nullptr)
            return int32_t(-2);
        text->SetAntiAliased(value != 0 ? 1 : 0);
        return int32_t(0);
    });
}

const CVChar16* GetTextContent(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_GetTextContent", static_cast<const CVChar16*>(nullptr),
                             [&]() -> const CVChar16* {
                                 TCVTextLayer* text = TextLayerOf(Resolve(handle));
                                 // Lines go out joined by CR LF, a form that SetTextContent splits
                                 // back into the same lines.
                                 return text != nullptr ? PluginReturnText(text->Lines().join(QStringLiteral("\r\n")))
                                                        : nullptr;
                             });
}

uint8_t SetTextContent(const void* handle, const CVChar16* content)
{
    return GuardedPluginCall("Plugin_Layer_SetTextContent", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TCVTextLayer* text = TextLayerOf(Resolve(handle));
        bool ok = true;
        QString value = PluginText16(content, ok, 1 << 20);
        if (text == nullptr || content == nullptr || !ok)
            return uint8_t(CV_BYTE_REFUSED);
        // The order matters: CR LF pairs are reduced first, then lone CRs. The other way round,
        // each CR LF would turn into two breaks and add an empty line.
        value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Empty parts are kept, so blank lines survive and an empty text becomes one empty line.
        text->SetLines(value.split(QLatin1Char('\n')));
        return uint8_t(CV_BYTE_DONE);
    });
}

int32_t TextRenderContent(const void* handle)
{
    return GuardedPluginCall("Plugin_Layer_TextRenderContent", int32_t(-1), [&] {
        TLayerAt at = Resolve(handle);
        TCVTextLayer* text = TextLayerOf(at);
        if (text == nullptr)
            return int32_t(-2);
        // The text setters above open no update scope of their own; this routine renders inside
        // one, so a plugin can set several properties and then render once.
        TCVContextUpdateScope scope(at.Context);
        text->RenderText();
        return int32_t(0);
    });
}

// Builds a fresh handle on each call, so two handles for one layer are different pointers and
// cannot be compared to tell layers apart. Both the record and its TLayerRef are handed to the
// collector. A null layer still yields a handle, with layer id -1, which PluginHandleLayer
// resolves to null.
void* NewLayerHandle(int32_t documentId, TCVLayer* layer)
{
    TCVPluginObjectCollector& collector = PluginManager->ObjectCollector();
    CVPluginHandleHeader* record =
        collector.AddTaggedBlock(kLayerHandleTag, NewPluginHandleRecord(CV_LAYER_HANDLE_OPERATIONS));
    record->Object =
        collector.AddObject(std::make_unique<TLayerRef>(TLayerRef {documentId, layer != nullptr ? layer->Id() : -1}));
    // The slots lie directly behind the header in the same block, which was allocated for
    // CV_LAYER_HANDLE_OPERATIONS entries.
    auto* operationSlots = reinterpret_cast<CVPluginRoutine*>(record + 1);
    // Plugins reach these routines by position, so the order is part of the interface: inserting
    // or swapping an entry would make existing plugins call the wrong function.
    const CVPluginRoutine operations[CV_LAYER_HANDLE_OPERATIONS] = {
        Routine(&GetName),          Routine(&SetName),          Routine(&GetOpacity),
        Routine(&SetOpacity),       Routine(&GetBlendMode),     Routine(&SetBlendMode),
        Routine(&GetColor),         Routine(&SetColor),         Routine(&GetPosition),
        Routine(&SetPosition),      Routine(&GetProperties),    Routine(&SetProperties),
        Routine(&GetStyle),         Routine(&SetGrouping),      Routine(&GetTextFontName),
        Routine(&SetTextFontName),  Routine(&GetTextFontStyle), Routine(&SetTextFontStyle),
        Routine(&GetTextFontSize),  Routine(&SetTextFontSize),  Routine(&GetTextFontColor),
        Routine(&SetTextFontColor), Routine(&GetTextAntiAlias), Routine(&SetTextAntiAlias),
        Routine(&GetTextContent),   Routine(&SetTextContent),   Routine(&TextRenderContent),
    };
    std::copy(std::begin(operations), std::end(operations), operationSlots);
    return record;
}

void* Get(const void* document, int32_t index)
{
    return GuardedPluginCall("Plugin_Layer_Get", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        // An empty document has to leave here, because the clamp below would otherwise get an
        // upper bound of -1, under its lower bound of 0.
        if (context == nullptr || GetLayerCount(context) == 0)
            return nullptr;
        // An index out of range picks the nearest layer instead of failing: with five layers, 9
        // gives layer 4 and -3 gives layer 0.
        return NewLayerHandle(window->DocumentId(),
                              GetLayer(context, std::clamp(index, 0, GetLayerCount(context) - 1)));
    });
}

void* GetActive(const void* document)
{
    return GuardedPluginCall("Plugin_Layer_GetActive", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr)
            return nullptr;
        return NewLayerHandle(window->DocumentId(), GetActiveLayer(context));
    });
}

int32_t SetActive(const void* document, const void* layerHandle)
{
    return GuardedPluginCall("Plugin_Layer_SetActive", int32_t(-1), [&] {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        int32_t documentId = -1;
        TCVLayer* layer = PluginHandleLayer(layerHandle, &documentId);
        // The handle must belong to the document passed in; a layer of another open document is
        // refused.
        if (context == nullptr || layer == nullptr || documentId != window->DocumentId())
            return int32_t(-2);
        TCVContextUpdateScope scope(context);
        // A collapsed parent group is opened first, so the layer made active is not left inside a
        // closed group.
        if (TCVGroupLayer* group = layer->ParentGroup(); group != nullptr && !group->Expanded())
            group->SetExpanded(true);
        // Activation works by index while the handle leads to a pointer, so the index is searched
        // for.
        for (int32_t i = 0; i < GetLayerCount(context); ++i)
            if (GetLayer(context, i) == layer) {
                SetActiveLayerIndex(context, i);
                break;
            }
        return int32_t(0);
    });
}

void* CreateNew(const void* document, const CVChar16* name, int32_t width, int32_t height, int32_t type)
{
    return GuardedPluginCall("Plugin_Layer_CreateNew", static_cast<void*>(nullptr), [&]() -> void* {
        TCVDocumentWindowAccess* window = PluginHandleWindow(document);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr)
            return nullptr;
        // A bitmap layer needs a size; groups and text layers take none.
        if (!PluginNewSizeAllowed(width, height, type == 1 ? 1 : 0, 4))
            return nullptr;
        bool ok = true;
        QString title = PluginText16(name, ok);
        if (!ok)
            return nullptr;
        bool made = false;
        {
            TCVContextUpdateScope scope(context);
            // An empty name is replaced by a default one, and groups draw theirs from a different
            // source than layers.
            if (title.isEmpty())
                title = type == 2 ? GetDefaultGroupName(context) : GetDefaultLayerName(context);
            // The new layer goes directly above the active one: with layer 3 active it is placed
            // at 4.
            const int32_t above = GetActiveLayerIndex(context) + 1;
            switch (type) {
            // The bitmap is created as pfRGBA, so IsBackground does not take the new layer for a
            // background.
            case 1: made = AddBitmapLayer(context, title, width, height, pfRGBA, 0, above, 255, 0, bmBlend, false); break;
            case 2: made = AddGroupLayer(context, title, above, 0, true); break;
            case 3: made = AddTextLayer(context, title, above, 255, 0, bmBlend, false); break;
            default: break;
            }
        }
        // The add functions report only success, so the handle is taken from the active layer,
        // which relies on a new layer becoming active. An unknown type leaves made false and
        // returns null.
        return made ? NewLayerHandle(window->DocumentId(), GetActiveLayer(context)) : nullptr;
    });
}

int32_t GetCount(const void* document)
{
    return GuardedPluginCall("Plugin_Layer_GetCount", int32_t(-1), [&] {
        TCVDocumentContext* context = PluginWindowContext(PluginHandleWindow(document));
        return context != nullptr ? GetLayerCount(context) : int32_t(-2);
    });
}

} // namespace

// Turns a handle into a live layer, or null. The document id is written as soon as the handle is
// recognised, even if the layer turns out to be gone, and is left untouched otherwise; callers
// should therefore give it a starting value and judge success by the returned pointer.
TCVLayer* PluginHandleLayer(const void* handle, int32_t* documentId)
{
    // The collector must recognise the pointer as a layer handle before its Object is read, since
    // the pointer comes from the plugin and may be of another kind.
    if (handle == nullptr || PluginManager == nullptr
        || !PluginManager->ObjectCollector().HoldsBlock(static_cast<const CVPluginHandleHeader*>(handle),
                                                        kLayerHandleTag))
        return nullptr;
    const auto* ref = static_cast<const TLayerRef*>(static_cast<const CVPluginHandleHeader*>(handle)->Object);
    if (documentId != nullptr)
        *documentId = ref->DocumentId;
    TCVDocumentContext* context = PluginWindowContext(FindPluginDocumentWindow(ref->DocumentId));
    if (context == nullptr || ref->LayerId < 0)
        return nullptr;
    // The search goes by id, so a handle still finds its layer after reordering. It walks the
    // whole stack in the worst case, on every call made through a handle.
    for (int32_t i = 0; i < GetLayerCount(context); ++i)
        if (TCVLayer* layer = GetLayer(context, i); layer != nullptr && layer->Id() == ref->LayerId)
            return layer;
    return nullptr;
}

CVPluginBlockHeader* BuildLayerBlock()
{
    // The size must match the number of operations set below; a new operation needs a larger table
    // as well as its own line.
    CVPluginBlockHeader* table = NewPluginBlockTable(5);
    SetPluginBlockOperation(table, CV_LAYER_GET, Routine(&Get));
    SetPluginBlockOperation(table, CV_LAYER_GET_ACTIVE, Routine(&GetActive));
    SetPluginBlockOperation(table, CV_LAYER_SET_ACTIVE, Routine(&SetActive));
    SetPluginBlockOperation(table, CV_LAYER_CREATE_NEW, Routine(&CreateNew));
    SetPluginBlockOperation(table, CV_LAYER_GET_COUNT, Routine(&GetCount));
    return table;
}
