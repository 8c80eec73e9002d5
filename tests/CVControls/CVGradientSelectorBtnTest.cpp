/*
 * Checks the gradient picker's popup: its layout, the angle and kind it shows, and the events it
 * passes to its owner. Setup writes four gradients with one library, reads them back with another
 * and gives the button their names and preview images. The owner's preview handlers fill the
 * buffers with plain colours and count their calls, so a test can see both that a preview was
 * refreshed and where it was drawn. Each test opens the popup through the arrow button, as a user
 * would, and reaches its parts through the button's accessors.
 */
#include "CVControls/CVGradientSelectorBtn.h"

#include "presets/GradientLib.h"
#include "presets/PresetTestSupport.h"
#include "PickerTestSupport.h"

#include <QCursor>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace {

// A picker filled from a gradient library saved to and read back from a
// temporary folder.
class GradientSelectorBtnTest : public PresetFolders
{
protected:
    void SetUp() override
    {
        // The base goes first, since the libraries below work in the folders it prepares.
        PresetFolders::SetUp();
        {
            TCVGradientLibrary writer;
            writer.Reload();
            for (int i = 0; i < 4; ++i) {
                TCVGradientRecord record;
                TCVGradientLibrary::InitSegments(record, 2);
                // The first colour component is 0, 0.25, 0.5 and 0.75 in turn, so the four
                // gradients differ.
                TCVGradientLibrary::AddSegment(record, {float(i) / 4, 0.0f, 1.0f, 1.0f}, 0.0f, 0.5f, 1.0f,
                                               {1.0f, 1.0f, 0.0f, 1.0f}, 1);
                ASSERT_TRUE(writer.AddItem(TCVGradientLibrary::CreateItem(QStringLiteral("Verlauf %1").arg(i), &record)));
            }
        }
        // The writer is already destroyed here, so the entries shown are those read back and not
        // the writer's own.
        m_Library = std::make_unique<TCVGradientLibrary>();
        m_Library->Reload();
        ASSERT_EQ(m_Library->GetCount(), 4);

        m_Button = new TCVGradientSelectorBtn(m_Window.get());
        m_Button->setGeometry(10, 10, 45, 30);
        QStringList names;
        for (int i = 0; i < m_Library->GetCount(); ++i)
            names << m_Library->GetGradientItem(i)->Name;
        m_Button->SetItems(names);
        m_Button->SetListImageList(&m_Library->PreviewImages());
        m_Button->OnSelectItem = [this](QObject* sender) {
            // Reading ActiveItem inside the handler also checks that the new choice is stored
            // before the event is fired.
            m_Selected.push_back(m_Button->ActiveItem());
            EXPECT_EQ(sender, m_Button->PopupList());
        };
        m_Button->OnWorkingBigPreviewUpdate = [this](QObject*, QImage& buffer) {
            ++m_BigUpdates;
            EXPECT_EQ(buffer.size(), QSize(94, 94));
            buffer.fill(QColor(0, 128, 0));
        };
        m_Button->OnWorkingSmallPreviewUpdate = [this](QObject*, QImage& buffer) {
            ++m_SmallUpdates;
            EXPECT_EQ(buffer.size(), QSize(204, 18));
            buffer.fill(QColor(200, 100, 0));
        };
        m_Window.Show();
    }

    void Click(QWidget* widget, const QPoint& local) { ClickWidget(widget, local); }

    void Open()
    {
        Click(m_Button->ArrowButton(), QPoint(7, 14));
        ASSERT_NE(m_Button->Popup(), nullptr);
    }

    // The button is given a pointer to this library's preview images. Members are destroyed in
    // reverse order, so the library must stay declared before the window that holds the button.
    std::unique_ptr<TCVGradientLibrary> m_Library;
    TPickerWindow m_Window;
    TCVGradientSelectorBtn* m_Button = nullptr;
    std::vector<int> m_Selected;
    int m_BigUpdates = 0;
    int m_SmallUpdates = 0;
};

