/*
 * Tests a picker button that opens a pop-up with a list of papers, three spin edits, an invert box
 * and a working preview. The fixture writes paper files, loads a library from them, fills the
 * button and records what its handlers report. The tests then click and type as a user would and
 * compare the button's getters, the pop-up's controls and the recorded events. The working values
 * belong to the button, so they are checked before opening, while open and after closing. Painting
 * is checked by rendering widgets into images and reading single pixels.
 */
#include "CVControls/CVPaperSelectorBtn.h"
#include "CVControls/CVSpinEditEx.h"

#include "presets/PaperLib.h"
#include "presets/PresetTestSupport.h"
#include "PickerTestSupport.h"

#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <memory>

namespace {

// A picker filled from a paper library read from a temporary folder.
class PaperSelectorBtnTest : public PresetFolders
{
protected:
    // The files have to exist before Reload, and the library has to be filled before its names and
    // images are handed to the button. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        PresetFolders::SetUp();
        std::vector<TTestPaper> papers;
        for (int i = 0; i < 5; ++i)
            papers.push_back({QStringLiteral("Paper %1").arg(i), 16 + i, 16, {}});
        WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes(papers));
        m_Library = std::make_unique<TCVPaperLibrary>();
        m_Library->Reload();
        ASSERT_EQ(m_Library->GetCount(), 5);

        m_Button = new TCVPaperSelectorBtn(m_Window.get());
        m_Button->setGeometry(10, 10, 45, 30);
        QStringList names;
        for (int i = 0; i < m_Library->GetCount(); ++i)
            names << m_Library->GetPaperItem(i)->Name;
        m_Button->SetItems(names);
        m_Button->SetListImageList(&m_Library->PreviewImages());
        m_Button->OnSelectItem = [this](QObject* sender) {
            m_Selected.push_back(m_Button->ActiveItem());
            m_SelectSender = sender;
        };
        // Painting the bitmap solid blue gives the layout test a colour to look for in the
        // rendered pop-up. The bitmap must exist whenever this handler runs.
        m_Button->OnWorkingPreviewUpdate = [this](QObject*) {
            ++m_PreviewUpdates;
            QImage* bitmap = m_Button->GetWorkingPreviewBitmap();
            ASSERT_NE(bitmap, nullptr);
            bitmap->fill(QColor(0, 0, 255));
        };
        m_Window.Show();
    }

    void Click(QWidget* widget, const QPoint& local) { ClickWidget(widget, local); }

    // Clicks the arrow, which toggles: the same click on an open pop-up closes it, so call this
    // only while it is closed.
    void Open()
    {
        Click(m_Button->ArrowButton(), QPoint(7, 14));
        ASSERT_NE(m_Button->Popup(), nullptr);
    }

    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the list itself.
    void ClickRow(int row)
    {
        QListWidget* list = m_Button->PopupList();
        Click(list->viewport(), list->visualItemRect(list->item(row)).center());
    }

    // Declared before the window and so destroyed after it, because the button is given the
    // address of this library's preview images.
    std::unique_ptr<TCVPaperLibrary> m_Library;
    TPickerWindow m_Window;
    TCVPaperSelectorBtn* m_Button = nullptr;
    std::vector<int> m_Selected;
    QObject* m_SelectSender = nullptr;
    int m_PreviewUpdates = 0;
};

TEST_F(PaperSelectorBtnTest, ListChoosesPapersAndStaysOpen)
{
    Open();
    // Opening asks the owner for the working preview once; choosing another paper below asks once
    // more.
    EXPECT_EQ(m_PreviewUpdates, 1);
    ClickRow(2);
    EXPECT_EQ(m_Button->ActiveItem(), 2);
    EXPECT_EQ(m_Selected, std::vector<int>({2}));
    EXPECT_EQ(m_SelectSender, m_Button->PopupList());
    EXPECT_EQ(m_PreviewUpdates, 2);
    ASSERT_NE(m_Button->Popup(), nullptr);

    // The active paper again: no event, whether the list's row moves or not.
    ClickRow(2);
    // The recorded list still holds only the 2 afterwards, so neither this setter nor the click on
    // the paper it made active fires OnSelectItem.
    m_Button->SetActiveItem(1);
    ClickRow(1);
    EXPECT_EQ(m_Selected, std::vector<int>({2}));
    ASSERT_NE(m_Button->Popup(), nullptr);

    // Closing fires no event and leaves the choice.
    Click(m_Button->ArrowButton(), QPoint(7, 14));
    EXPECT_EQ(m_Button->Popup(), nullptr);
    EXPECT_EQ(m_Button->ActiveItem(), 1);
}

