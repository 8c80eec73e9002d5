/*
 * Tests a list control whose owner supplies the rows, draws them and hears about selections and
 * context clicks through handlers. Rebuild drives it: it clears the list and calls the owner's
 * handler, which adds the rows again. The fixture plays the owner, taking names and pictures from
 * a paper library and recording each selection call. The tests check geometry, painted pixels,
 * reported rows, scrolling and the cursor. Several of them raise the update counter with
 * BeginUpdate to see that drawing and events stop until the matching EndUpdate.
 */
#include "CVControls/CVPresetSelector.h"

#include "CVControls/CVGaugeBar.h"
#include "presets/PaperLib.h"
#include "presets/PresetTestSupport.h"
#include "PickerTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// One recorded selection call. Items are turned into row numbers at the time of the call, so a
// record can still be read after a rebuild has cleared the items. UnderCursor is -1 when there was
// no row under the cursor.
struct TSelectCall {
    QObject* Sender;
    int Selected;
    bool IsSelected;
    int UnderCursor;
    QPoint Pos;
};

// A selector filled from a paper library read from a temporary folder, drawn
// the way the preset manager draws it: the preview at the row's corner, the
// caption beside it, the selected row on the highlight colour.
class PresetSelectorTest : public PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        std::vector<TTestPaper> papers;
        for (int i = 0; i < 12; ++i)
            papers.push_back({QStringLiteral("Paper %1").arg(i), 16 + i, 16, {}});
        WriteBytes(Factory("Papers") + "/Default Papers.pap", PaperFileBytes(papers));
        m_Library = std::make_unique<TCVPaperLibrary>();
        m_Library->Reload();
        ASSERT_EQ(m_Library->GetCount(), 12);
        // The pixel sums in the tests rest on 32-pixel images, which make rows 33 pixels apart.
        ASSERT_EQ(m_Library->PreviewImages().ImageSize.height(), 32);

        m_Selector = new TCVPresetSelector(m_Window.get());
        m_Selector->setGeometry(10, 10, 240, 200);
        m_Selector->SetImages(&m_Library->PreviewImages());
        // The loop index is both the library index and the image index, so row i shows picture i.
        // Tests change m_Count before a rebuild to get fewer rows; it must not exceed the 12
        // papers loaded.
        m_Selector->OnListViewRebuild = [this](QObject* sender) {
            EXPECT_EQ(sender, m_Selector);
            for (int i = 0; i < m_Count; ++i)
                m_Selector->AddItem(m_Library->GetItem(i)->Name, i);
        };
        m_Selector->OnListViewDrawItem = [this](QObject* sender, TCVSelectorItem* item, TCustomDrawState state,
                                                QPainter& canvas, const QRect& rect) {
            EXPECT_EQ(sender, m_Selector->ListView());
            ++m_Draws;
            const int w = m_Library->PreviewImages().ImageSize.width();
            // Leaves 17 pixels free at the right, where the gauge bar lies: 16 for the bar and 1
            // between it and the list's edge.
            canvas.fillRect(QRect(rect.left(), rect.top(), rect.width() - 17, rect.height()),
                            (state & cdsSelected) ? QColor(0, 0, 160) : QColor(Qt::white));
            canvas.setPen((state & cdsSelected) ? Qt::white : Qt::black);
            // This drawText overload takes the baseline, so the font's ascent is added to the
            // wanted top of the caption.
            canvas.drawText(rect.left() + w + w / 6, rect.top() + w / 6 + canvas.fontMetrics().ascent(),
                            item->text());
            const auto& images = m_Library->PreviewImages().Images;
            const int index = SelectorItemImageIndex(item);
            // An item whose index has no picture gets its background and caption only.
            if (index >= 0 && index < int(images.size()))
                canvas.drawImage(rect.topLeft(), images[size_t(index)]);
        };
        // isSelected() is read during the call, which tells a row being deselected from one being
        // selected.
        m_Selector->OnListViewSelectItem = [this](QObject* sender, TCVSelectorItem* item, TCVSelectorItem* under,
                                                  const QPoint& pos) {
            QListWidget* list = m_Selector->ListView();
            m_Selects.push_back({sender, list->row(item), item->isSelected(), under ? list->row(under) : -1, pos});
        };
        m_Window.Show();
    }

    QWidget* Viewport() const { return m_Selector->ListView()->viewport(); }
    QRect RowRect(int row) const
    {
        return m_Selector->ListView()->visualItemRect(m_Selector->ListView()->item(row));
    }
    void ClickRow(int row) { ClickWidget(Viewport(), RowRect(row).center()); }
    // Pending events run first, so that layout and repaints caused by the preceding steps are done
    // before the picture is taken.
    QImage Render() const
    {
        QApplication::processEvents();
        return m_Selector->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Render pictures the whole selector, while row rectangles are relative to the viewport. Every
    // pixel looked up by row has to be moved over with this.
    QPoint InSelector(const QPoint& viewportPoint) const { return Viewport()->mapTo(m_Selector, viewportPoint); }

    // Has to outlive the window, and does so by being declared first: the selector holds the
    // address of the library's images, and the handlers read from it.
    std::unique_ptr<TCVPaperLibrary> m_Library;
    TPickerWindow m_Window;
    TCVPresetSelector* m_Selector = nullptr;
    int m_Count = 12;
    // Tests only ask whether this is zero, because the number of repaints is not fixed.
    int m_Draws = 0;
    std::vector<TSelectCall> m_Selects;
};

