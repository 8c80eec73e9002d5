#include "engine/CVLayers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stack of layers: index 0 is the bottom. Groups are made on top of the
// layers they are meant to hold, as the layer operations arrange them.
struct LayerStack : ::testing::Test {
    TFGELayerCollection layers;

    TCVLayer* AddLayer() { return layers.Add<TCVLayer>(); }
    TCVGroupLayer* AddGroup() { return layers.Add<TCVGroupLayer>(); }

    // children bottom-up in the collection: c0 at 0, c1 at 1, group at 2;
    // in the group's list the topmost child comes first.
    void MakeGroupOfTwo(TCVLayer*& lower, TCVLayer*& upper, TCVGroupLayer*& group)
    {
        lower = AddLayer();
        upper = AddLayer();
        group = AddGroup();
        group->AddLayer(upper);
        group->AddLayer(lower);
    }
};

std::vector<bool> VisibilityOf(const std::vector<TCVLayer*>& list)
{
    std::vector<bool> v;
    for (auto* l : list)
        v.push_back(l->Visible());
    return v;
}

}  // namespace

TEST_F(LayerStack, NewLayersStartWithTheirKindAndDefaults)
{
    TCVLayer* bitmap = AddLayer();
    auto* text = layers.Add<TCVTextLayer>();
    TCVGroupLayer* group = AddGroup();
    EXPECT_EQ(bitmap->Kind(), kLayerKindBitmap);
    EXPECT_EQ(text->Kind(), kLayerKindText);
    EXPECT_EQ(text->CreatedKind(), kLayerKindText);
    EXPECT_EQ(group->Kind(), kLayerKindGroup);
    EXPECT_EQ(group->CreatedKind(), kLayerKindGroup);
    EXPECT_TRUE(group->Expanded());
    for (TCVLayer* l : {bitmap, static_cast<TCVLayer*>(text), static_cast<TCVLayer*>(group)}) {
        EXPECT_EQ(l->Id(), -1);
        EXPECT_TRUE(l->Name().isEmpty());
        EXPECT_EQ(l->Locks(), 0);
        EXPECT_EQ(l->GroupFlags(), 0);
        EXPECT_EQ(l->ColorLabel(), 0u);
        EXPECT_TRUE(l->Visible());
        EXPECT_EQ(l->ParentGroup(), nullptr);
    }
    EXPECT_EQ(text->FontName(), "Times New Roman");
    EXPECT_EQ(text->FontSize(), 8);
    EXPECT_EQ(text->FontStyle(), 0);
    EXPECT_EQ(text->AntiAliased(), 1);
    EXPECT_EQ(text->TextColor(), TCVTextColor{});
    EXPECT_TRUE(text->Lines().isEmpty());
}

TEST_F(LayerStack, HidingAndShowingAGroupRestoresEachChild)
{
    TCVLayer *a, *b;
    TCVGroupLayer* group;
    MakeGroupOfTwo(a, b, group);
    b->SetVisible(false);  // children list: b, a

    group->SetVisible(false);
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(group->SavedVisibility(), (std::vector<bool>{false, true}));

    group->SetVisible(true);
    EXPECT_TRUE(group->Visible());
    EXPECT_TRUE(a->Visible());
    EXPECT_FALSE(b->Visible());

    // Removing a child keeps the saved states (they now belong to shifted
    // positions); adding or moving one forgets them and shows every child.
    group->SetVisible(false);
    TCVLayer* c = AddLayer();
    group->AddLayer(c);
    EXPECT_TRUE(group->SavedVisibility().empty());
    group->SetVisible(true);
    EXPECT_EQ(VisibilityOf(group->Children()), (std::vector<bool>{true, true, true}));

    b->SetVisible(false);
    group->SetVisible(false);
    group->MoveLayer(c, 0);
    EXPECT_TRUE(group->SavedVisibility().empty());
    group->SetVisible(true);
    EXPECT_EQ(VisibilityOf(group->Children()), (std::vector<bool>{true, true, true}));

    b->SetVisible(false);
    group->SetVisible(false);
    group->RemoveLayer(c);
    EXPECT_EQ(group->SavedVisibility().size(), 3u);
}

