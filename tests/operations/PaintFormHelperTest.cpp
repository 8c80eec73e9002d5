/*
 * Checks the layer stack operations: moving, adding, naming, duplicating, deleting, extending and
 * rasterizing layers, and the guards on memory and document size. The stack tests write a stack as
 * a short text, let Build create it, run an operation and compare Dump with the expected text, so
 * order and group membership are checked in one string. Invariants then confirms that the groups'
 * own child lists agree with the layer list. The memory and size guards work through global hooks,
 * which HookScope sets for the length of a block.
 */
#include "operations/PaintFormHelper.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A document with its context. Stacks are written bottom to top: "BG" is a
// background, "name" a bitmap layer, "name/G" a child of group G and "G:" the
// group layer itself (after its children).
struct TestDocument {
    // Form points at the Document member beside it, so an object must stay where it was made; a
    // copy would still point at the old one's document.
    explicit TestDocument(int32_t w = 200, int32_t h = 100) : Document(w, h, 72) { Form.Document = &Document; }

    // Children wait in pending until their group's token comes, because the group layer lies above
    // them and does not exist yet. The part after the slash is only a mark: the next group takes
    // whatever is pending. A failed ASSERT leaves only Build, not the calling test.
    void Build(const std::string& spec)
    {
        std::vector<TCVLayer*> pending;
        for (const QString& token : QString::fromStdString(spec).split(u' ', Qt::SkipEmptyParts)) {
            if (token == u"BG") {
                ASSERT_TRUE(AddBackgroundLayer(&Form, token, 0xFFFFFF));
            } else if (token.endsWith(u':')) {
                ASSERT_TRUE(AddGroupLayer(&Form, token.chopped(1), -1, 0, false));
                auto* group = static_cast<TCVGroupLayer*>(GetLayer(&Form, GetLayerCount(&Form) - 1));
                // A group's child 0 is its topmost layer, while pending runs from bottom to top,
                // so it is walked in reverse. For "c2/G c1/G G:" pending is c2, c1, and c1 ends up
                // as child 0 and c2 as child 1.
                for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
                    group->AddLayer(*it);
                    group->SyncChildOrder(*it);
                }
                pending.clear();
            } else {
                const QStringList parts = token.split(u'/');
                ASSERT_TRUE(AddBitmapLayer(&Form, parts[0], 10, 10, 3, 0, -1, 255, 0, bmBlend, false));
                if (parts.size() > 1)
                    pending.push_back(GetLayer(&Form, GetLayerCount(&Form) - 1));
            }
        }
    }

    // The stack in the notation of Build.
    std::string Dump() const
    {
        QStringList tokens;
        for (int32_t i = 0; i < GetLayerCount(&Form); ++i) {
            const TCVLayer* layer = GetLayer(&Form, i);
            if (layer->Kind() == kLayerKindGroup)
                tokens << layer->Name() + u':';
            else if (layer->ParentGroup())
                tokens << layer->Name() + u'/' + layer->ParentGroup()->Name();
            else
                tokens << layer->Name();
        }
        return tokens.join(u' ').toStdString();
    }

    // Empty when every group's children lie directly below it in list order.
    std::string Invariants() const
    {
        // Child p of the group at index i must be at i - p - 1: with the group at 3, children 0
        // and 1 are at 2 and 1. The first misplaced child ends the check.
        for (int32_t i = 0; i < GetLayerCount(&Form); ++i) {
            const auto* group = dynamic_cast<const TCVGroupLayer*>(GetLayer(&Form, i));
            if (!group)
                continue;
            for (int32_t p = 0; p < group->ChildCount(); ++p)
                if (group->Children()[size_t(p)]->GetIndex() != i - p - 1)
                    return group->Name().toStdString() + " child " + std::to_string(p) + " misplaced";
        }
        return {};
    }

    // Returns the lowest layer with that name, or -1 if none has it, so the names in a stack
    // should be unique.
    int32_t IndexOf(const std::string& name) const
    {
        for (int32_t i = 0; i < GetLayerCount(&Form); ++i)
            if (GetLayer(&Form, i)->Name() == QString::fromStdString(name))
                return i;
        return -1;
    }

    TCVLayer* Named(const std::string& name) const { return GetLayer(&Form, IndexOf(name)); }

    TFGEDocument Document;
    TCVDocumentContext Form;
};

// The vector is as long as one pixel of the bitmap's format, so comparing it also checks the
// format: one byte for grey, three for RGB, four for RGBA, blue first.
Bytes PixelAt(TFGEBitmap* bitmap, int x, int y)
{
    Bytes pixel(bitmap->BytesPerPixel());
    ReadBitmapPixel(x, y, bitmap, pixel.data());
    return pixel;
}