TEST_F(PresetSelectorTest, ListAndGaugeBarFollowTheSizeAndTheRows)
{
    TCVSelectorListView* list = m_Selector->ListView();
    // The list stays disabled until the first Rebuild.
    EXPECT_FALSE(list->isEnabled());
    m_Selector->Rebuild();
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(list->geometry(), QRect(1, 1, 238, 198));
    EXPECT_EQ(m_Selector->GaugeBar()->geometry(), QRect(1 + 238 - 16 - 1, 2, 16, 196));
    EXPECT_EQ(m_Selector->RowHeight(), 32);
    EXPECT_EQ(RowRect(1).top() - RowRect(0).top(), 33);

    // The bar stands in for the list's scroll bar while every row fits:
    // list height - 1 >= rows x (32 + 1).
    struct Case {
        int Height;
        int Count;
        bool Shown;
    };
    // The list is two pixels lower than the selector. At 168 it has 166, and 165 >= 5 x 33 = 165
    // just holds; at 167 it is 164 against 165 and the bar goes. With 12 rows 197 falls short of
    // 396, with no rows 57 >= 0 holds, and at 300 with 8 rows 297 covers 264.
    const Case cases[] = {{168, 5, true}, {167, 5, false}, {200, 12, false}, {60, 0, true}, {300, 8, true}};
    for (const Case& c : cases) {
        m_Count = c.Count;
        m_Selector->resize(240, c.Height);
        m_Selector->Rebuild();
        EXPECT_EQ(!m_Selector->GaugeBar()->isHidden(), c.Shown) << c.Height << " " << c.Count;
        EXPECT_EQ(m_Selector->GaugeBar()->height(), c.Height - 4);
    }
    // A resize alone re-evaluates it.
    m_Count = 5;
    m_Selector->resize(240, 168);
    m_Selector->Rebuild();
    EXPECT_FALSE(m_Selector->GaugeBar()->isHidden());
    // No Rebuild follows here, so the resize itself has to hide the bar.
    m_Selector->resize(240, 167);
    EXPECT_TRUE(m_Selector->GaugeBar()->isHidden());
    EXPECT_TRUE(list->isEnabled());

    // Without images the rows are as high as the font.
    m_Selector->SetImages(nullptr);
    m_Selector->Rebuild();
    EXPECT_EQ(m_Selector->RowHeight(), QFontMetrics(list->font()).height());
    EXPECT_EQ(RowRect(1).top() - RowRect(0).top(), m_Selector->RowHeight() + 1);
}

