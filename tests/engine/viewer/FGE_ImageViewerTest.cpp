#include "engine/viewer/FGE_ImageViewer.h"

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Core.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Overlays.h"
#include "engine/FGE_TileWorkers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xFFE01010u;
constexpr uint32_t kHalfBlue = 0x802040F0u;

TFGEBitmapLayer* AddLayer(TFGEDocument& doc, TFGERect r, uint32_t colour)
{
    auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
    layer->Bitmap()->SetSize(r.Right - r.Left, r.Bottom - r.Top, pfRGBA);
    layer->Bitmap()->FillRGBA(colour);
    layer->SetLocation({float(r.Left), float(r.Top), float(r.Right), float(r.Bottom)});
    return layer;
}

// A small document: an opaque rectangle with a half-transparent one over it
// and transparent corners.
std::unique_ptr<TFGEDocument> MakeDocument()
{
    auto doc = std::make_unique<TFGEDocument>(256, 192, 72);
    AddLayer(*doc, {10, 10, 200, 150}, kRed);
    AddLayer(*doc, {100, 50, 256, 192}, kHalfBlue);
    return doc;
}

// The straight composite of the whole document, painted by the layers.
std::vector<uint32_t> Composite(TFGEDocument& doc)
{
    std::vector<uint32_t> px(size_t(doc.Width()) * doc.Height());
    TFGEBuffer b(doc.Width(), doc.Height(), 4, px.data());
    b.Clear();
    for (auto* layer : doc.Layers()->Items())
        layer->Paint(&b, nullptr, {0, 0, doc.Width(), doc.Height()});
    return px;
}

// Level 1 from level 0 as the pyramid should make it (premultiplied).
std::vector<uint32_t> Reduce(const std::vector<uint32_t>& src, int w, int h)
{
    std::vector<uint32_t> out(size_t(w / 2) * (h / 2));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            uint32_t p[4] = {src[size_t(2 * y) * w + 2 * x], src[size_t(2 * y) * w + 2 * x + 1],
                             src[size_t(2 * y + 1) * w + 2 * x], src[size_t(2 * y + 1) * w + 2 * x + 1]};
            uint32_t A = 0;
            for (uint32_t q : p)
                A += q >> 24;
            uint32_t r = 0;
            for (int c = 0; c < 3; ++c) {
                uint32_t v = 0;
                if (A == 1020) {
                    for (uint32_t q : p)
                        v += (q >> (8 * c)) & 0xFF;
                    v = (v + 2) >> 2;
                } else if (A != 0) {
                    for (uint32_t q : p)
                        v += ((q >> 24) + 1) * ((q >> (8 * c)) & 0xFF);
                    v >>= 10;
                }
                r |= v << (8 * c);
            }
            r |= (A == 1020 ? 255u : A == 0 ? 0u : (A + 2) >> 2) << 24;
            out[size_t(y) * (w / 2) + x] = r;
        }
    return out;
}

uint32_t Checker(int dx, int dy)
{
    return (((unsigned(dx) >> 3) & 1) == ((unsigned(dy) >> 3) & 1)) ? 0xFFCCCCCCu : 0xFFFFFFFFu;
}

uint32_t Over(uint32_t under, uint32_t pixel, TFGEBlendMode mode)
{
    PixelBlendTable[pfRGBA][pfRGBA][mode](&pixel, &under, 255);
    return under;
}

struct Viewer {
    // The document outlives the view, as a document window frees its view first.
    std::unique_ptr<TFGEDocument> doc = MakeDocument();
    TFGERotableImageViewer view;
    Viewer(int w = 300, int h = 250)
    {
        view.SetBarSize(-1);
        view.resize(w, h);
        view.show();
        view.SetDocument(doc.get());
    }
    uint32_t Pixel(int x, int y) const { return *view.BackBuffer()->PixelAddress(x, y); }
};

}  // namespace