int FilledTiles(const TFGEBitmap* bitmap)
{
    if (!bitmap->TileManager())
        return 0;
    int n = 0;
    for (const TTile* tile : bitmap->TileManager()->Tiles)
        n += tile && TileHoldsData(tile);
    return n;
}

// Sets the hooks for one test and empties them afterwards.
struct HookScope {
    // The hooks are global and the lambdas keep bare pointers, so form and messages must outlive
    // the scope. The destructor sets the hooks to null instead of restoring earlier ones, so two
    // scopes must follow each other and not nest.
    HookScope(TCVDocumentContext* form, int64_t available, QStringList* messages)
    {
        ActiveDocumentContextHook = [form] { return form; };
        AvailableMemoryHook = [available] { return available; };
        ShowErrorMessageHook = [messages](const QString& text) { messages->append(text); };
    }
    ~HookScope()
    {
        ActiveDocumentContextHook = nullptr;
        AvailableMemoryHook = nullptr;
        ShowErrorMessageHook = nullptr;
    }
};

}  // namespace

// Every row of the two rule tables for single layers, the group block moves,
// and the edges (top, bottom, background). Each case names the moved layer
// and the target layer.
TEST(PaintFormHelper, MoveLayerFollowsTheGroupRules)
{
    struct Case {
        const char* what;
        std::string stack;
        std::string from, to;
        bool jump;
        std::string expected;
    };
    // A step can change the group without changing the index: in "a x c2/G c1/G G:" x steps onto
    // c2, stays at index 1 and becomes the lowest child. A jump can take the target's place: in "x
    // a c2/G c1/G G:" x goes from 0 to index 3, where c1 was, and joins G above it. The background
    // keeps index 0 in each row that has one.
    const Case cases[] = {
        // Upwards.
        {"out of the group, above it", "a c2/G c1/G G: b", "c1", "G", false, "a c2/G G: c1 b"},
        {"out of the group by a jump", "a c2/G c1/G G: b", "c1", "G", true, "a c2/G G: c1 b"},
        {"past a sibling", "a c2/G c1/G G: b", "c2", "c1", false, "a c1/G c2/G G: b"},
        {"step into a group: lowest child in place", "a x c2/G c1/G G:", "x", "c2", false, "a x/G c2/G c1/G G:"},
        {"jump into a group above the target", "x a c2/G c1/G G:", "x", "c1", true, "a c2/G c1/G x/G G:"},
        {"from a group past an outside layer", "a c2/G c1/G G: b", "c1", "b", true, "a c2/G G: b c1"},
        {"outside to outside", "a b c", "a", "c", true, "b c a"},
        {"step onto an empty group joins it", "a G: b", "a", "G", false, "a/G G: b"},
        {"step onto a group further up: its lowest child", "x c1/G G:", "x", "G", false, "x/G c1/G G:"},
        {"jump onto a group lands above it", "x c1/G G: b", "x", "G", true, "c1/G G: x b"},
        {"from one group above another by a jump", "c1/G G: d1/H H:", "c1", "H", true, "G: d1/H H: c1"},
        {"a move onto itself stays", "a b", "b", "b", false, "a b"},
        // Downwards.
        {"step onto the background leaves the group", "BG c2/G c1/G G:", "c2", "BG", false, "BG c2 c1/G G:"},
        {"jump to the bottom stays above the background", "BG c2/G c1/G G:", "c1", "BG", true,
         "BG c1 c2/G G:"},
        {"jump to the bottom without background", "a c2/G c1/G G:", "c1", "a", true, "c1 a c2/G G:"},
        {"step to the bottom without background leaves in place", "a c2/G c1/G G:", "c2", "a", false,
         "a c2 c1/G G:"},
        {"nothing below the background (jump)", "BG a b", "b", "BG", true, "BG a b"},
        {"nothing below the background (step)", "BG a b", "a", "BG", false, "BG a b"},
        {"jump into another group below the target", "a c2/G c1/G G: x", "x", "c1", true,
         "a c2/G x/G c1/G G:"},
        {"step out of a group keeps the place", "a c1/G G:", "c1", "a", false, "a c1 G:"},
        {"jump out of a group below the target", "a b c1/G G:", "c1", "b", true, "a c1 b G:"},
        {"step out of a group onto an outside layer", "a b c1/G G:", "c1", "b", false, "a b c1 G:"},
        {"outside to the bottom", "a b c", "c", "a", true, "c a b"},
        {"step onto a group from outside: topmost child", "c1/G G: x", "x", "G", false, "c1/G x/G G:"},
        {"jump onto another group: topmost child", "c1/G G: d1/H H:", "d1", "G", true, "c1/G d1/G G: H:"},
        {"step from one group onto another leaves in place", "c1/G G: d1/H H:", "d1", "G", false,
         "c1/G G: d1 H:"},
        {"below a sibling", "a c2/G c1/G G:", "c1", "c2", false, "a c1/G c2/G G:"},
        {"at the bottom of a group without background", "c1/G G: a", "c1", "c1", false, "c1 G: a"},
        // Groups move with their children.
        {"group up past a layer", "a c1/G G: b c", "G", "b", false, "a b c1/G G: c"},
        {"group up over a whole group", "c1/G G: d1/H H: x", "G", "d1", true, "d1/H H: c1/G G: x"},
        {"group down past a layer", "a b c1/G G:", "G", "b", false, "a c1/G G: b"},
        {"group down below a whole group", "d1/H H: c1/G G:", "G", "H", false, "c1/G G: d1/H H:"},
        {"group never below the background", "BG a c1/G G:", "G", "BG", true, "BG a c1/G G:"},
        {"group down to just above the background", "BG a c1/G G:", "G", "a", true, "BG c1/G G: a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDocument doc;
        doc.Build(c.stack);
        // Proves that Build made the stack as written, since a failed ASSERT inside it would not
        // stop this test.
        ASSERT_EQ(doc.Dump(), c.stack);
        const int32_t result = MoveLayer(&doc.Form, doc.IndexOf(c.from), doc.IndexOf(c.to), c.jump);
        EXPECT_EQ(doc.Dump(), c.expected);
        // The name is looked up again after the move: the returned index must be the moved layer's
        // new place, or its old one when nothing moved.
        EXPECT_EQ(result, doc.IndexOf(c.from));
        EXPECT_EQ(doc.Invariants(), "");
        // Each begin must have met its end, also in the cases where nothing moves.
        EXPECT_EQ(doc.Form.UpdateCount(), 0);
    }
}

TEST(PaintFormHelper, JoiningACollapsedGroupExpandsIt)
{
    for (bool up : {true, false}) {
        TestDocument doc;
        doc.Build(up ? "x c1/G G:" : "c1/G G: x");
        auto* group = static_cast<TCVGroupLayer*>(doc.Named("G"));
        SetGroupExpanded(&doc.Form, group->GetIndex(), false);
        MoveLayer(&doc.Form, doc.IndexOf("x"), doc.IndexOf("G"), false);
        EXPECT_TRUE(group->Expanded());
        EXPECT_EQ(doc.Named("x")->ParentGroup(), group);
        // A child carries its group's expanded state in its own flags, so x must get that flag
        // along with the membership.
        EXPECT_EQ(doc.Named("x")->GroupFlags(), kGroupFlagChild | kGroupFlagExpanded);
    }
}

TEST(PaintFormHelper, DefaultNamesCountWithoutTheBackground)
{
    TestDocument doc;
    EXPECT_EQ(GetDefaultLayerName(&doc.Form), QStringLiteral("Ebene 1"));
    // An empty name asks for the default one, and the background raises the counter like other
    // layers do, so it stands at 1 afterwards.
    AddBackgroundLayer(&doc.Form, QString(), 0);
    EXPECT_EQ(doc.Form.LayerCounter, 1);
    EXPECT_EQ(GetLayer(&doc.Form, 0)->Name(), QStringLiteral("Ebene 1"));
    // The background is not counted: the first layer over it is number 1.
    EXPECT_EQ(GetDefaultLayerName(&doc.Form), QStringLiteral("Ebene 1"));
    AddBitmapLayer(&doc.Form, QString(), 5, 5, 3, 0, -1, 255, 0, bmBlend, false);
    EXPECT_EQ(GetLayer(&doc.Form, 1)->Name(), QStringLiteral("Ebene 1"));
    // Gets number 2 and brings the counter to 3. With a background at the bottom the number
    // offered is the counter itself, so Ebene 3 comes next although this layer is deleted.
    AddBitmapLayer(&doc.Form, QString(), 5, 5, 3, 0, -1, 255, 0, bmBlend, false);
    // Counters only grow: deleting does not give numbers back.
    DeleteLayer(&doc.Form, 2, false);
    EXPECT_EQ(GetDefaultLayerName(&doc.Form), QStringLiteral("Ebene 3"));
    // Without the background at the bottom the counter + 1 again.
    SetLayerFlags(&doc.Form, 0, 0);
    // Index 0 no longer counts as a background once its flags and its RGB format are gone, and the
    // number offered becomes 3 + 1 = 4.
    GetLayer(&doc.Form, 0)->Bitmap()->SetSize(5, 5, 3);
    EXPECT_EQ(GetDefaultLayerName(&doc.Form), QStringLiteral("Ebene 4"));

    // Groups have a counter of their own. Asking for the name does not use up a number: of the two
    // groups added next, the second still becomes Gruppe 2.
    EXPECT_EQ(GetDefaultGroupName(&doc.Form), QStringLiteral("Gruppe 1"));
    AddGroupLayer(&doc.Form, QString(), -1, 0, false);
    AddGroupLayer(&doc.Form, QString(), -1, 0, false);
    EXPECT_EQ(GetLayer(&doc.Form, 3)->Name(), QStringLiteral("Gruppe 2"));
    EXPECT_EQ(GetDefaultGroupName(&doc.Form), QStringLiteral("Gruppe 3"));
}

TEST(PaintFormHelper, LookupsAndActiveIndex)
{
    EXPECT_EQ(GetLayerCount(nullptr), -1);
    EXPECT_EQ(GetActiveLayerIndex(nullptr), -1);
    EXPECT_EQ(GetActiveLayer(nullptr), nullptr);
    // A context without a document behaves like a null one: the count is -1 and nothing can be
    // added.
    TCVDocumentContext noView;
    EXPECT_EQ(GetLayerCount(&noView), -1);
    EXPECT_FALSE(AddBitmapLayer(&noView, QString(), 5, 5, 3, 0, -1, 255, 0, bmBlend, false));
    EXPECT_FALSE(HasTextLayer(nullptr));

    TestDocument doc;
    EXPECT_EQ(CountLayersOfKind(&doc.Form, 0), 0);
    doc.Build("BG a c2/G c1/G G: b");
    AddTextLayer(&doc.Form, QStringLiteral("t"), -1, 255, 0, bmBlend, false);
    struct KindCase {
        int32_t what, count;
    };
    // With the text layer the stack has seven layers. Kinds 0, 1 and 2 count five bitmap layers,
    // background and children included, one text layer and one group: 5 + 1 + 1 = 7.
    for (const KindCase& k : {KindCase{0, 5}, KindCase{1, 1}, KindCase{2, 1}, KindCase{3, 2}, KindCase{4, 4}})
        EXPECT_EQ(CountLayersOfKind(&doc.Form, k.what), k.count) << k.what;
    EXPECT_TRUE(HasTextLayer(&doc.Form));
    EXPECT_TRUE(HasBackgroundLayer(&doc.Form));
    EXPECT_EQ(GetLayerKind(&doc.Form, doc.IndexOf("G")), 2);
    EXPECT_EQ(GetLayer(&doc.Form, 7), nullptr);

    TestDocument three;
    three.Build("a b c");
    // An index out of range on either side selects the top layer, here 2; a negative one is not
    // clamped to 0.
    for (auto [asked, active] : {std::pair{-5, 2}, std::pair{1000, 2}, std::pair{1, 1}, std::pair{0, 0}}) {
        SetActiveLayerIndex(&three.Form, asked);
        EXPECT_EQ(GetActiveLayerIndex(&three.Form), active) << asked;
    }
}

TEST(PaintFormHelper, CreatedLayersAndTheirFills)
{
    TestDocument doc(100, 80);
    ASSERT_TRUE(AddBackgroundLayer(&doc.Form, QStringLiteral("Hintergrund"), 0xFF102030));
    TCVLayer* background = GetLayer(&doc.Form, 0);
    EXPECT_EQ(background->Locks(), 7);
    EXPECT_EQ(background->Bitmap()->Format(), pfRGB);
    EXPECT_EQ(PixelAt(background->Bitmap(), 99, 79), (Bytes{0x30, 0x20, 0x10}));
    EXPECT_EQ(background->Location().Right, 100.0f);
    EXPECT_TRUE(background->Scaled());

    struct FillCase {
        uint8_t type;
        TFGEColor fill;
        Bytes pixel;  // empty: no tile filled
    };
    // Format 2 drops the fill's alpha, format 3 keeps 0x80 as the fourth byte. A fill with alpha 0
    // leaves the bitmap without filled tiles, even when its colour bits are set, as in 0x00FFFFFF.
    const FillCase fills[] = {
        {2, 0xAB112233, {0x33, 0x22, 0x11}},
        {3, 0x80112233, {0x33, 0x22, 0x11, 0x80}},
        {3, 0, {}},
        {1, 0x00FFFFFF, {}},
    };
    int32_t lastId = background->Id();
    for (const FillCase& f : fills) {
        // Each pass inserts at index 1, directly above the background, and pushes the earlier
        // layers up, so index 1 is the newest layer.
        ASSERT_TRUE(AddBitmapLayer(&doc.Form, QStringLiteral("L"), 70, 3, f.type, f.fill, 1, 77, 0x01020304,
                                   bmMultiply, false));
        TCVLayer* layer = GetLayer(&doc.Form, 1);
        EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 1);
        EXPECT_EQ(layer->Bitmap()->Format(), f.type);
        EXPECT_EQ(layer->Bitmap()->MasterAlpha(), 77u);
        EXPECT_EQ(layer->Bitmap()->BlendMode(), bmMultiply);
        EXPECT_EQ(layer->ColorLabel(), 0x01020304u);
        EXPECT_EQ(layer->Locks(), 0);
        EXPECT_GT(layer->Id(), lastId);
        lastId = layer->Id();
        if (f.pixel.empty())
            EXPECT_EQ(FilledTiles(layer->Bitmap()), 0);
        else
            EXPECT_EQ(PixelAt(layer->Bitmap(), 69, 2), f.pixel);
    }

    ASSERT_TRUE(AddTextLayer(&doc.Form, QString(), -1, 200, 0, bmScreen, false));
    TCVLayer* text = GetActiveLayer(&doc.Form);
    EXPECT_EQ(text->Kind(), kLayerKindText);
    EXPECT_EQ(text->Bitmap()->Format(), pfRGBA);
    EXPECT_TRUE(text->Bitmap()->IsEmpty());
    EXPECT_EQ(text->Bitmap()->MasterAlpha(), 200u);
    EXPECT_EQ(doc.Form.UpdateCount(), 0);
}