TEST_F(PaperSelectorBtnTest, WorkingValuesLiveInTheButton)
{
    int scaleChanges = 0;
    int invertChanges = 0;
    m_Button->OnWorkingScaleChange = [&](QObject*) { ++scaleChanges; };
    m_Button->OnWorkingInvertChange = [&](QObject*) { ++invertChanges; };
    // Closed: only stored.
    m_Button->SetScaleValue(150);
    m_Button->SetContrastValue(-20);
    m_Button->SetInvertValue(true);
    // The working bitmap exists only while the pop-up is open.
    EXPECT_EQ(m_Button->GetWorkingPreviewBitmap(), nullptr);
    EXPECT_EQ(scaleChanges, 0);

    Open();
    // The edits are indexed 0 for scale, 1 for contrast and 2 for brightness; the typing table
    // below relies on the same order.
    EXPECT_EQ(m_Button->PopupSpinEdit(0)->text(), QStringLiteral("150"));
    EXPECT_EQ(m_Button->PopupSpinEdit(1)->text(), QStringLiteral("-20"));
    EXPECT_EQ(m_Button->PopupSpinEdit(2)->text(), QStringLiteral("0"));
    EXPECT_TRUE(m_Button->PopupInvertBox()->isChecked());
    ASSERT_NE(m_Button->GetWorkingPreviewBitmap(), nullptr);
    EXPECT_EQ(m_Button->GetWorkingPreviewBitmap()->size(), QSize(74, 74));

    // Typed values are limited by the spin edits' ranges.
    const struct
    {
        int index;
        const char* typed;
        int expected;
    } typing[] = {{0, "500", 400}, {0, "10", 25}, {2, "120", 100}};
    // The values are read from the button, not from the edit's text. Typing 500 as scale stores
    // 400, typing 10 stores 25, and 120 as brightness stores 100.
    for (const auto& t : typing) {
        TCVSpinEditEx* edit = m_Button->PopupSpinEdit(t.index);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(t.typed));
        const int values[] = {m_Button->ScaleValue(), m_Button->ContrastValue(), m_Button->BrightnessValue()};
        EXPECT_EQ(values[t.index], t.expected) << t.typed;
    }
    EXPECT_GT(scaleChanges, 0);

    // The typing above may have raised the counter by a number the test does not fix, so the click
    // is measured from here.
    const int updates = m_PreviewUpdates;
    m_Button->PopupInvertBox()->click();
    EXPECT_FALSE(m_Button->InvertValue());
    EXPECT_EQ(invertChanges, 1);
    EXPECT_EQ(m_PreviewUpdates, updates + 1);

    // Open: the setter shows the value.
    m_Button->SetBrightnessValue(42);
    EXPECT_EQ(m_Button->PopupSpinEdit(2)->text(), QStringLiteral("42"));
    m_Button->ClosePopup(m_Button);
    // Closing drops the bitmap while the values set through the pop-up stay with the button.
    EXPECT_EQ(m_Button->GetWorkingPreviewBitmap(), nullptr);
    EXPECT_EQ(m_Button->BrightnessValue(), 42);
    EXPECT_FALSE(m_Button->InvertValue());
}