TEST_F(LayerStack, ShowingAChildShowsItsGroupButNotItsSiblings)
{
    TCVLayer *a, *b;
    TCVGroupLayer* group;
    MakeGroupOfTwo(a, b, group);
    group->SetVisible(false);
    b->SetVisible(true);
    EXPECT_TRUE(group->Visible());
    EXPECT_TRUE(group->TFGECustomLayer::Visible());
    EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(a->Visible());

    // A layer that is not a child shows only itself.
    TCVLayer* loose = AddLayer();
    loose->SetVisible(false);
    loose->SetVisible(true);
    EXPECT_TRUE(loose->Visible());

    // A group without children only sets its own flag.
    TCVGroupLayer* empty = AddGroup();
    empty->SetVisible(false);
    EXPECT_FALSE(empty->Visible());
    EXPECT_TRUE(empty->SavedVisibility().empty());
}

TEST_F(LayerStack, MembershipKeepsFlagsParentAndListInStep)
{
    TCVLayer* a = AddLayer();
    TCVLayer* b = AddLayer();
    TCVGroupLayer* first = AddGroup();
    TCVGroupLayer* second = AddGroup();
    second->SetExpanded(false);

    first->AddLayer(a);
    second->AddLayer(b);
    EXPECT_EQ(a->GroupFlags(), kGroupFlagChild | kGroupFlagExpanded);
    EXPECT_EQ(b->GroupFlags(), kGroupFlagChild);
    EXPECT_EQ(a->ParentGroup(), first);

    first->SetExpanded(false);
    EXPECT_EQ(a->GroupFlags(), kGroupFlagChild);
    second->SetExpanded(true);
    EXPECT_EQ(b->GroupFlags(), kGroupFlagChild | kGroupFlagExpanded);

    // Joining another group leaves the first.
    second->AddLayer(a);
    EXPECT_EQ(first->ChildCount(), 0);
    EXPECT_EQ(second->IndexOfLayer(a), 1);
    EXPECT_EQ(a->ParentGroup(), second);

    // A group never takes itself or its own parent.
    second->AddLayer(first);
    first->AddLayer(second);
    second->AddLayer(second);
    EXPECT_EQ(first->ParentGroup(), second);
    EXPECT_EQ(second->ParentGroup(), nullptr);
    EXPECT_EQ(first->ChildCount(), 0);
    EXPECT_EQ(second->ChildCount(), 3);
    second->RemoveLayer(first);

    // Deleting a child takes it out of its group; deleting the group leaves
    // the children in the collection, loose.
    delete b;
    EXPECT_EQ(second->Children(), (std::vector<TCVLayer*>{a}));
    delete second;
    EXPECT_EQ(a->ParentGroup(), nullptr);
    EXPECT_EQ(a->GroupFlags(), 0);
    EXPECT_EQ(a->Collection(), &layers);
}

TEST_F(LayerStack, ALayerLeavesItsGroupBeforeItLeavesTheCollection)
{
    TCVLayer *lower, *upper;
    TCVGroupLayer* outer = AddGroup();
    TCVGroupLayer* group;
    MakeGroupOfTwo(lower, upper, group);
    outer->AddLayer(group);

    // What the collection's listeners and the layer's own OnDestroy see.
    std::vector<TCVLayer*> childrenSeen;
    TCVGroupLayer* parentSeen = outer;
    layers.OnChange = [&](TFGELayerCollection*) { childrenSeen = group->Children(); };
    upper->OnDestroy = [&](TFGECustomLayer* sender) {
        parentSeen = static_cast<TCVLayer*>(sender)->ParentGroup();
    };
    delete upper;
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_EQ(childrenSeen, (std::vector<TCVLayer*>{lower}));

    // A group lets go of its children and leaves its own parent first.
    uint8_t flagsSeen = 0xFF;
    int32_t outerChildrenSeen = -1;
    layers.OnChange = [&](TFGELayerCollection*) {
        flagsSeen = lower->GroupFlags();
        outerChildrenSeen = outer->ChildCount();
    };
    group->OnDestroy = [&](TFGECustomLayer* sender) {
        parentSeen = static_cast<TCVLayer*>(sender)->ParentGroup();
    };
    parentSeen = outer;
    delete group;
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_EQ(flagsSeen, 0);
    EXPECT_EQ(outerChildrenSeen, 0);
    layers.OnChange = nullptr;
}