TEST_F(PresetSelectorTest, PaintsFrameColourAndTheOwnersRows)
{
    m_Count = 3;
    m_Selector->SetFrameColor(TClassColor(0x0000FF));  // red, class-library packing
    m_Selector->SetColor(TClassColor(0x00FFFF));       // yellow
    struct Case {
        bool Allow;
        bool RowDrawn;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        // Captures the loop's c by reference, so the handler has to be removed before anything is
        // drawn after the loop.
        m_Selector->OnListViewAllowDrawing = [&](bool& allow) {
            EXPECT_TRUE(allow);
            allow = c.Allow;
        };
        m_Draws = 0;
        m_Selector->Rebuild();
        const QImage image = Render();
        // The frame is one pixel wide: on a 240 x 200 selector the corners are at 0, 239 and 199,
        // and (120, 0) lies on the top edge between them.
        for (const QPoint corner : {QPoint(0, 0), QPoint(239, 0), QPoint(239, 199), QPoint(0, 199), QPoint(120, 0)})
            EXPECT_EQ(image.pixelColor(corner), QColor(255, 0, 0)) << corner.x() << "," << corner.y();
        // Below the rows the list shows the selector's colour.
        EXPECT_EQ(image.pixelColor(InSelector(QPoint(100, RowRect(2).bottom() + 20))), QColor(255, 255, 0));
        EXPECT_EQ(m_Draws > 0, c.RowDrawn);
        // Row 1's preview: the paper's pixels at the row's corner.
        const QImage& preview = m_Library->PreviewImages().Images[1];
        // A point inside the picture. With drawing refused, the same point shows the yellow of the
        // empty list.
        const QPoint at = RowRect(1).topLeft() + QPoint(5, 7);
        const QColor expected = c.Allow ? preview.pixelColor(5, 7) : QColor(255, 255, 0);
        EXPECT_EQ(image.pixelColor(InSelector(at)), expected);
        // Beside the preview, the row's background.
        EXPECT_EQ(image.pixelColor(InSelector(RowRect(1).topLeft() + QPoint(36, 1))),
                  c.Allow ? QColor(Qt::white) : QColor(255, 255, 0));
    }

    // Nothing is drawn while the update counter is raised.
    m_Selector->OnListViewAllowDrawing = nullptr;
    m_Draws = 0;
    m_Selector->BeginUpdate();
    Render();
    EXPECT_EQ(m_Draws, 0);
    m_Selector->EndUpdate();
    Render();
    EXPECT_GT(m_Draws, 0);
}

TEST_F(PresetSelectorTest, ChoosingReportsTheSelectedRowAndTheRowUnderTheCursor)
{
    m_Selector->Rebuild();
    ASSERT_TRUE(m_Selector->ListView()->selectedItems().isEmpty());
    // Nothing was selected before, so this click yields a single call; the next one yields two.
    ClickRow(2);
    ASSERT_EQ(m_Selects.size(), 1u);
    EXPECT_EQ(m_Selects[0].Sender, m_Selector);
    EXPECT_EQ(m_Selects[0].Selected, 2);
    EXPECT_TRUE(m_Selects[0].IsSelected);
    EXPECT_EQ(m_Selects[0].UnderCursor, 2);
    // The reported position is in viewport coordinates, the same ones the click was made in.
    EXPECT_EQ(m_Selects[0].Pos, RowRect(2).center());
    EXPECT_EQ(Render().pixelColor(InSelector(RowRect(2).topLeft() + QPoint(36, 1))), QColor(0, 0, 160));

    // Moving on: the old row loses the selection first.
    m_Selects.clear();
    ClickRow(4);
    ASSERT_EQ(m_Selects.size(), 2u);
    EXPECT_EQ(m_Selects[0].Selected, 2);
    EXPECT_FALSE(m_Selects[0].IsSelected);
    // The cursor is already over row 4 when row 2 reports losing its selection, so the two row
    // numbers of a call can differ.
    EXPECT_EQ(m_Selects[0].UnderCursor, 4);
    EXPECT_EQ(m_Selects[1].Selected, 4);
    EXPECT_TRUE(m_Selects[1].IsSelected);

    // A rebuild clears and refills silently and selects nothing.
    m_Selects.clear();
    m_Selector->Rebuild();
    EXPECT_TRUE(m_Selects.empty());
    EXPECT_TRUE(m_Selector->ListView()->selectedItems().isEmpty());
    EXPECT_EQ(m_Selector->GetCount(), 12);

    // Typed characters search nothing.
    ClickRow(0);
    m_Selects.clear();
    // Every caption starts with P, so the usual search of a Qt list would move to another row
    // here.
    QTest::keyClick(m_Selector->ListView(), Qt::Key_P);
    EXPECT_TRUE(m_Selects.empty());
    EXPECT_TRUE(m_Selector->ListView()->item(0)->isSelected());

    // No event while the update counter is raised.
    m_Selector->BeginUpdate();
    // The check comes after EndUpdate, so it also shows that the skipped call is not made up for
    // later.
    ClickRow(3);
    m_Selector->EndUpdate();
    EXPECT_TRUE(m_Selects.empty());
}

