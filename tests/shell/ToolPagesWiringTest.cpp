/*
 * Tests the hooks that connect tools, menus, dialogs and other palettes to the tool properties
 * bar. The hooks are global and look the bar up when they are called, so the same wiring is tried
 * without a bar and with one. Constructing a bar is all it takes for the calls to reach it. The
 * last test opens the brush editor pop-up with real mouse and key events, where closing and
 * deleting are two separate moments.
 */
#include "ShellTestSupport.h"

#include "dialogs/BrushEditorFrameUnit.h"
#include "dialogs/PresetManagerFormUnit.h"
#include "dialogs/TextEditorFormUnit.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "shell/EditorDialogsWiring.h"
#include "shell/ToolPagesWiring.h"
#include "tools/ToolPropertiesLink.h"

#include <QPointer>
#include <QTest>

#include "CVControls/CVPopupBtn.h"
#include "CVControls/CVPopupForm.h"

namespace {

// The shape, text and transform pages and the brush editor pop-up reach the
// bar, and give the neutral answers without it.
class ToolPagesWiring : public ShellFixture
{
protected:
    // The copies are taken before the wiring is installed, as they would otherwise hold the hooks
    // the test has to remove again.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Link = ToolPropertiesLink;
        m_Colors = ColorPaletteHooks;
        m_Layers = LayerPaletteServices;
        m_Presets = PresetManagerServices;
        InstallToolPagesWiring();
        InstallEditorDialogsWiring();
    }
    // Four hook sets return to their saved values and three are emptied, all before the fixture
    // beneath is taken down, so nothing installed here reaches the next test.
    void TearDown() override
    {
        ToolPropertiesLink = m_Link;
        ColorPaletteHooks = m_Colors;
        LayerPaletteServices = m_Layers;
        PresetManagerServices = m_Presets;
        ToolPropertiesHooks = {};
        ShapeTextPageHooks = {};
        TextEditorHooks = {};
        ShellFixture::TearDown();
    }

    TCVToolPropertiesLink m_Link;
    TColorPaletteHooks m_Colors;
    TLayerPaletteServices m_Layers;
    TPresetManagerServices m_Presets;
};

TEST_F(ToolPagesWiring, WithoutTheBarEveryCallIsNeutral)
{
    // The precondition of the whole test: a bar left over from elsewhere would answer the calls.
    // Those without a result are checked only by returning.
    ASSERT_EQ(ToolPropertiesPaletteFrame, nullptr);
    // -1 stands for no bar, which keeps it apart from 0 for a button that is up and 1 for one that
    // is down.
    EXPECT_EQ(ShellSeams.MenuState.ShapeButtonDown(0), -1);
    ToolPropertiesLink.UpdateTransformValues();
    ToolPropertiesLink.ShowTextButtons(true);
    ColorPaletteHooks.TakeTextColorFromForeground();
    LayerPaletteServices.TextLayerActivated(nullptr);
    TTextEditorToolOptions options;
    EXPECT_FALSE(TextEditorHooks.ToolOptions(options));
    EXPECT_FALSE(PresetManagerServices.ToolOptionsPaletteExists());
    PresetManagerServices.Delete(pmkCustomShapes, 0, 0);
    // No document window: no text layer, no editor.
    EXPECT_FALSE(ShapeTextPageHooks.ActiveLayerIsText());
    ShapeTextPageHooks.RunTextEditor(nullptr);
}

TEST_F(ToolPagesWiring, TheCallsReachTheBar)
{
    TToolPropertiesPaletteFrame bar;
    EXPECT_TRUE(PresetManagerServices.ToolOptionsPaletteExists());
    EXPECT_EQ(ShellSeams.MenuState.ShapeButtonDown(0), 1);
    EXPECT_EQ(ShellSeams.MenuState.ShapeButtonDown(3), 0);
    ToolPropertiesLink.ShowTextButtons(true);
    // The bar is never shown here, so isVisible would be false in both cases; isHidden follows the
    // button's own show and hide state.
    EXPECT_FALSE(bar.Control(QStringLiteral("TextApplyBtn"))->isHidden());
    ToolPropertiesLink.ShowTextButtons(false);
    EXPECT_TRUE(bar.Control(QStringLiteral("TextApplyBtn"))->isHidden());
    TTextEditorToolOptions options;
    EXPECT_TRUE(TextEditorHooks.ToolOptions(options));

    // The brush editor lives in the pop-up's panel and goes when it closes.
    QWidget panel;
    QWidget* made = ToolPropertiesHooks.CreateBrushEditorFrame(&panel);
    auto* editor = qobject_cast<TBrushEditorFrame*>(made);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Live());
    EXPECT_EQ(editor->parentWidget(), &panel);
    // No events run between the free and the check, so a null pointer proves that the editor was
    // deleted at once and not left to a deferred delete or to its parent panel.
    QPointer<QWidget> watched(made);
    ToolPropertiesHooks.FreeBrushEditorFrame(made);
    EXPECT_TRUE(watched.isNull());
}

// The bar's brush editor button opens the live editor whole, and Escape
// typed in the editor closes it again.
TEST_F(ToolPagesWiring, TheBrushEditorPopupShowsTheWholeEditorAndEscapeClosesIt)
{
    TToolPropertiesPaletteFrame bar;
    bar.resize(1200, 40);
    bar.show();
    TCVPopupBtn* button = bar.BrushEditorPopupBtn;
    // No tool page is chosen in this test, so the button is shown explicitly to give the click a
    // visible target.
    button->setVisible(true);
    QTest::mouseClick(button, Qt::LeftButton);
    TPopupForm* popup = button->Popup();
    ASSERT_NE(popup, nullptr);
    auto* editor = popup->findChild<TBrushEditorFrame*>();
    ASSERT_NE(editor, nullptr);
    const QSize first = popup->size();
    // The editor must leave a border of one pixel on every side: in a pop-up of 300 x 200 it may
    // cover x 1 to 298 and y 1 to 198.
    EXPECT_TRUE(QRect(QPoint(1, 1), popup->size() - QSize(2, 2)).contains(editor->geometry()))
        << popup->width() << "x" << popup->height();
    // Escape is typed where the user's focus would be, so it has to get from an inner field up to
    // the pop-up. Without a focused child the editor itself takes the key.
    QWidget* inside = editor->focusWidget() != nullptr ? editor->focusWidget() : editor;
    inside->setFocus();
    QTest::keyClick(inside, Qt::Key_Escape);
    EXPECT_EQ(button->Popup(), nullptr);
    // The button has already let go of the pop-up, but deferred deletes wait for the event loop,
    // so they are carried out here. The popup and editor pointers must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next opening is as large at once.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(button->Popup(), nullptr);
    // Compared with the size measured at the first opening, so a pop-up that reaches its full size
    // only later fails.
    EXPECT_EQ(button->Popup()->size(), first);
    button->ClosePopup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