TEST_F(LayerStack, ColourLabelsFlowFromGroupsToChildren)
{
    TCVLayer *a, *b;
    TCVGroupLayer* group;
    MakeGroupOfTwo(a, b, group);
    TCVGroupLayer* inner = AddGroup();
    TCVLayer* deep = AddLayer();
    inner->AddLayer(deep);

    const uint32_t red = 0x000000FFu | (0xFFu << 8);
    group->SetColorLabel(red);
    EXPECT_EQ(a->ColorLabel(), red);
    EXPECT_EQ(b->ColorLabel(), red);

    // A new child takes its group's label; a labelled child group passes the
    // label down to its own children.
    group->AddLayer(inner);
    EXPECT_EQ(inner->ColorLabel(), red);
    EXPECT_EQ(deep->ColorLabel(), red);
    group->SetColorLabel(0);
    EXPECT_EQ(deep->ColorLabel(), 0u);
}

TEST_F(LayerStack, ChildOrderFollowsTheCollection)
{
    TCVLayer *lower, *upper;
    TCVGroupLayer* group;
    MakeGroupOfTwo(lower, upper, group);  // positions: lower 0, upper 1, group 2
    EXPECT_EQ(group->Children(), (std::vector<TCVLayer*>{upper, lower}));

    // Child p belongs at collection position g - p - 1: swap the two in the
    // collection and sync each.
    lower->SetIndex(1);
    group->SyncChildOrder(lower);
    group->SyncChildOrder(upper);
    EXPECT_EQ(group->Children(), (std::vector<TCVLayer*>{lower, upper}));

    // A sync that finds the child in place keeps the saved states.
    group->SetVisible(false);
    group->SyncChildOrder(lower);
    EXPECT_FALSE(group->SavedVisibility().empty());
    group->SetVisible(true);

    // A child out of the group's range is clamped into the list.
    TCVLayer* top = AddLayer();  // position 3, above the group
    group->AddLayer(top);
    group->SyncChildOrder(top);
    EXPECT_EQ(group->IndexOfLayer(top), 0);

    delete top;
    EXPECT_EQ(group->Children(), (std::vector<TCVLayer*>{lower, upper}));
}

TEST_F(LayerStack, AGroupMovesWithItsChildren)
{
    TCVLayer* base = AddLayer();
    TCVLayer *lower, *upper;
    TCVGroupLayer* group;
    MakeGroupOfTwo(lower, upper, group);  // base 0, lower 1, upper 2, group 3
    TCVLayer* above = AddLayer();         // 4
    EXPECT_EQ(group->LowestIndex(), 1);

    // Up by one: the group first, then each child by the same delta.
    group->SetIndex(group->GetIndex() + 1);
    group->OffsetChildIndices(+1);
    EXPECT_EQ(base->GetIndex(), 0);
    EXPECT_EQ(above->GetIndex(), 1);
    EXPECT_EQ(lower->GetIndex(), 2);
    EXPECT_EQ(upper->GetIndex(), 3);
    EXPECT_EQ(group->GetIndex(), 4);
    EXPECT_EQ(group->LowestIndex(), 2);

    // Offsets past the ends are clamped by the collection.
    group->OffsetChildIndices(+10);
    EXPECT_EQ(lower->GetIndex(), 4);
}

TEST_F(LayerStack, ChildrenBoundsUniteNonEmptyRectangles)
{
    TCVLayer *a, *b;
    TCVGroupLayer* group;
    MakeGroupOfTwo(a, b, group);
    a->SetLocation({0, 0, 0, 10});   // empty
    b->SetLocation({5, 5, 5, 5});    // empty
    EXPECT_EQ(group->GetChildrenBounds(), (TFGEFloatRect{0, 0, 0, 0}));

    a->SetLocation({10.5f, -3, 20, 7});
    EXPECT_EQ(group->GetChildrenBounds(), (TFGEFloatRect{10.5f, -3, 20, 7}));
    b->SetLocation({-1, 2, 15, 30});
    EXPECT_EQ(group->GetChildrenBounds(), (TFGEFloatRect{-1, -3, 20, 30}));

    TCVGroupLayer* empty = AddGroup();
    EXPECT_EQ(empty->GetChildrenBounds(), (TFGEFloatRect{0, 0, 0, 0}));
}