// Where a new layer goes with IntoActiveGroup, by the active layer.
TEST(PaintFormHelper, NewLayersJoinTheActiveGroup)
{
    struct Case {
        const char* what;
        std::string active;
        bool collapse;
        std::string index;  // the layer whose index is asked for, "" for -1
        bool above;         // ask for that index + 1
        std::string expected;
    };
    // Joining depends on the active layer and on the place asked for. With the open group itself
    // active, -1 still puts n inside as the topmost child; with c1 active, -1 means the top of the
    // stack, so n stays outside.
    const Case cases[] = {
        {"expanded group: its topmost child", "G", false, "", false, "a c1/G n/G G: b"},
        {"collapsed group: no group", "G", true, "", false, "a c1/G G: b n"},
        {"child: its group", "c1", false, "c1", true, "a c1/G n/G G: b"},
        {"outside layer: no group", "b", false, "b", true, "a c1/G G: b n"},
        {"child, but asked for a place outside the group", "c1", false, "", false, "a c1/G G: b n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDocument doc;
        doc.Build("a c1/G G: b");
        if (c.collapse)
            SetGroupExpanded(&doc.Form, doc.IndexOf("G"), false);
        SetActiveLayerIndex(&doc.Form, doc.IndexOf(c.active));
        // The stack is a, c1, G, b at 0 to 3, so asking above c1 gives index 2 and asking above b
        // gives 4, the end of the list.
        const int32_t index = c.index.empty() ? -1 : doc.IndexOf(c.index) + (c.above ? 1 : 0);
        ASSERT_TRUE(AddBitmapLayer(&doc.Form, QStringLiteral("n"), 4, 4, 3, 0, index, 255, 0, bmBlend, true));
        EXPECT_EQ(doc.Dump(), c.expected);
        EXPECT_EQ(GetActiveLayerIndex(&doc.Form), doc.IndexOf("n"));
        EXPECT_EQ(doc.Invariants(), "");
    }

    // A group made while a child is active goes directly above that group.
    TestDocument doc;
    doc.Build("a c1/G G: b");
    SetActiveLayerIndex(&doc.Form, doc.IndexOf("c1"));
    // Index 0 is asked for, but with a child active N goes above that child's group, to index 3.
    ASSERT_TRUE(AddGroupLayer(&doc.Form, QStringLiteral("N"), 0, 0, true));
    EXPECT_EQ(doc.Dump(), "a c1/G G: N: b");
    EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 3);
}

