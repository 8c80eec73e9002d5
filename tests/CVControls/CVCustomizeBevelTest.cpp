/*
 * Checks the custom drawing switch that a bevel and a panel share, then the bevel's own shapes,
 * styles and clicks. Controls are rendered onto a magenta image, so a pixel that is still magenta
 * was not painted. The first test runs the same steps on both controls through a small table of
 * factories, which hide the two types behind a plain widget, a replaceable hook and a function
 * that sets the switch.
 */
#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVCustomizePanel.h"

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QImage Render(QWidget& widget)
{
    // The render flags leave out the window background. With it Qt would fill the image before the
    // control paints, and untouched pixels could no longer be told apart.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The bevel and the panel side by side: the same switch, the same hook.
struct Host
{
    const char* name;
    // The factory fills setCustom and keeps the hook pointer, which is read anew at each paint.
    // That lets a test swap the hook later, but the hook must outlive the control.
    std::function<std::unique_ptr<QWidget>(std::function<void(QPainter&)>* hook, std::function<void(bool)>* setCustom)>
        make;
};

TEST(CustomizeHooks, CustomDrawCallsOnlyTheHookAndLeavesTheControlUnpaintedWithoutOne)
{
    const Host hosts[] = {
        {"bevel",
         [](std::function<void(QPainter&)>* hook, std::function<void(bool)>* setCustom) {
             auto bevel = std::make_unique<TCVCustomizeBevel>();
             // Taken before the unique_ptr is moved into the return value. The move hands over
             // ownership and leaves the object where it is, so the pointer holds as long as the
             // control lives.
             auto* raw = bevel.get();
             *setCustom = [raw](bool on) { raw->SetCustomDraw(on); };
             raw->OnCustomDraw = [hook](QPainter& canvas) {
                 if (*hook)
                     (*hook)(canvas);
             };
             return std::unique_ptr<QWidget>(std::move(bevel));
         }},
        {"panel",
         [](std::function<void(QPainter&)>* hook, std::function<void(bool)>* setCustom) {
             auto panel = std::make_unique<TCVCustomizePanel>();
             auto* raw = panel.get();
             *setCustom = [raw](bool on) { raw->SetCustomDraw(on); };
             raw->OnCustomDraw = [hook](QPainter& canvas) {
                 if (*hook)
                     (*hook)(canvas);
             };
             return std::unique_ptr<QWidget>(std::move(panel));
         }},
    };
    for (const Host& host : hosts) {
        SCOPED_TRACE(host.name);
        std::function<void(QPainter&)> hook;
        std::function<void(bool)> setCustom;
        // Declared after hook and setCustom, so the control is destroyed first and its callback
        // never sees a dead hook.
        std::unique_ptr<QWidget> control = host.make(&hook, &setCustom);
        control->resize(40, 30);
        int calls = 0;
        hook = [&](QPainter& canvas) {
            ++calls;
            canvas.fillRect(QRect(0, 0, 10, 10), Qt::green);
        };

        const QImage inherited = Render(*control);
        EXPECT_EQ(calls, 0);
        // With the switch off the control paints itself, so its corner must differ from the
        // magenta ground.
        EXPECT_NE(inherited.pixel(0, 0), qRgb(255, 0, 255));

        setCustom(true);
        // The hook fills only the 10 x 10 corner. The opposite corner of the 40 x 30 control then
        // shows whether anything else was painted.
        const QImage custom = Render(*control);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(custom.pixel(0, 0), qRgb(0, 255, 0));
        // Nothing of the inherited painting.
        EXPECT_EQ(custom.pixel(39, 29), qRgb(255, 0, 255));

        // The switch stays on while the hook is emptied, so the inherited painting must not come
        // back in its place.
        hook = nullptr;
        const QImage none = Render(*control);
        EXPECT_EQ(none.pixel(0, 0), qRgb(255, 0, 255));
        EXPECT_EQ(none.pixel(39, 29), qRgb(255, 0, 255));
    }
}

TEST(CustomizeBevel, ShapesAndStylesAndClick)
{
    const QRgb shadow = ClassColorToQColor(clBtnShadow).rgb();
    const QRgb light = ClassColorToQColor(clBtnHighlight).rgb();
    const QRgb none = qRgb(255, 0, 255);
    struct Case
    {
        TBevelShape shape;
        TBevelStyle style;
        // Expected colours at the first pixel, the last pixel and the centre. Lowered and raised
        // boxes swap shadow and highlight, and a single line leaves the opposite corner bare.
        QRgb topLeft, bottomRight, middle;
    } cases[] = {
        {bsBox, bsLowered, shadow, light, none},
        {bsBox, bsRaised, light, shadow, none},
        {bsTopLine, bsLowered, shadow, none, none},
        {bsBottomLine, bsRaised, none, shadow, none},
        {bsSpacer, bsLowered, none, none, none},
    };
    // One bevel serves all cases, so each also checks that a new shape and style leave no trace of
    // the previous ones.
    TCVCustomizeBevel bevel;
    bevel.resize(20, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.shape) << " " << int(c.style));
        bevel.SetShape(c.shape);
        bevel.SetStyle(c.style);
        const QImage image = Render(bevel);
        EXPECT_EQ(image.pixel(0, 0), c.topLeft);
        EXPECT_EQ(image.pixel(19, 9), c.bottomRight);
        EXPECT_EQ(image.pixel(10, 5), c.middle);
    }
    int clicks = 0;
    bevel.OnClick = [&](QObject*) { ++clicks; };
    QTest::mouseClick(&bevel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(&bevel, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // Only the left click counts, the right one is ignored.
    EXPECT_EQ(clicks, 1);
}

} // namespace