TEST_F(GradientSelectorBtnTest, FirstOpeningIsAtTheMinimumHeightWithItsLayout)
{
    // The remembered height starts at 222, less than the 248 the popup really opens with; closing
    // it stores the actual height.
    EXPECT_EQ(m_Button->PopupHeight(), 222);
    Open();
    TPopupForm* popup = m_Button->Popup();
    EXPECT_EQ(popup->size(), QSize(250, 248));
    EXPECT_EQ(m_Button->PopupList()->parentWidget()->geometry(), QRect(8, 140, 220, 248 - 149));
    EXPECT_EQ(m_Button->PopupBigPreview()->geometry(), QRect(16, 8, 94, 94));
    EXPECT_EQ(m_Button->PopupStripPreview()->geometry(), QRect(16, 108, 204, 18));
    // The kinds stand in rows of three, 28 pixels apart: kind 5 is in the third column and second
    // row, at 127 + 2 * 28 = 183 and 28 + 28 = 56.
    EXPECT_EQ(m_Button->PopupKindGlyph(0)->geometry(), QRect(127, 28, 24, 24));
    EXPECT_EQ(m_Button->PopupKindGlyph(5)->geometry(), QRect(183, 56, 24, 24));
    EXPECT_EQ(m_Button->PopupList()->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(m_BigUpdates, 1);
    EXPECT_EQ(m_SmallUpdates, 1);

    QImage image(popup->size(), QImage::Format_RGB32);
    popup->render(&image);
    // The point lies well inside the big preview and the next one inside the strip, so each must
    // show the colour its handler filled in.
    EXPECT_EQ(QColor(image.pixel(60, 50)), QColor(0, 128, 0));
    EXPECT_EQ(QColor(image.pixel(100, 115)), QColor(200, 100, 0));
    // Kind 0 framed in red, the others in grey.
    EXPECT_EQ(QColor(image.pixel(127, 40)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(155, 40)), QColor(0x80, 0x80, 0x80));

    m_Button->ClosePopup(m_Button);
    EXPECT_EQ(m_Button->PopupHeight(), 248);
}

TEST_F(GradientSelectorBtnTest, WorkingAngleAndKind)
{
    // Both values are set while no popup exists; opening has to pick them up, and the later call
    // with 45 has to reach the open label.
    m_Button->SetWorkingAngle(30);
    m_Button->SetWorkingKind(3);
    Open();
    EXPECT_EQ(m_Button->PopupAngleLabel()->text(), QStringLiteral("30\u00B0"));
    m_Button->SetWorkingAngle(45);
    EXPECT_EQ(m_Button->PopupAngleLabel()->text(), QStringLiteral("45\u00B0"));

    const auto frames = [this] {
        std::vector<bool> red;
        for (int k = 0; k < TCVGradientSelectorBtn::KindCount; ++k)
            red.push_back(m_Button->PopupKindGlyph(k)->FrameColor() == QColor(255, 0, 0));
        return red;
    };
    EXPECT_EQ(frames(), std::vector<bool>({false, false, false, true, false, false}));
    m_Button->SetWorkingKind(7);
    // A kind outside 0 to 5 is accepted and simply leaves no glyph framed in red.
    EXPECT_EQ(frames(), std::vector<bool>(6, false));

    // A click on a glyph, also on the chosen one, tells the owner.
    std::vector<int> clicked;
    m_Button->OnWorkingBtnChange = [&](QObject*, int32_t kind) { clicked.push_back(kind); };
    // Opening has already refreshed the previews, so only the difference from here on is compared.
    const int updates = m_BigUpdates;
    Click(m_Button->PopupKindGlyph(4), QPoint(12, 12));
    Click(m_Button->PopupKindGlyph(4), QPoint(12, 12));
    EXPECT_EQ(clicked, std::vector<int>({4, 4}));
    EXPECT_EQ(m_Button->WorkingKind(), 4);
    EXPECT_EQ(m_BigUpdates, updates + 2);
    EXPECT_EQ(frames(), std::vector<bool>({false, false, false, false, true, false}));
    ASSERT_NE(m_Button->Popup(), nullptr);

    m_Button->ClosePopup(m_Button);
    // Set while the popup is closed, the angle is kept and appears at the next opening, together
    // with kind 4 from the clicks.
    m_Button->SetWorkingAngle(90);
    EXPECT_EQ(m_Button->WorkingAngle(), 90);
    Open();
    EXPECT_EQ(m_Button->PopupAngleLabel()->text(), QStringLiteral("90\u00B0"));
    EXPECT_EQ(frames(), std::vector<bool>({false, false, false, false, true, false}));
}

TEST_F(GradientSelectorBtnTest, ListChoosesAndBigPreviewPassesItsMouseOn)
{
    std::vector<QPoint> presses;
    m_Button->OnWorkingBigPreviewMouseDown = [&](QObject*, QMouseEvent* event) {
        presses.push_back(event->position().toPoint());
    };
    Open();
    // Handlers are those at opening.
    m_Button->OnWorkingBigPreviewMouseDown = nullptr;
    Click(m_Button->PopupBigPreview(), QPoint(30, 40));
    EXPECT_EQ(presses, std::vector<QPoint>({QPoint(30, 40)}));
    ASSERT_NE(m_Button->Popup(), nullptr);

    QListWidget* list = m_Button->PopupList();
    const int big = m_BigUpdates;
    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
    Click(list->viewport(), list->visualItemRect(list->item(1)).center());
    // The second click hits the item already chosen and gives neither another selection nor
    // another refresh.
    EXPECT_EQ(m_Selected, std::vector<int>({1}));
    EXPECT_EQ(m_BigUpdates, big + 1);
    ASSERT_NE(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_Button->ActiveItem(), 1);

    // Previews are not refreshed while the switch is off.
    m_Button->SetWorkingPreviewsEnabled(false);
    // All three previews are requested, yet the counter must stay where the list click left it.
    m_Button->UpdateWorkingPreviews(true, true, true);
    EXPECT_EQ(m_BigUpdates, big + 1);
}

} // namespace