TEST(PaintFormHelper, DeleteKeepsTheLastLayerTheBackgroundAndTheLastGroup)
{
    struct Case {
        const char* what;
        std::string stack, victim;
        bool withChildren;
        std::string expected;
    };
    // The last layer, a background, and a group whose removal would empty the document are left
    // alone. Deleting a group without its children leaves them in place as outside layers, in the
    // same order.
    const Case cases[] = {
        {"the only layer", "a", "a", false, "a"},
        {"the background", "BG a", "BG", false, "BG a"},
        {"a bottom layer that is no background", "a b", "a", false, "b"},
        {"the only group holding everything", "c1/G G:", "G", true, "c1/G G:"},
        {"a group and its children", "a c2/G c1/G G:", "G", true, "a"},
        {"a group without its children", "a c2/G c1/G G:", "G", false, "a c2 c1"},
        {"a child", "a c2/G c1/G G:", "c2", false, "a c1/G G:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDocument doc;
        doc.Build(c.stack);
        DeleteLayer(&doc.Form, doc.IndexOf(c.victim), c.withChildren);
        EXPECT_EQ(doc.Dump(), c.expected);
        EXPECT_EQ(doc.Form.UpdateCount(), 0);
    }
}

TEST(PaintFormHelper, DuplicatingTheBackgroundGivesATransparentLayer)
{
    TestDocument doc(100, 70);
    doc.Build("BG");
    const int32_t copyIndex = DuplicateLayer(&doc.Form, 0, true);
    ASSERT_EQ(copyIndex, 1);
    TCVLayer* copy = GetLayer(&doc.Form, 1);
    EXPECT_EQ(copy->Name(), QStringLiteral("BG Kopie"));
    EXPECT_EQ(copy->Bitmap()->Format(), pfRGBA);
    EXPECT_EQ(copy->Locks(), 0);  // not the background's
    // White comes back as 255 four times, because the conversion from the three byte format adds
    // an opaque alpha.
    EXPECT_EQ(PixelAt(copy->Bitmap(), 99, 69), (Bytes{255, 255, 255, 255}));
    EXPECT_EQ(GetActiveLayerIndex(&doc.Form), 1);
}

TEST(PaintFormHelper, DuplicatedLayersShareTilesAndTakeProperties)
{
    TestDocument doc;
    doc.Build("a");
    TCVLayer* source = GetLayer(&doc.Form, 0);
    source->Bitmap()->FillRGBA(0x80FF0000);
    source->AllocateImpasto();
    source->ReliefBitmap()->FillRelief(0x102030);
    source->Bitmap()->SetMasterAlpha(99);
    source->SetLocks(kLayerLockTransparency);
    source->SetWarningMark(true);
    source->SetColorLabel(0x01FF0000);
    source->SetLocation({5.0f, 6.0f, 15.0f, 16.0f});

    for (bool withProperties : {false, true}) {
        SCOPED_TRACE(withProperties);
        // Read before copying, since the new layer uses up the number that this name shows.
        const QString defaultName = GetDefaultLayerName(&doc.Form);
        const int32_t index = DuplicateLayer(&doc.Form, source->GetIndex(), withProperties);
        TCVLayer* copy = GetLayer(&doc.Form, index);
        ASSERT_NE(copy, source);
        EXPECT_EQ(index, source->GetIndex() + 1);
        EXPECT_EQ(copy->Location().Left, 5.0f);
        // Shared, not copied.
        EXPECT_EQ(copy->Bitmap()->TileManager()->Tiles[0], source->Bitmap()->TileManager()->Tiles[0]);
        // Equal tile pointers prove that the relief is shared too. Tiles, relief and location go
        // along in both passes; opacity, locks, mark, label and the name derived from the source
        // only with properties.
        EXPECT_EQ(copy->ReliefBitmap()->TileManager()->Tiles[0], source->ReliefBitmap()->TileManager()->Tiles[0]);
        EXPECT_EQ(copy->Bitmap()->MasterAlpha(), withProperties ? 99u : 255u);
        EXPECT_EQ(copy->Locks(), withProperties ? kLayerLockTransparency : 0);
        EXPECT_EQ(copy->WarningMark(), withProperties);
        EXPECT_EQ(copy->ColorLabel(), withProperties ? 0x01FF0000u : 0u);
        EXPECT_EQ(copy->Name(), withProperties ? QStringLiteral("a Kopie") : defaultName);
    }

    // A grey layer keeps its pixels, as opaque grey.
    TestDocument grey;
    ASSERT_TRUE(AddBitmapLayer(&grey.Form, QStringLiteral("m"), 8, 8, 1, 0, -1, 255, 0, bmBlend, false));
    GetLayer(&grey.Form, 0)->Bitmap()->FillGray(90);
    TCVLayer* greyCopy = GetLayer(&grey.Form, DuplicateLayer(&grey.Form, 0, false));
    EXPECT_EQ(PixelAt(greyCopy->Bitmap(), 7, 7), (Bytes{90, 90, 90, 255}));
}

TEST(PaintFormHelper, DuplicatingAGroupCopiesItsChildrenInOrder)
{
    TestDocument doc;
    doc.Build("a c2/G c1/G G: b");
    auto* group = static_cast<TCVGroupLayer*>(doc.Named("G"));
    group->SetColorLabel(0x01000000);
    SetGroupExpanded(&doc.Form, group->GetIndex(), false);
    SetActiveLayerIndex(&doc.Form, group->GetIndex());
    const int32_t index = DuplicateLayer(&doc.Form, group->GetIndex(), true);
    // The copies form a block directly above G: the children at 4 and 5 in the source's order and
    // the new group at 6, which is the index returned.
    EXPECT_EQ(doc.Dump(), "a c2/G c1/G G: c2 Kopie/G Kopie c1 Kopie/G Kopie G Kopie: b");
    EXPECT_EQ(index, doc.IndexOf("G Kopie"));
    auto* copy = static_cast<TCVGroupLayer*>(doc.Named("G Kopie"));
    EXPECT_FALSE(copy->Expanded());
    // The label was set on the group only, yet the child's copy has it as well.
    EXPECT_EQ(doc.Named("c1 Kopie")->ColorLabel(), 0x01000000u);
    EXPECT_EQ(doc.Invariants(), "");

    // A text layer's copy takes the text.
    TestDocument text;
    ASSERT_TRUE(AddTextLayer(&text.Form, QStringLiteral("t"), -1, 255, 0, bmBlend, false));
    auto* source = static_cast<TCVTextLayer*>(GetLayer(&text.Form, 0));
    source->SetLines({QStringLiteral("Hallo"), QStringLiteral("Welt")});
    source->SetFontSize(31);
    source->SetTextColor({1, 2, 3});
    // The copy is made without properties, but text, font size and text colour still go along.
    auto* textCopy = dynamic_cast<TCVTextLayer*>(GetLayer(&text.Form, DuplicateLayer(&text.Form, 0, false)));
    ASSERT_NE(textCopy, nullptr);
    EXPECT_EQ(textCopy->Lines(), source->Lines());
    EXPECT_EQ(textCopy->FontSize(), 31);
    EXPECT_EQ(textCopy->TextColor(), (TCVTextColor{1, 2, 3}));
}

TEST(PaintFormHelper, ExtendLayerToCanvasKeepsTheContentInPlace)
{
    TestDocument doc(300, 200);
    ASSERT_TRUE(AddBitmapLayer(&doc.Form, QStringLiteral("a"), 50, 40, 3, 0x11223344, -1, 255, 0, bmBlend, false));
    TCVLayer* layer = GetLayer(&doc.Form, 0);
    layer->SetLocation({70.0f, 10.0f, 120.0f, 50.0f});
    ExtendLayerToCanvas(&doc.Form, 0);
    // Left and top grew by whole tiles (128 and 64), the far edges to the
    // next tile edge past the canvas.
    EXPECT_EQ(layer->Bitmap()->Width(), 384);  // 128 + 50 + 180 up to a tile edge
    // 64 + 40 + 150 = 254, rounded up to a tile edge.
    EXPECT_EQ(layer->Bitmap()->Height(), 256);
    // The gap of 70 on the left rounds up to 128, so left becomes 70 - 128 = -58; the gap of 10 at
    // the top rounds up to 64 and gives -54. Right is then -58 + 384 = 326.
    EXPECT_EQ(layer->Location().Left, -58.0f);
    EXPECT_EQ(layer->Location().Top, -54.0f);
    EXPECT_EQ(layer->Location().Right, 326.0f);
    EXPECT_EQ(PixelAt(layer->Bitmap(), 128, 64), (Bytes{0x44, 0x33, 0x22, 0x11}));

    // Covering the canvas from (0, 0) or beyond: nothing.
    TestDocument covered(100, 100);
    ASSERT_TRUE(AddBitmapLayer(&covered.Form, QStringLiteral("a"), 120, 100, 3, 0, -1, 255, 0, bmBlend, false));
    // Spans -20 to 100 and reaches the canvas edge exactly, so the width stays 120 and is not
    // rounded up to a tile.
    GetLayer(&covered.Form, 0)->SetLocation({-20.0f, 0.0f, 100.0f, 100.0f});
    ExtendLayerToCanvas(&covered.Form, 0);
    EXPECT_EQ(GetLayer(&covered.Form, 0)->Bitmap()->Width(), 120);
    EXPECT_EQ(GetLayer(&covered.Form, 0)->Location().Left, -20.0f);
}

TEST(PaintFormHelper, RasterizingTurnsTextLayersIntoPixels)
{
    TestDocument doc;
    doc.Build("a");
    ASSERT_TRUE(AddTextLayer(&doc.Form, QStringLiteral("t1"), -1, 255, 0, bmBlend, false));
    ASSERT_TRUE(AddTextLayer(&doc.Form, QStringLiteral("t2"), -1, 255, 0, bmBlend, false));
    RasterizeTextLayer(&doc.Form, 1);
    EXPECT_EQ(GetLayerKind(&doc.Form, 1), kLayerKindBitmap);
    EXPECT_EQ(GetLayerKind(&doc.Form, 2), kLayerKindText);
    RasterizeAllTextLayers(&doc.Form);
    EXPECT_FALSE(HasTextLayer(&doc.Form));
}

// The estimates are 64-bit: at the largest document the products pass 2^31.
TEST(PaintFormHelper, MemoryGuardEstimatesAndRefuses)
{
    QStringList messages;
    TestDocument doc(1000, 1000);
    doc.Build("a");
    TCVLayer* layer = GetLayer(&doc.Form, 0);
    layer->AllocateImpasto();
    TFGESelection selection(nullptr);
    doc.Form.Selection = &selection;
    {
        HookScope hooks(&doc.Form, 3'000'001, &messages);
        struct Case {
            int32_t what;
            int64_t amount, bytes;
        };
        // Command 5 is sized by the 1000 x 1000 document: 3 bytes per pixel with amount 0, 4 with
        // amount 4. Commands 0 and 1 follow the 10 x 10 layer and include 300 bytes for its
        // relief. Command 2 is the amount itself.
        const Case cases[] = {
            {5, 0, 3'000'000}, {5, 4, 4'000'000}, {0, 0, 10 * 10 * 4 + 10 * 10 * 3},
            {1, 1, 100 + 300}, {2, 1234, 1234},   {3, 0, 0},
            {4, 0, 0},         {6, 0, 100},       {9, 5, 0},
        };
        for (const Case& c : cases)
            EXPECT_EQ(EstimateMemoryForCommand(c.what, c.amount), c.bytes) << c.what << " " << c.amount;
        EXPECT_TRUE(CheckMemoryForCommand(5, 0));   // 3,000,000 < 3,000,001
        // HasMemoryForCommand only answers; CheckMemoryForCommand also shows the message, and only
        // when it refuses.
        EXPECT_FALSE(HasMemoryForCommand(2, 3'000'001));  // strictly smaller only
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_FALSE(CheckMemoryForCommand(5, 4));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Der Befehl konnte nicht ausgeführt werden, weil nicht genügend "
                                              "Arbeitsspeicher (RAM) vorhanden ist."));
    }
    TestDocument huge(kMaxDocumentSide, kMaxDocumentSide);
    HookScope hooks(&huge.Form, int64_t(2) << 30, &messages);
    // 24999 * 24999 * 4 = 2,499,800,004, more than the 2,147,483,648 bytes available. Cut to a
    // signed 32-bit number the product would be negative and seem to fit.
    EXPECT_EQ(EstimateMemoryForCommand(5, 4), 2'499'800'004);
    EXPECT_FALSE(HasMemoryForCommand(5, 4));
    // Without a document only the plain amount counts.
    ActiveDocumentContextHook = nullptr;
    EXPECT_EQ(EstimateMemoryForCommand(5, 4), 0);
    EXPECT_EQ(EstimateMemoryForCommand(2, 77), 77);
}