// The edits take three typed characters, but what the picker stores and
// shows is never cut: Page Down and the pop-up bar reach -100 and -200.
TEST_F(PaperSelectorBtnTest, ValuesBeyondTheTypingLimitAreShownAndStoredWhole)
{
    m_Button->SetContrastValue(-90);
    m_Button->SetBrightnessValue(-90);
    Open();
    TCVSpinEditEx* contrast = m_Button->PopupSpinEdit(1);
    TCVSpinEditEx* brightness = m_Button->PopupSpinEdit(2);
    contrast->setFocus();
    // Page Down steps by 10: contrast goes from -90 to -100 and then to -110, each four characters
    // long.
    QTest::keyClick(contrast, Qt::Key_PageDown);
    EXPECT_EQ(contrast->text(), QStringLiteral("-100"));
    EXPECT_EQ(m_Button->ContrastValue(), -100);
    QTest::keyClick(contrast, Qt::Key_PageDown);
    EXPECT_EQ(contrast->text(), QStringLiteral("-110"));
    EXPECT_EQ(m_Button->ContrastValue(), -110);
    contrast->SetValue(-200);
    EXPECT_EQ(contrast->text(), QStringLiteral("-200"));
    EXPECT_EQ(m_Button->ContrastValue(), -200);
    brightness->setFocus();
    QTest::keyClick(brightness, Qt::Key_PageDown);
    EXPECT_EQ(brightness->text(), QStringLiteral("-100"));
    EXPECT_EQ(m_Button->BrightnessValue(), -100);
    // Typing stays within three characters.
    brightness->selectAll();
    // The fourth digit is refused, so the text reads 567. The stored brightness is limited
    // separately and ends at 100, as the last check shows.
    QTest::keyClicks(brightness, QStringLiteral("5678"));
    EXPECT_EQ(brightness->text(), QStringLiteral("567"));
    m_Button->ClosePopup(m_Button);
    EXPECT_EQ(m_Button->ContrastValue(), -200);
    EXPECT_EQ(m_Button->BrightnessValue(), 100);
}

TEST_F(PaperSelectorBtnTest, PopUpLayoutAndItsMinimumHeight)
{
    EXPECT_EQ(m_Button->PopupHeight(), 222);
    Open();
    TPopupForm* popup = m_Button->Popup();
    EXPECT_EQ(popup->size(), QSize(250, 222));
    EXPECT_EQ(m_Button->PopupSpinEdit(0)->geometry(), QRect(168, 8, 45, 20));
    EXPECT_EQ(m_Button->PopupSpinEdit(2)->geometry(), QRect(168, 60, 45, 20));
    EXPECT_EQ(m_Button->PopupWorkingPreview()->geometry(), QRect(16, 8, 74, 74));
    // The list sits in a panel 222 - 123 = 99 high. Starting at 114, it ends at 213 and leaves 9
    // pixels below it.
    EXPECT_EQ(m_Button->PopupList()->parentWidget()->geometry(), QRect(8, 114, 220, 222 - 123));
    // QRect::right() is the last pixel inside, hence the + 1. Every caption ends at 164, four
    // pixels left of the spin edits at 168. The preview is skipped because it is placed by its own
    // rule.
    for (QLabel* label : popup->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label != m_Button->PopupWorkingPreview())
            EXPECT_EQ(label->geometry().right() + 1, 164) << label->text().toStdString();
    }
    // The request for 150 is raised to the least height, 222.
    popup->resize(250, 150);
    EXPECT_EQ(popup->height(), 222);

    QImage image(popup->size(), QImage::Format_RGB32);
    popup->render(&image);
    // The owner's working preview shows at (16, 8).
    EXPECT_EQ(QColor(image.pixel(50, 40)), QColor(0, 0, 255));
}

TEST_F(PaperSelectorBtnTest, ButtonPreviewIsTheOwners)
{
    QImage plain(m_Button->size(), QImage::Format_RGB32);
    m_Button->render(&plain);
    // Without an OnDrawPreview handler the preview area keeps the palette's window colour.
    const QColor panel(plain.pixel(12, 15));
    EXPECT_EQ(panel, m_Button->palette().color(QPalette::Window));

    m_Button->OnDrawPreview = [](QObject*, QImage& buffer) {
        // The buffer is the button without the 15-pixel arrow and a one-pixel edge on each side:
        // 45 - 15 - 2 = 28 wide and 30 - 2 = 28 high.
        EXPECT_EQ(buffer.size(), QSize(45 - 15 - 2, 28));
        buffer.fill(QColor(255, 0, 0));
    };
    QImage drawn(m_Button->size(), QImage::Format_RGB32);
    m_Button->render(&drawn);
    // Drawn at (1, 1), the 28 x 28 buffer reaches to (28, 28), so these two pixels are its
    // opposite corners.
    EXPECT_EQ(QColor(drawn.pixel(1, 1)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(drawn.pixel(28, 28)), QColor(255, 0, 0));
}

} // namespace
