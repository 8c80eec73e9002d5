/*
 * Exercises layer collections and the placement of the layers in them. Most tests run on a fixture
 * whose OnChange handler counts notifications, so they check both the resulting state and how many
 * notices it took. A collection owns its layers and frees them on Delete, Clear or its own
 * destruction, so raw pointers kept by a test are dead after that. The matrix tests call
 * RebuildMatrix before mapping points, because setting rotation, scale or pivot alone does not
 * bring the matrix up to date.
 */
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct CollectionFixture : ::testing::Test {
    TFGELayerCollection layers;
    int changes = 0;

    void SetUp() override
    {
        layers.OnChange = [this](TFGELayerCollection* sender) {
            EXPECT_EQ(sender, &layers);
            ++changes;
        };
    }

    // Each Add notifies, so the counter is reset last and a test counts just its own changes. In
    // an empty collection made[i] sits at index i, bottom first.
    std::vector<TFGECustomLayer*> Make(int count)
    {
        std::vector<TFGECustomLayer*> made;
        for (int i = 0; i < count; ++i)
            made.push_back(layers.Add<TFGEPositionedLayer>());
        changes = 0;
        return made;
    }
};

}  // namespace

TEST_F(CollectionFixture, LayersJoinOnTopAndLeaveWhenDestroyed)
{
    auto* a = layers.Add<TFGEPositionedLayer>();
    EXPECT_EQ(changes, 1);
    auto* b = layers.Add(&TFGECustomLayer::Create);
    EXPECT_EQ(layers.GetCount(), 2);
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 1);
    EXPECT_EQ(a->Collection(), &layers);
    EXPECT_TRUE(a->Visible());
    EXPECT_STREQ(a->ClassName(), "TFGEPositionedLayer");

    // OnDestroy comes first, while the layer is still in its collection.
    int indexAtDestroy = -2;
    // The start value -2 is no list position, so a handler that never ran cannot pass for one that
    // saw index 0.
    a->OnDestroy = [&](TFGECustomLayer* sender) { indexAtDestroy = sender->GetIndex(); };
    changes = 0;
    // Frees a, whose pointer is dead from here on; b slides down to index 0.
    layers.Delete(0);
    EXPECT_EQ(indexAtDestroy, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(layers.GetCount(), 1);
    EXPECT_EQ(layers.GetItem(0), b);

    // A layer freed by its creator leaves the collection too.
    delete b;
    // The destructor must take b off the list, or the fixture's collection would free it a second
    // time.
    EXPECT_EQ(layers.GetCount(), 0);

    // A layer moved out of one collection into another.
    TFGELayerCollection other;
    auto* c = layers.Add<TFGEPositionedLayer>();
    // Ownership moves with the layer: other frees c at the end of the test.
    c->SetCollection(&other);
    EXPECT_EQ(layers.GetCount(), 0);
    EXPECT_EQ(other.GetItem(0), c);
    EXPECT_EQ(c->GetIndex(), 0);
}

TEST_F(CollectionFixture, ClearFreesLastFirstWithOneNotification)
{
    auto made = Make(3);
    std::vector<int> order;
    // i is captured by value because the loop variable is gone by the time Clear runs the
    // handlers.
    for (int i = 0; i < 3; ++i)
        made[i]->OnDestroy = [&order, i](TFGECustomLayer*) { order.push_back(i); };
    layers.Clear();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    // Make reset the counter, so three removals together account for this single notification.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(layers.GetCount(), 0);
}

