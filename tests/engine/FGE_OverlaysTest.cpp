/*
 * Exercises overlay collections: list order, ownership and the two drawing passes. A logging
 * overlay writes each draw call as text through a global pointer, which the fixture aims at its
 * own log for the length of one test. Order of drawing, moving, copying and destruction can then
 * be compared as lists of names.
 */
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Overlays.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call in a log shared by the test.
std::vector<std::string>* gLog = nullptr;

class TLoggingOverlay : public TFGECustomOverlay {
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection)
    {
        return Construct<TLoggingOverlay>(collection);
    }
    // Handlers of OnDestroy still see a whole logging overlay (its name).
    ~TLoggingOverlay() override { BeginDestruction(); }
    // The address of Create stands for the class, so an overlay of the same type can be built from
    // an existing one.
    TFGEOverlayClass OverlayClass() const override { return &TLoggingOverlay::Create; }
    const char* ClassName() const override { return "TLoggingOverlay"; }
    // The cast is unchecked: source must be a non-null TLoggingOverlay.
    void Assign(const TFGECustomOverlay* source) override
    {
        Name = static_cast<const TLoggingOverlay*>(source)->Name;
    }
    // The image is not touched, so tests may pass null. The right edge in the log shows which
    // rectangle arrived.
    void DrawOnBuffer(TFGECustomImage*, const TFGERect& r) override
    {
        gLog->push_back("buffer " + Name + " " + std::to_string(r.Right));
    }
    void DrawOnScreen(TFGECustomImage*, QPainter&, const TFGERect& r) override
    {
        gLog->push_back("screen " + Name + " " + std::to_string(r.Right));
    }
    std::string Name;
};

// The collection owns the overlay; the returned pointer is valid only until it is freed there.
TLoggingOverlay* AddNamed(TFGEOverlayCollection& c, const char* name)
{
    auto* o = c.Add<TLoggingOverlay>();
    o->Name = name;
    return o;
}

// Works only on collections holding nothing but logging overlays, since the cast is unchecked.
std::vector<std::string> Names(const TFGEOverlayCollection& c)
{
    std::vector<std::string> out;
    for (auto* o : c.Items())
        out.push_back(static_cast<TLoggingOverlay*>(o)->Name);
    return out;
}

class OverlayCollection : public ::testing::Test {
protected:
    void SetUp() override { gLog = &log; }
    void TearDown() override { gLog = nullptr; }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(OverlayCollection, BothPassesRunInListOrderSoTheLastDrawsOnTop)
{
    TFGEOverlayCollection c;
    AddNamed(c, "a");
    AddNamed(c, "b");
    EXPECT_EQ(c.GetItem(1)->GetIndex(), 1);
    c.DrawOnBuffer(nullptr, {0, 0, 7, 7});
    QImage img(4, 4, QImage::Format_ARGB32);
    // Declared after the image so that it is destroyed first; a QPainter must not outlive its
    // paint device.
    QPainter p(&img);
    c.DrawOnScreen(nullptr, p, {0, 0, 9, 9});
    EXPECT_EQ(log, (std::vector<std::string>{"buffer a 7", "buffer b 7", "screen a 9", "screen b 9"}));

    TFGEOverlayCollection empty;
    empty.DrawOnBuffer(nullptr, {0, 0, 1, 1});  // nothing to call, nothing happens
}

TEST_F(OverlayCollection, SetIndexClampsToTheList)
{
    TFGEOverlayCollection c;
    auto* a = AddNamed(c, "a");
    AddNamed(c, "b");
    auto* x = AddNamed(c, "c");
    a->SetIndex(99);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"b", "c", "a"}));
    x->SetIndex(-5);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(c.UpdateCount(), 0);

    // Without a collection nobody owns the overlay. SetCollection hands it to c, where it joins
    // behind the three others at index 3.
    TLoggingOverlay* loose = static_cast<TLoggingOverlay*>(TLoggingOverlay::Create(nullptr));
    EXPECT_EQ(loose->GetIndex(), -1);
    loose->SetIndex(0);  // without a collection: nothing
    loose->SetCollection(&c);
    EXPECT_EQ(loose->GetIndex(), 3);
}

TEST_F(OverlayCollection, DestroyingAnOverlayTellsItsHandlerThenLeavesTheList)
{
    TFGEOverlayCollection c;
    AddNamed(c, "a");
    auto* b = AddNamed(c, "b");
    int countSeen = -1, indexSeen = -2;
    // The handler looks at both the collection and the overlay in the middle of the delete, so
    // both must still be intact then.
    b->OnDestroy = [&](TFGECustomOverlay* sender) {
        countSeen = c.GetCount();
        indexSeen = sender->GetIndex();
    };
    delete b;
    EXPECT_EQ(countSeen, 2);  // still listed while the handler runs
    EXPECT_EQ(indexSeen, 1);
    EXPECT_EQ(Names(c), std::vector<std::string>{"a"});
}

TEST_F(OverlayCollection, ClearFreesLastFirstAndAssignCopiesByClass)
{
    std::vector<std::string> order;
    {
        TFGEOverlayCollection source;
        AddNamed(source, "a");
        AddNamed(source, "b");
        TFGEOverlayCollection copy;
        AddNamed(copy, "old");
        copy.Assign(&source);
        EXPECT_EQ(Names(copy), (std::vector<std::string>{"a", "b"}));
        EXPECT_NE(copy.GetItem(0), source.GetItem(0));
        // Set after the copy was made and on the source alone. The copy is destroyed first, being
        // declared later, but adds nothing to order.
        for (auto* o : source.Items())
            o->OnDestroy = [&](TFGECustomOverlay* s) { order.push_back(static_cast<TLoggingOverlay*>(s)->Name); };
    }  // destroying the collection frees its overlays
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));

    TFGEOverlayCollection c;
    TFGEOverlayCollection other;
    other.Add(&TFGECustomOverlay::Create);
    c.Add<TLoggingOverlay>();
    // The target is a plain overlay, so the base class Assign runs and refuses, not the logging
    // one with its cast.
    EXPECT_THROW(other.GetItem(0)->Assign(c.GetItem(0)), EFGEConvertError);
    // Nothing to copy from is an error, not an empty copy.
    EXPECT_THROW(c.Assign(nullptr), EFGEConvertError);
    // The failed Assign must not have cleared the list first.
    EXPECT_EQ(c.GetCount(), 1);
}