TEST(ImageViewer, RendersTheCompositeOverTheCheckerboard)
{
    Viewer v;
    const auto comp = Composite(*v.doc);
    v.view.Repaint();
    ASSERT_EQ(v.view.BackBuffer()->Width(), 300);
    // Centred: (300 - 256) / 2 and (250 - 192) / 2.
    EXPECT_FLOAT_EQ(v.view.OffsetX(), 22);
    EXPECT_FLOAT_EQ(v.view.OffsetY(), 29);
    const uint32_t background = v.view.ColorPixel();
    int wrong = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x) {
            const int ix = x - 22, iy = y - 29;
            uint32_t expected = background;
            if (ix >= 0 && iy >= 0 && ix < 256 && iy < 192)
                expected = Over(Checker(ix, iy), comp[size_t(iy) * 256 + ix], bmBlend);
            wrong += v.Pixel(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);

    // 25 %: level 1 (128 x 96), premultiplied, shown on 64 x 48 pixels with
    // the first and last pixels on the first and last source pixels.
    v.view.SetScale(0.25f);
    v.view.Repaint();
    const auto level1 = Reduce(comp, 256, 192);
    const int ox = (300 - 64) / 2, oy = (250 - 48) / 2;
    wrong = 0;
    for (int y = 0; y < 250; ++y)
        for (int x = 0; x < 300; ++x) {
            const int ix = x - ox, iy = y - oy;
            uint32_t expected = background;
            if (ix >= 0 && iy >= 0 && ix < 64 && iy < 48) {
                const int sx = int(std::nearbyint(ix * 127.0 / 63)), sy = int(std::nearbyint(iy * 95.0 / 47));
                expected = Over(Checker(ix, iy), level1[size_t(sy) * 128 + sx], bmBlendPreMult);
            }
            wrong += v.Pixel(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(ImageViewer, ChangedRectangleIsShownAtOnceWhenZoomedOut)
{
    Viewer v;
    v.view.SetScale(0.25f);
    v.view.Repaint();
    auto* top = static_cast<TFGEBitmapLayer*>(v.doc->Layers()->GetItem(1));
    // A black block at the document's bottom-right edge (the last pixels).
    FillMapRect(top->Bitmap(), 148, 134, 156, 142, 0xFF000000u);
    v.view.UpdateImageRect({248, 184, 256, 192});
    const int ox = (300 - 64) / 2, oy = (250 - 48) / 2;
    EXPECT_EQ(v.Pixel(ox + 63, oy + 47), Over(Checker(63, 47), 0xFF000000u, bmBlendPreMult));
    EXPECT_TRUE(v.view.BufferValid());
}

TEST(ImageViewer, PointRoundTrips)
{
    Viewer v(400, 400);
    v.view.SetBarSize(0);
    const QPoint points[] = {{0, 0}, {17, 33}, {128, 96}, {255, 191}, {3, 101}};
    for (float scale : {1.0f, 2.0f, 4.0f, 8.0f}) {
        v.view.SetScale(scale);
        for (QPoint p : points)
            EXPECT_EQ(v.view.ControlToImage(v.view.ImageToControl(p)), p) << scale;
    }
    v.view.SetScale(0.5f);
    EXPECT_EQ(v.view.ControlToImage(v.view.ImageToControl({17, 33})), QPoint(16, 32));
    EXPECT_EQ(v.view.ControlToImage(v.view.ImageToControl({18, 32})), QPoint(18, 32));

    for (int rotation : {45, 90, -90, 450}) {
        v.view.SetRotation(rotation);
        for (float scale : {1.0f, 2.0f}) {
            v.view.SetScale(scale);
            for (QPoint p : points) {
                const QPoint back = v.view.ControlToImage(v.view.ImageToControl(p));
                EXPECT_LE(std::abs(back.x() - p.x()) + std::abs(back.y() - p.y()), rotation % 90 ? 2 : 0)
                    << rotation << " @" << scale << " " << p.x() << "," << p.y();
            }
        }
    }
    v.view.SetRotation(90);
    v.view.SetScale(1.0f);
    // Turned clockwise: the image's top-left corner is shown at the top right.
    const QPoint tl = v.view.ImageToControl({0, 0});
    const QPoint br = v.view.ImageToControl({255, 191});
    EXPECT_GT(tl.x(), br.x());
    EXPECT_LT(tl.y(), br.y());
}

TEST(ImageViewer, ScaleRotationAndBars)
{
    Viewer v(300, 250);
    int changes = 0;
    v.view.OnScaleChange = [&](TFGECustomImage*) { ++changes; };
    v.view.SetScale(0);
    EXPECT_FLOAT_EQ(v.view.Scale(), 0.001f);
    v.view.SetScale(-3);
    EXPECT_EQ(changes, 1);  // the same scale again fires nothing

    v.view.SetScale(1);
    v.view.SetBarSize(16);
    // Fits: no bars, no corner, centred.
    EXPECT_EQ(v.view.GetViewportRect(), (TFGERect{0, 0, 300, 250}));
    EXPECT_FALSE(v.view.CornerVisible());
    // 5 pixels wider than the window: a horizontal bar.
    v.view.resize(251, 250);
    EXPECT_EQ(v.view.GetViewportRect(), (TFGERect{0, 0, 251, 234}));
    EXPECT_FALSE(v.view.CornerVisible());
    EXPECT_EQ(v.view.HorzBar()->Range(), 256);
    EXPECT_EQ(v.view.HorzBar()->geometry(), QRect(0, 234, 251, 16));
    // Wider and nearly as high: the horizontal bar needs the vertical one.
    v.view.resize(251, 200);
    EXPECT_EQ(v.view.GetViewportRect(), (TFGERect{0, 0, 235, 184}));
    EXPECT_TRUE(v.view.CornerVisible());
    EXPECT_EQ(v.view.GetCornerRect(), (TFGERect{235, 184, 251, 200}));
    v.view.SetBarSize(-1);
    EXPECT_EQ(v.view.GetViewportRect(), (TFGERect{0, 0, 251, 200}));
    EXPECT_EQ(v.view.HorzBar()->height(), 0);

    // Scrolling moves the offset with the bar; the mapping follows.
    v.view.ScrollBy(3, 0);
    EXPECT_FLOAT_EQ(v.view.OffsetX(), -(v.view.HorzBar()->Position()));
    EXPECT_EQ(v.view.ImageToControl({10, 0}).x(), 10 + int(v.view.OffsetX()));

    v.view.SetRotation(450);
    EXPECT_EQ(v.view.Rotation(), 90);
    v.view.SetRotation(-90);
    EXPECT_EQ(v.view.Rotation(), -90);
    // Half the difference of the turned bounds (which hold one pixel more
    // than the exact size) and the unturned size.
    EXPECT_NEAR(v.view.RotationMarginX(), (192 - 256) / 2, 1);
    EXPECT_NEAR(v.view.RotationMarginY(), (256 - 192) / 2, 1);
    v.view.SetRotation(180);
    EXPECT_EQ(v.view.RotationMarginX(), 0);
    EXPECT_EQ(v.view.RotationMarginY(), 0);
    v.view.SetRotation(0);

    Viewer big(800, 600);
    big.view.SetBarSize(16);
    big.view.SetScale(4);  // 1024 x 768
    const int h0 = big.view.HorzBar()->Range(), v0 = big.view.VertBar()->Range();
    big.view.SetOversize(true);
    EXPECT_EQ(big.view.HorzBar()->Range() - h0, 2 * 650);
    EXPECT_EQ(big.view.VertBar()->Range() - v0, 2 * 450);

    // A zero-size control maps nothing and divides by nothing.
    big.view.resize(0, 0);
    big.view.UpdateMapping();
    EXPECT_EQ(big.view.ImageMapping().InvScaleX, 65536);
    EXPECT_GE(big.view.OversizeX(), 0);
}

TEST(ImageViewer, ScrollPointUnderCursor)
{
    Viewer v(400, 300);
    v.view.SetBarSize(16);
    v.view.SetScale(4);
    v.view.SetOversize(true);
    v.view.CursorPos = [] { return QPoint(100, 50); };
    v.view.ScrollPointUnderCursor(128, 96);
    EXPECT_EQ(v.view.ImageToControl({128, 96}), QPoint(100, 50));
    v.view.SetOversize(false);
    v.view.ScrollPointUnderCursor(128, 96);
    const TFGERect V = v.view.GetViewportRect();
    EXPECT_EQ(v.view.ImageToControl({128, 96}), QPoint(V.Right / 2, V.Bottom / 2));
}

TEST(ImageViewer, RotatedViewShowsControlColourOutsideTheImage)
{
    Viewer v(400, 400);
    v.view.SetRotation(45);
    v.view.Repaint();
    const uint32_t background = v.view.ColorPixel();
    EXPECT_EQ(v.Pixel(0, 0), background);
    EXPECT_EQ(v.Pixel(399, 399), background);
    // The centre of the image: the half-blue layer over red, over the checker.
    const QPoint c = v.view.ImageToControl({150, 100});
    const uint32_t expected = Over(Over(0, kRed, bmBlend), kHalfBlue, bmBlend);
    const uint32_t shown = v.Pixel(c.x(), c.y());
    EXPECT_TRUE(shown == Over(0xFFCCCCCCu, expected, bmBlend) || shown == Over(0xFFFFFFFFu, expected, bmBlend));
}

TEST(ImageViewer, EmptyDocumentAndCheckerSizes)
{
    TFGEDocument empty(0, 0, 72);
    TFGERotableImageViewer view;
    view.resize(120, 80);
    view.show();
    view.SetDocument(&empty);
    view.Repaint();
    EXPECT_EQ(view.BackBuffer()->Width(), 120);
    for (int i = 0; i < 120 * 80; ++i)
        ASSERT_EQ(view.BackBuffer()->Pixels()[i], view.ColorPixel());

    Viewer v;
    struct {
        int style, shift;
    } sizes[] = {{0, 0}, {1, 2}, {3, 4}, {7, 4}, {2, 3}};
    for (auto s : sizes) {
        v.view.SetTransparencySquareSize(s.style);
        EXPECT_EQ(v.view.CheckerShift(), s.shift) << s.style;
    }
    v.view.SetTransparencySquareSize(0);
    v.view.Repaint();

    // The document's transparent top-left corner alternates every pixel.
    EXPECT_EQ(v.Pixel(22, 29), 0xFFCCCCCCu);
    EXPECT_EQ(v.Pixel(23, 29), 0xFFFFFFFFu);
    EXPECT_EQ(v.Pixel(23, 30), 0xFFCCCCCCu);
}

TEST(ImageViewer, OverlaysDrawInBothPasses)
{
    struct Marker : TFGECustomOverlay {
        static TFGECustomOverlay* Create(TFGEOverlayCollection* c) { return Construct<Marker>(c); }
        void DrawOnBuffer(TFGECustomImage* viewer, const TFGERect& r) override
        {
            ++buffer;
            if (r.Left <= 5 && r.Top <= 5 && r.Right > 5 && r.Bottom > 5)
                viewer->BackBuffer()->SetPixel(5, 5, 0xFF00FF00u);
        }
        void DrawOnScreen(TFGECustomImage*, QPainter& canvas, const TFGERect&) override
        {
            ++screen;
            canvas.fillRect(QRect(7, 7, 1, 1), QColor(0, 0, 255));
        }
        int buffer = 0, screen = 0;
    };
    Viewer v;
    auto* m = v.view.Overlays()->Add<Marker>();
    const QImage shot = v.view.grab().toImage();
    EXPECT_GE(m->buffer, 1);
    EXPECT_GE(m->screen, 1);
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(7, 7), qRgb(0, 0, 255));
    EXPECT_EQ(v.Pixel(7, 7), v.view.ColorPixel());  // the screen pass leaves the buffer alone
}

TEST(ImageViewer, PressFocusesTheViewWhenItIsATabStop)
{
    struct {
        Qt::FocusPolicy policy;
        bool focused;
    } cases[] = {{Qt::NoFocus, false}, {Qt::TabFocus, true}, {Qt::StrongFocus, true}};
    for (auto c : cases) {
        QWidget top;
        QWidget other(&top);
        other.setFocusPolicy(Qt::StrongFocus);
        auto* view = new TFGERotableImageViewer(&top);
        view->setFocusPolicy(c.policy);
        top.show();
        other.setFocus();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(view->mapToGlobal(QPoint(5, 5))),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        EXPECT_EQ(top.focusWidget() == view, c.focused) << int(c.policy);
    }
}

namespace {

// A view on a document of its own, turned and zoomed, with the rotation set
// before or after the document.
struct TurnedView {
    static constexpr int kWidth = 1001, kHeight = 757;
    std::unique_ptr<TFGEDocument> doc;
    TFGEBitmapLayer* paint = nullptr;  // the layer the changes go to
    TFGERotableImageViewer view;
    TurnedView(int w, int h, float scale, int rotation, bool rotationFirst)
    {
        // Odd sizes: the reduced levels drop a last row and column.
        doc = std::make_unique<TFGEDocument>(kWidth, kHeight, 72);
        AddLayer(*doc, {10, 10, 700, 500}, kRed);
        AddLayer(*doc, {300, 200, kWidth, kHeight}, kHalfBlue);
        paint = AddLayer(*doc, {0, 0, kWidth, kHeight}, 0);
        view.SetBarSize(-1);
        view.resize(w, h);
        view.show();
        if (rotationFirst)
            view.SetRotation(rotation);
        view.SetDocument(doc.get());
        view.SetScale(scale);
        view.SetRotation(rotation);
    }
    const uint32_t* Pixels() const { return view.BackBuffer()->Pixels(); }
};

int Mismatches(const TFGERotableImageViewer& a, const TFGERotableImageViewer& b, QPoint& first)
{
    const int w = a.BackBuffer()->Width(), h = a.BackBuffer()->Height();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (*a.BackBuffer()->PixelAddress(x, y) != *b.BackBuffer()->PixelAddress(x, y) && wrong++ == 0)
                first = QPoint(x, y);
    return wrong;
}

}  // namespace

// A document set after the rotation (or replacing another one) turns about
// its own centre: points, pointer positions and changes land where a view
// that got the rotation last puts them.
TEST(ImageViewer, DocumentSetAfterTheRotationTurnsAboutItsCentre)
{
    for (int rotation : {90, -90, 45, 30}) {
        TurnedView ref(400, 350, 0.5f, rotation, false);
        TurnedView first(400, 350, 0.5f, rotation, true);
        // Another document (of another size) replaced while turned.
        TurnedView replaced(400, 350, 0.5f, rotation, true);
        TFGEDocument other(100, 300, 72);
        AddLayer(other, {0, 0, 100, 300}, kRed);
        replaced.view.SetDocument(&other);
        replaced.view.SetDocument(replaced.doc.get());
        for (TurnedView* v : {&ref, &first, &replaced})
            v->view.Repaint();
        for (TurnedView* v : {&first, &replaced}) {
            for (QPoint p : {QPoint(0, 0), QPoint(1000, 756), QPoint(17, 650), QPoint(512, 384)}) {
                const QPoint c = ref.view.ImageToControl(p);
                EXPECT_EQ(v->view.ImageToControl(p), c) << rotation << " " << p.x() << "," << p.y();
                EXPECT_EQ(v->view.ControlToImage(c), ref.view.ControlToImage(c)) << rotation;
                EXPECT_EQ(v->view.RotatePoint(c), ref.view.RotatePoint(c)) << rotation;
            }
            // A change is shown where the reference shows it.
            for (TurnedView* w : {&ref, v}) {
                FillMapRect(w->paint->Bitmap(), 40, 30, 60, 44, 0xFF00A000u);
                w->view.UpdateImageRect({40, 30, 60, 44});
            }
            QPoint at;
            EXPECT_EQ(Mismatches(v->view, ref.view, at), 0) << rotation << " first at " << at.x() << "," << at.y();
            FillMapRect(ref.paint->Bitmap(), 40, 30, 60, 44, 0);
            ref.view.UpdateImageRect({40, 30, 60, 44});
        }
    }
}

// A large view draws its background, checkerboard and image in bands on the
// tile workers: every pixel comes out as when one thread draws it whole,
// zoomed out (reduced levels), at 1:1 and magnified, and after a change.
TEST(ImageViewer, ViewDrawnOnTheWorkersEqualsOneThread)
{
    for (const float scale : {0.3f, 1.0f, 2.5f}) {
        SCOPED_TRACE(scale);
        TurnedView one(700, 520, scale, 0, false), all(700, 520, scale, 0, false);
        SetTileWorkerCount(1);
        one.view.Repaint();
        SetTileWorkerCount(4);
        all.view.Repaint();
        QPoint at;
        EXPECT_EQ(Mismatches(all.view, one.view, at), 0) << "first at " << at.x() << "," << at.y();
        for (TurnedView* v : {&one, &all}) {
            SetTileWorkerCount(v == &one ? 1 : 4);
            FillMapRect(v->paint->Bitmap(), 0, 0, 600, 500, 0xC0008040u);
            v->view.UpdateImageRect({0, 0, 600, 500});
        }
        EXPECT_EQ(Mismatches(all.view, one.view, at), 0) << "first at " << at.x() << "," << at.y();
        SetTileWorkerCount(0);
    }
}

// A painter zooms out and in while painting: after every change the view
// shows what a view opened afresh on the same pixels shows, at full size, at
// the scales of the first and second reduced levels, straight and turned.
TEST(ImageViewer, ChangesShowAsAFreshViewShowsThemAtEveryZoom)
{
    struct Step {
        float scale;
        TFGERect change;
    };
    const Step steps[] = {
        {0.4f, {40, 30, 60, 44}},    {0.4f, {127, 120, 131, 260}}, {0.2f, {500, 300, 501, 301}},
        {1.0f, {600, 400, 700, 480}}, {0.4f, {0, 0, 1001, 757}},   {0.4f, {990, 700, 1001, 757}},
        {0.2f, {256, 0, 384, 128}},  {1.0f, {3, 3, 4, 4}},         {0.4f, {60, 60, 70, 70}},
    };
    for (int rotation : {0, 30}) {
        TurnedView live(400, 350, 1.0f, rotation, false);
        std::vector<std::pair<TFGERect, uint32_t>> painted;
        uint32_t colour = 0x9000A000u;
        for (const Step& step : steps) {
            colour = (colour * 1664525u + 1013904223u) | 0x40000000u;
            painted.push_back({step.change, colour});
            live.view.SetScale(step.scale);
            live.view.Repaint();
            FillMapRect(live.paint->Bitmap(), step.change.Left, step.change.Top, step.change.Right,
                        step.change.Bottom, colour);
            live.view.UpdateImageRect(step.change);
            live.view.Repaint();
            TurnedView fresh(400, 350, step.scale, rotation, false);
            for (const auto& [rect, c] : painted)
                FillMapRect(fresh.paint->Bitmap(), rect.Left, rect.Top, rect.Right, rect.Bottom, c);
            fresh.view.Repaint();
            QPoint at;
            EXPECT_EQ(Mismatches(live.view, fresh.view, at), 0)
                << "rotation " << rotation << ", scale " << step.scale << ", first at " << at.x() << "," << at.y();
        }
    }
}

namespace {

// Opens the turned view's pixel and row routines to the test.
struct OpenRotableViewer : TFGERotableImageViewer {
    using TFGERotableImageViewer::RotatedPixel;
    using TFGERotableImageViewer::RotatedRow;
};

}  // namespace

TEST(ImageViewer, TurnedViewRowsEqualItsPixelRoutine)
{
    // A run of a row through RotatedRow (checkerboard, then the span routine)
    // gives what RotatedPixel gives pixel by pixel: level 0 (blend) and a
    // reduced level (premultiplied blend), every checker size, runs starting
    // left of the checker origin.
    std::unique_ptr<TFGEDocument> doc = MakeDocument();
    OpenRotableViewer view;
    view.SetBarSize(-1);
    view.resize(300, 250);
    view.show();
    view.SetDocument(doc.get());
    view.SetRotation(30);
    std::mt19937 rng(5);
    for (const float scale : {1.0f, 0.5f}) {
        view.SetScale(scale);
        view.Repaint();
        for (int style = 0; style < 4; ++style) {
            view.SetTransparencySquareSize(style);
            for (const int x : {-37, 0, 5, 101}) {
                const int count = 70, y = x / 2 + 3;
                std::vector<uint32_t> source(count), rowDest(count), pixelDest(count);
                for (auto& p : source) {
                    p = rng();
                    if (rng() % 3 == 0)
                        p |= 0xFF000000u;
                }
                for (auto& p : rowDest)
                    p = rng();
                pixelDest = rowDest;
                OpenRotableViewer::RotatedRow(&view, x, y, count, 200, rowDest.data(),
                                              reinterpret_cast<const uint8_t*>(source.data()));
                for (int i = 0; i < count; ++i)
                    OpenRotableViewer::RotatedPixel(&view, x + i, y, 200, &pixelDest[size_t(i)],
                                                    reinterpret_cast<const uint8_t*>(&source[size_t(i)]));
                ASSERT_EQ(rowDest, pixelDest) << "scale " << scale << " style " << style << " x " << x;
            }
        }
    }
}

// Random small changes on turned and zoomed-out views leave nothing stale:
// the view afterwards is the one a fresh render of the changed document gives.
TEST(ImageViewer, SmallChangesMatchAFreshRender)
{
    struct Case {
        int rotation;
        float scale;
    };
    const Case cases[] = {
        {0, 1.0f},    {0, 3.0f},    {0, 0.5f},    {0, 0.45f},  {0, 0.3f},   {0, 0.24f},   {0, 0.2f},
        {0, 0.17f},   {0, 0.13f},   {0, 0.1f},    {0, 0.06f},  {-90, 0.5f}, {90, 0.2f},   {90, 1.0f},
        {180, 0.3f},  {45, 0.5f},   {30, 2.0f},   {-135, 0.13f}, {10, 0.7f},
    };
    std::mt19937 rng(20261217);
    for (const Case& c : cases) {
        TurnedView live(320, 260, c.scale, c.rotation, false);
        TurnedView fresh(320, 260, c.scale, c.rotation, false);
        live.view.Repaint();
        for (int i = 0; i < 60; ++i) {
            const int w = 1 + int(rng() % 5), h = 1 + int(rng() % 5);
            const int x = int(rng() % (TurnedView::kWidth - w + 1)), y = int(rng() % (TurnedView::kHeight - h + 1));
            const uint32_t colour = rng() | (i % 3 ? 0xFF000000u : 0u);
            for (TurnedView* v : {&live, &fresh})
                FillMapRect(v->paint->Bitmap(), x, y, x + w, y + h, colour);
            live.view.UpdateImageRect({x, y, x + w, y + h});
        }
        fresh.view.Repaint();
        QPoint at;
        EXPECT_EQ(Mismatches(live.view, fresh.view, at), 0)
            << c.rotation << " degrees at " << c.scale << ", first at " << at.x() << "," << at.y();
    }
}

TEST(ImageViewer, TurnedViewRepaintsCornersOutsideTheImage)
{
    // A repaint of a rectangle in the corner of the turned image's bounding
    // box, where no pixel shows the image, gives the control's colour.
    Viewer v(400, 400);
    v.view.SetRotation(45);
    v.view.Repaint();
    const QPoint corners[] = {v.view.ImageToControl({0, 0}), v.view.ImageToControl({256, 0}),
                              v.view.ImageToControl({0, 192}), v.view.ImageToControl({256, 192})};
    int minX = 400, minY = 400;
    for (const QPoint& p : corners) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
    }
    ASSERT_GT(minX, 0);
    ASSERT_GT(minY, 0);
    const TFGERect corner{minX + 1, minY + 1, minX + 5, minY + 5};
    for (int y = corner.Top; y < corner.Bottom; ++y)
        for (int x = corner.Left; x < corner.Right; ++x)
            *v.view.BackBuffer()->PixelAddress(x, y) = 0x12345678u;
    v.view.InvalidateView(corner);
    for (int y = corner.Top; y < corner.Bottom; ++y)
        for (int x = corner.Left; x < corner.Right; ++x)
            ASSERT_EQ(v.Pixel(x, y), v.view.ColorPixel()) << x << "," << y;
}