TEST(PaintFormHelper, DocumentSizeGuard)
{
    QStringList messages;
    TestDocument doc;
    // Available memory is 0, so the sizes that pass show that this check does not depend on
    // memory.
    HookScope hooks(&doc.Form, 0, &messages);
    struct Case {
        int32_t w, h;
        bool ok;
    };
    // The sides are checked separately: 24999 is the largest allowed, while 25000 and sides below
    // 1 are refused, with one message for each refusal.
    for (const Case& c : {Case{24999, 1, true}, Case{1, 24999, true}, Case{25000, 10, false}, Case{0, 10, false},
                          Case{10, -1, false}}) {
        messages.clear();
        EXPECT_EQ(CheckDocumentSize(c.w, c.h), c.ok) << c.w << " x " << c.h;
        EXPECT_EQ(messages.size(), c.ok ? 0 : 1);
    }
    // Holds the message of the last case, 10 x -1: a side below 1 gets the same text as one that
    // is too large. value(0) gives an empty string if the list is empty, so a missing message
    // fails without a crash.
    EXPECT_EQ(messages.value(0),
              QStringLiteral("Der Befehl konnte nicht ausgeführt werden, weil das Dokument zu groß ist."));
}

TEST(PaintFormHelper, ChangesRunInsideTheViewBracket)
{
    TestDocument doc;
    doc.Build("a c1/G G:");
    int depth = 0, deepest = 0, calls = 0;
    // depth goes up on begin and down on end, and deepest keeps the peak, so the checks at the end
    // notice both missing and unbalanced brackets.
    doc.Form.OnBeginViewUpdate = [&] { deepest = std::max(deepest, ++depth); ++calls; };
    doc.Form.OnEndViewUpdate = [&] { --depth; };
    SetLayerVisible(&doc.Form, doc.IndexOf("G"), false);
    EXPECT_FALSE(doc.Named("c1")->Visible());
    SetLayerBlendMode(&doc.Form, 0, bmScreen);
    EXPECT_EQ(GetLayer(&doc.Form, 0)->Bitmap()->BlendMode(), bmScreen);
    SetLayerBlendMode(&doc.Form, doc.IndexOf("G"), bmScreen);  // groups have none
    MoveLayer(&doc.Form, 0, 2, true);
    DuplicateLayer(&doc.Form, 0, true);
    EXPECT_EQ(depth, 0);
    EXPECT_GE(deepest, 1);
    // Four of the calls change something: visibility, the bitmap layer's blend mode, the move and
    // the copy. The blend mode call on the group is not relied on to open a bracket, and nested
    // ones may add more, hence at least four.
    EXPECT_GE(calls, 4);
}