TEST(LayerCollection, DestroyingTheCollectionSendsNothing)
{
    // The counters live outside the block so that they can be read after the collection is gone.
    int changes = 0, destroyed = 0;
    {
        TFGELayerCollection layers;
        for (int i = 0; i < 3; ++i)
            layers.Add<TFGEPositionedLayer>()->OnDestroy = [&](TFGECustomLayer*) { ++destroyed; };
        // Set after the layers are added, so their own notifications are not counted.
        layers.OnChange = [&](TFGELayerCollection*) { ++changes; };
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(destroyed, 3);
}

TEST_F(CollectionFixture, SetIndexClampsAndHiddenLayersMoveSilently)
{
    struct Case { int from, to, expectedIndex, expectedChanges; bool visible; };
    const Case cases[] = {
        {0, 99, 3, 1, true},   // beyond the top: top
        {3, -5, 0, 1, true},   // negative: bottom
        {1, 2, 2, 1, true},
        {2, 2, 2, 0, true},    // same place: nothing
        {3, 7, 3, 0, true},    // already on top
        {0, 3, 3, 0, false},   // hidden: moves, no notification
    };
    // Clear may notify, but Make resets the counter afterwards. SetVisible is counted, so the
    // expected numbers also show that hiding a layer, or showing a visible one, is silent. The
    // index is clamped before it is compared: with four layers, 3 to 7 becomes 3 to 3 and nothing
    // is sent.
    for (const auto& c : cases) {
        layers.Clear();
        auto made = Make(4);
        made[c.from]->SetVisible(c.visible);
        made[c.from]->SetIndex(c.to);
        EXPECT_EQ(made[c.from]->GetIndex(), c.expectedIndex) << c.from << "->" << c.to;
        EXPECT_EQ(changes, c.expectedChanges) << c.from << "->" << c.to;
        EXPECT_EQ(layers.GetCount(), 4);
    }
}

TEST_F(CollectionFixture, OnlyVisibleLayersNotify)
{
    auto* layer = static_cast<TFGEPositionedLayer*>(Make(1)[0]);
    layer->SetLocation({1, 1, 5, 5});
    EXPECT_EQ(changes, 1);
    layer->SetVisible(false);
    layer->SetLocation({2, 2, 6, 6});
    layer->SetScaled(true);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(layer->Location(), (TFGEFloatRect{2, 2, 6, 6}));

    // Changed reaches OnChange whatever the update count; EndUpdate from 1 to 0 also.
    layer->SetVisible(true);
    layers.BeginUpdate();
    layers.BeginUpdate();
    layer->Changed();
    EXPECT_EQ(changes, 2);
    layers.EndUpdate();
    EXPECT_EQ(changes, 2);
    layers.EndUpdate();
    EXPECT_EQ(changes, 3);
    layers.EndUpdate();  // never below zero
    EXPECT_EQ(layers.UpdateCount(), 0);
}

TEST_F(CollectionFixture, AssigningEngineLayersRaises)
{
    Make(2);
    TFGELayerCollection copy;
    EXPECT_THROW(copy.Assign(&layers), EFGEConvertError);
    // A throwing Assign must leave no update bracket open, or later EndUpdate calls would not
    // bring the count back to 0.
    EXPECT_EQ(copy.UpdateCount(), 0);
    // Nothing to take from: the same conversion error, the layers kept.
    EXPECT_THROW(layers.Assign(nullptr), EFGEConvertError);
    EXPECT_EQ(layers.GetCount(), 2);
}

TEST_F(CollectionFixture, TransformationParametersNotifyOnlyWhileTransformed)
{
    auto* layer = static_cast<TFGEPositionedLayer*>(Make(1)[0]);
    int transformChanges = 0;
    layer->OnTransformationChanged = [&](TFGECustomLayer*) { ++transformChanges; };

    layer->SetRotation(30);
    layer->SetScale({2, 2});
    layer->SetPivot({5, 5});
    layer->SetSkew({0.1f, 0});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(transformChanges, 0);
    EXPECT_EQ(layer->Transformation()->Matrix(), IdentityMatrix);  // painting rebuilds it
    EXPECT_FLOAT_EQ(layer->Rotation(), 30);

    // Switching the transformation on and moving the layer give one notification between them.
    layer->SetTransformed(true);
    layer->SetTranslation({7, 8});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(transformChanges, 1);

    // Rotation, scale and skew all go back to their defaults under a single notification.
    layer->ResetTransformation();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(transformChanges, 2);
    EXPECT_FLOAT_EQ(layer->Rotation(), 0);
    EXPECT_FLOAT_EQ(layer->Scale().x, 1);
    EXPECT_FLOAT_EQ(layer->Skew().x, 0);
    EXPECT_FLOAT_EQ(layer->Pivot().x, 5);        // kept
    EXPECT_FLOAT_EQ(layer->Translation().x, 7);  // kept
}

TEST(TransformationLayer, RebuildMatrixTurnsAboutThePivotAndPlacesAtTheTranslation)
{
    TFGELayerCollection layers;
    auto* layer = layers.Add<TFGETransformationLayer>();
    layer->SetPivot({10, 0});
    // A scale of exactly 0 would flatten the layer to a line and leave the matrix without an
    // inverse, which the mapping back below needs.
    layer->SetScale({2, 0});  // zero becomes 0.001
    layer->SetRotation(90);
    layer->SetTranslation({100, 200});

    layer->RebuildMatrix();
    EXPECT_EQ(layer->Transformation()->Matrix(), IdentityMatrix);  // not transformed

    layer->SetTransformed(true);
    layer->RebuildMatrix();
    auto* t = layer->Transformation();
    // The pivot lands on translation + pivot.
    auto p = AffineTransformPoint(*t, {10, 0});
    EXPECT_NEAR(p.x, 110, 1e-4);
    EXPECT_NEAR(p.y, 200, 1e-4);
    // (11, 0): one pixel right of the pivot, scaled to 2, turned counter-clockwise to (0, -2).
    p = AffineTransformPoint(*t, {11, 0});
    EXPECT_NEAR(p.x, 110, 1e-4);
    EXPECT_NEAR(p.y, 198, 1e-4);
    // (10, 1000): y scaled by 0.001 to 1, turned to (1, 0).
    p = AffineTransformPoint(*t, {10, 1000});
    EXPECT_NEAR(p.x, 111, 1e-3);
    EXPECT_NEAR(p.y, 200, 1e-3);

    // The inverse is read only after PrepareTransform. Points are row vectors, so the offsets
    // stand in row 2, and (110, 198) must lead back to (11, 0).
    t->PrepareTransform();
    const auto& inv = layer->Transformation()->InverseFloat();
    const float x = 110 * inv[0][0] + 198 * inv[1][0] + inv[2][0];
    const float y = 110 * inv[0][1] + 198 * inv[1][1] + inv[2][1];
    EXPECT_NEAR(x, 11, 1e-3);
    // The tolerance is wider here because undoing the 0.001 scale multiplies by 1000: y is the
    // difference of two terms near 110000, where float rounding is coarse.
    EXPECT_NEAR(y, 0, 1e-2);

    // Scaled before skewed: (1, 2) from the pivot scales to (2, 6), then
    // skews to (2 + 0.5 * 6, 0.25 * 2 + 6); the other order gives (4, 6.75).
    layer->SetRotation(0);
    layer->SetScale({2, 3});
    layer->SetSkew({0.5f, 0.25f});
    layer->RebuildMatrix();
    p = AffineTransformPoint(*t, {11, 2});
    // Translation (100, 200) and pivot (10, 0) still apply, so the skewed offset (5, 6.5) is added
    // to (110, 200).
    EXPECT_NEAR(p.x, 110 + 5, 1e-4);
    EXPECT_NEAR(p.y, 200 + 6.5, 1e-4);
}

TEST(PositionedLayer, LocationHitTestAndMapping)
{
    TFGELayerCollection layers;
    auto* layer = layers.Add<TFGEPositionedLayer>();
    EXPECT_EQ(layer->Location(), (TFGEFloatRect{0, 0, 64, 64}));

    layer->SetLocation({20, 30, 10, 5});  // swapped corners are normalised
    EXPECT_EQ(layer->Location(), (TFGEFloatRect{10, 5, 20, 30}));
    // The translation follows the normalised top left corner, not the first corner passed in.
    EXPECT_FLOAT_EQ(layer->Translation().x, 10);
    EXPECT_FLOAT_EQ(layer->Translation().y, 5);

    struct Case { int x, y; bool hit; };
    // Left and top edges belong to the layer, right and bottom do not: x runs from 10 to 19 and y
    // from 5 to 29.
    const Case cases[] = {{10, 5, true}, {19, 29, true}, {20, 5, false}, {10, 30, false}, {9, 10, false}};
    for (const auto& c : cases)
        EXPECT_EQ(layer->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    // Scaled maps through the collection's mapping: half size, offset (100, 50).
    TFGEImageMapping mapping{32768, 32768, 100, 50, 131072, 131072};
    layer->SetScaled(true);
    EXPECT_EQ(layer->GetAdjustedLocation(), layer->Location());  // no mapping yet
    layers.SetMapping(&mapping);
    // Each edge is halved and then offset: left 10 * 0.5 + 100 = 105, top 5 * 0.5 + 50 = 52.5,
    // right 110, bottom 65.
    EXPECT_EQ(layer->GetAdjustedLocation(), (TFGEFloatRect{105, 52.5f, 110, 65}));
    // The top edge is at 52.5, so 53 is the first whole row inside.
    EXPECT_TRUE(layer->HitTest(105, 53));
    EXPECT_FALSE(layer->HitTest(110, 60));
    // This point lies inside the unmapped location, so a hit would mean the test ignored the
    // mapping.
    EXPECT_FALSE(layer->HitTest(15, 10));
}