TEST_F(LayerStack, CaptionComesFromTheFirstWordsOfTheText)
{
    struct Case {
        QStringList lines;
        QString expected;
    };
    const QString forty = QString(40, u'x');
    const Case cases[] = {
        {{"  Hello\t", "World"}, "Hello World"},
        {{forty, "never read"}, QString(25, u'x')},
        {{"abcdefghij", "klmnopqrst", "uvwxyz0123", "later"}, "abcdefghij klmnopqrst uvw"},
        {{"", "  ", "word"}, "word"},
    };
    auto* text = layers.Add<TCVTextLayer>();
    for (const Case& c : cases) {
        text->SetName("old");
        text->SetLines(c.lines);
        text->CaptionFromText();
        EXPECT_EQ(text->Name(), c.expected) << c.lines.join('|').toStdString();
    }
    text->SetName("kept");
    text->SetLines({});
    text->CaptionFromText();
    EXPECT_EQ(text->Name(), "kept");
}

namespace {

// Records what the layer asks of its renderer.
struct CountingRenderer : TCVTextLayerRenderer {
    explicit CountingRenderer(int* renders) : renders(renders) {}
    void Render() override { ++*renders; }
    float GetFontHeight() const override { return 0; }
    float GetLineOffset() const override { return 0; }
    float GetTextWidth(const QString&) override { return 0; }
    int* renders;
};

struct RendererInstalled : LayerStack {
    int renders = 0;
    void SetUp() override
    {
        SetTextRendererFactory([this](TCVTextLayer*) { return std::make_unique<CountingRenderer>(&renders); });
    }
    void TearDown() override { SetTextRendererFactory(nullptr); }
};

}  // namespace

TEST_F(RendererInstalled, RasterisingDropsTheTextAndEditingBringsDefaultsBack)
{
    auto* text = layers.Add<TCVTextLayer>();
    ASSERT_NE(text->Renderer(), nullptr);
    text->SetLines({"abc"});
    text->SetFontSize(30);
    text->SetTextColor({1, 2, 3});
    text->SetNeedsRender(1);
    text->RenderText();
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(text->NeedsRender(), 0);

    // Editable again while still text: nothing changes.
    text->SetTextState(1);
    EXPECT_EQ(text->FontSize(), 30);
    EXPECT_EQ(text->Lines(), QStringList{"abc"});
    text->SetTextState(7);
    EXPECT_EQ(text->Kind(), kLayerKindText);

    text->SetTextState(0);
    EXPECT_EQ(text->Kind(), kLayerKindBitmap);
    EXPECT_EQ(text->CreatedKind(), kLayerKindText);
    EXPECT_FALSE(text->HasTextData());
    EXPECT_TRUE(text->FontName().isEmpty());
    EXPECT_EQ(text->Renderer(), nullptr);
    text->RenderText();  // nothing to render with
    EXPECT_EQ(renders, 1);
    text->SetTextState(0);  // rasterising twice changes nothing
    EXPECT_EQ(text->Kind(), kLayerKindBitmap);

    text->SetTextState(1);
    EXPECT_EQ(text->Kind(), kLayerKindText);
    EXPECT_EQ(text->FontName(), "Times New Roman");
    EXPECT_EQ(text->FontSize(), 8);
    EXPECT_EQ(text->TextColor(), TCVTextColor{});
    EXPECT_TRUE(text->Lines().isEmpty());
    EXPECT_NE(text->Renderer(), nullptr);

    // A layer that was not created as text is never rasterised.
    auto* other = layers.Add<TCVTextLayer>();
    other->SetCreatedKind(kLayerKindBitmap);
    other->SetTextState(0);
    EXPECT_EQ(other->Kind(), kLayerKindText);
    EXPECT_TRUE(other->HasTextData());
}
