// The brushes palette as the program's start-up builds it, over the factory
// brushes and the real paint core.

#include "FactoryProgram.h"

#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVTabSet2.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/ColorManager.h"



#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

// The width a combo box gives its shown text: the style's edit field less
// the pixel the label keeps clear at each side.
int TextRoom(const QComboBox& box)
{
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = box.isEditable();
    option.frame = box.hasFrame();
    option.currentText = box.currentText();
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
    return field.width() - 2;
}

// Whether the combo box shows its current text whole, and on screen: the
// whole box is visible in the palette's window.
::testing::AssertionResult ShowsWhole(const QComboBox& box)
{
    const int need = box.fontMetrics().horizontalAdvance(box.currentText());
    if (need > TextRoom(box))
        return ::testing::AssertionFailure() << box.objectName().toStdString() << " \""
                                             << box.currentText().toStdString() << "\" needs " << need << " px, has "
                                             << TextRoom(box);
    if (box.visibleRegion() != QRegion(box.rect()))
        return ::testing::AssertionFailure() << box.objectName().toStdString() << " is partly hidden";
    return ::testing::AssertionSuccess();
}

// Every category, method and submethod name the paint core offers shows
// whole in its box, each chosen as the painter chooses it (the method box
// refills the submethod box), and the two settings buttons sit clear of the
// boxes, inside the palette, where a click reaches them.
TEST(BrushPaletteLayout, EveryCategoryMethodAndSubmethodNameShowsWholeAndTheButtonsStayReachable)
{
    QTemporaryDir home;
    FactoryProgram program(home.filePath(QStringLiteral("profile")));
    program.Start();
    ASSERT_NE(BrushPaletteFrame, nullptr);
    TBrushPaletteFrame& frame = *BrushPaletteFrame;
    ASSERT_TRUE(frame.isVisible());
    QComboBox* categories = frame.BrushCategoryBox;
    QComboBox* methods = frame.BrshMethodBox;
    QComboBox* submethods = frame.BrshSubmethodBox;
    ASSERT_GE(categories->count(), 2);
    ASSERT_GE(methods->count(), 2);

    const int category = categories->currentIndex(), method = methods->currentIndex();
    for (int c = 0; c < categories->count(); ++c) {
        categories->setCurrentIndex(c);
        EXPECT_TRUE(ShowsWhole(*categories));
    }
    categories->setCurrentIndex(category);
    int checked = 0;
    for (int m = 0; m < methods->count(); ++m) {
        methods->setCurrentIndex(m);
        EXPECT_TRUE(ShowsWhole(*methods));
        ASSERT_GE(submethods->count(), 1) << methods->currentText().toStdString();
        for (int s = 0; s < submethods->count(); ++s) {
            submethods->setCurrentIndex(s);
            EXPECT_TRUE(ShowsWhole(*submethods)) << methods->currentText().toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 20);
    methods->setCurrentIndex(method);

    // The buttons: shown (the clone-colour mode shows the clone button; the
    // plug-in button is shown by its setting group), inside the palette, and
    // the widget under their middle is the button itself.
    ASSERT_NE(ColorManager, nullptr);
    ColorManager->SetCloneColorMode(true);
    frame.BrshPluginSettingsBtn->show();
    const QRect inside = frame.rect().adjusted(2, 0, -2, 0);
    const QWidget* neighbours[] = {frame.BrushPreviewImage, categories, methods, submethods, frame.SettingsTabSet};
    for (TCVSpeedButton* button : {frame.BrshCloneSettingsBtn, frame.BrshPluginSettingsBtn}) {
        SCOPED_TRACE(button->objectName().toStdString());
        ASSERT_TRUE(button->isVisible());
        EXPECT_TRUE(inside.contains(button->geometry()));
        EXPECT_EQ(frame.childAt(button->geometry().center()), button);
        EXPECT_EQ(button->visibleRegion(), QRegion(button->rect()));
        for (const QWidget* other : neighbours)
            EXPECT_FALSE(button->geometry().intersects(other->geometry())) << other->objectName().toStdString();
    }
    // Every settings page is reachable: each tab lies whole inside the width
    // of its strip, which has no scroll buttons ("Relief" lay beyond it).
    const TCVTab2List& tabs = frame.SettingsTabSet->Tabs();
    ASSERT_EQ(tabs.Count(), 4);
    for (int32_t t = 0; t < tabs.Count(); ++t) {
        const QRect tab = frame.SettingsTabSet->GetTabRect(tabs.GetItem(t));
        EXPECT_TRUE(tab.left() >= 0 && tab.right() < frame.SettingsTabSet->width())
            << tabs.GetItem(t)->Caption().toStdString() << " ends at " << tab.right();
    }
    // Each button on its box's row.
    EXPECT_EQ(frame.BrshCloneSettingsBtn->y(), methods->y());
    EXPECT_EQ(frame.BrshPluginSettingsBtn->y(), submethods->y());
    ColorManager->SetCloneColorMode(false);
}

// Every palette as the start-up builds it, each page of the tool options bar
// and of the brushes palette included: captions show their whole text, and
// each item of a combo box fits the box (the font box's list of installed
// fonts aside).
TEST(PaletteTexts, CaptionsAndComboItemsShowWholeInEveryPalette)
{
    QTemporaryDir home;
    FactoryProgram program(home.filePath(QStringLiteral("profile")));
    program.Start();
    ASSERT_NE(PaletteManager, nullptr);
    ASSERT_GE(PaletteManager->FrameCount(), 10);
    QStringList cut;
    int captions = 0, boxes = 0;
    for (int32_t i = 0; i < PaletteManager->FrameCount(); ++i) {
        TCVCustomPaletteFrame* frame = PaletteManager->GetFrame(i);
        for (QWidget* w : frame->findChildren<QWidget*>()) {
            // Pages not shown are hidden as a whole; their controls count.
            if (w->isHidden() || w->width() <= 0)
                continue;
            const QString where = frame->objectName() + QLatin1Char('.') + w->objectName();
            if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->wordWrap() || label->text().isEmpty())
                    continue;
                ++captions;
                if (label->sizeHint().width() > label->width())
                    cut.append(QStringLiteral("%1 \"%2\"").arg(where, label->text()));
            } else if (auto* box = qobject_cast<QComboBox*>(w)) {
                if (box->objectName() == QLatin1String("TextFontBox"))
                    continue;
                ++boxes;
                for (int k = 0; k < box->count(); ++k)
                    if (box->fontMetrics().horizontalAdvance(box->itemText(k)) > TextRoom(*box))
                        cut.append(QStringLiteral("%1 \"%2\"").arg(where, box->itemText(k)));
            }
        }
    }
    EXPECT_GE(captions, 50);
    EXPECT_GE(boxes, 10);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

} // namespace