TEST_F(PresetSelectorTest, ContextClicksReportTheRowUnderTheCursor)
{
    m_Count = 3;
    m_Selector->Rebuild();
    std::vector<std::pair<QObject*, int>> calls;
    QPoint reported;
    m_Selector->OnListViewContextPopup = [&](QObject* sender, TCVSelectorItem* item, const QPoint& pos) {
        calls.push_back({sender, item ? m_Selector->ListView()->row(item) : -1});
        reported = pos;
    };
    // Sends the context event straight to the viewport without a mouse press, so no row is
    // selected on the way and m_Selects stays empty. Returns whether the event was accepted.
    auto contextClick = [&](const QPoint& local) {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, local, Viewport()->mapToGlobal(local));
        QApplication::sendEvent(Viewport(), &menu);
        return menu.isAccepted();
    };
    const QPoint onRow = RowRect(1).center();
    EXPECT_TRUE(contextClick(onRow));
    const QPoint below(50, RowRect(2).bottom() + 30);
    EXPECT_TRUE(contextClick(below));
    m_Selector->BeginUpdate();
    EXPECT_TRUE(contextClick(onRow));  // handled, but not reported
    m_Selector->EndUpdate();
    ASSERT_EQ(calls.size(), 2u);
    // The cast gives the pair the element type of calls. Unlike the selection handler, whose
    // sender is the selector, this one names the list.
    EXPECT_EQ(calls[0], std::make_pair(static_cast<QObject*>(m_Selector->ListView()), 1));
    EXPECT_EQ(calls[1].second, -1);
    EXPECT_EQ(reported, below);
    EXPECT_TRUE(m_Selects.empty());
}

TEST_F(PresetSelectorTest, ScrollsByRowsOfImages)
{
    m_Selector->Rebuild();
    QScrollBar* bar = m_Selector->ListView()->verticalScrollBar();
    m_Selector->ScrollRows(3);
    // A step is the image height of 32, not the row distance of 33: three rows make 96, and one
    // back gives 64.
    EXPECT_EQ(bar->value(), 96);
    m_Selector->ScrollRows(-1);
    EXPECT_EQ(bar->value(), 64);
    Render();
    // Rows are 33 pixels apart: row 1 ends two pixels into the view.
    EXPECT_EQ(m_Selector->ListView()->RowAt(QPoint(10, 0)), m_Selector->ListView()->item(1));
    EXPECT_EQ(m_Selector->ListView()->RowAt(QPoint(10, 5)), m_Selector->ListView()->item(2));

    // A rebuild shows the top again; without images nothing scrolls.
    m_Selector->Rebuild();
    EXPECT_EQ(bar->value(), 0);
    m_Selector->SetImages(nullptr);
    m_Selector->Rebuild();
    m_Selector->ScrollRows(3);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PresetSelectorTest, CursorIsTheSelectorsOverRowsOnly)
{
    // Three rows leave room below them, which the second mouse move needs.
    m_Count = 3;
    m_Selector->Rebuild();
    m_Selector->setCursor(Qt::PointingHandCursor);
    QTest::mouseMove(Viewport(), RowRect(1).center());
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(Viewport(), QPoint(50, RowRect(2).bottom() + 30));
    EXPECT_EQ(Viewport()->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
