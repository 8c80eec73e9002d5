/*
 * Tests a selector widget against a holder of twelve masks that acts as its model. UpdateList
 * pulls row count, captions, previews and the active row through callbacks that read the holder,
 * so a test changes the holder first and updates afterwards. The way back is the select callback,
 * which writes a clicked row into the holder's active index. The checks compare rows, scroll
 * position, thumbnails and painted pixels with the holder, also for rows built while the selector
 * is hidden.
 */
#include "CVControls/CVSelectionSelector.h"

#include "CVControls/CVGaugeBar.h"
#include "engine/FGE_TileTypes.h"
#include "history/SelectionHolder.h"
#include "support/KeepPicture.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Saved selections of a 64 x 64 document: mask i covers the left
// (i + 1) * 4 columns; the selection palette's answers to the selector.
class SelectionSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int32_t i = 0; i < 12; ++i) {
            m_Holder.AddEmpty(QStringLiteral("Auswahl %1").arg(i + 1), TFGERect{0, 0, 64, 64});
            TFGEBitmap* mask = m_Holder.GetItem(i)->Mask.get();
            std::vector<uint8_t> full(size_t((i + 1) * 4) * 64, 255);
            // The corners are inclusive, hence the - 1 and the 63. The last argument is the
            // buffer's row stride, here equal to the written width.
            TileManagerWriteRect(mask->TileManager(), 0, 0, (i + 1) * 4 - 1, 63, full.data(), (i + 1) * 4);
        }
        m_Window = std::make_unique<QWidget>();
        m_Window->setGeometry(0, 0, 300, 260);
        m_Selector = new TCVSelectionSelector(m_Window.get());
        m_Selector->setGeometry(10, 10, 240, 200);
        m_Selector->OnListViewMeasureItem = [this](QObject*, int32_t& count) { count = m_Holder.Count(); };
        m_Selector->OnListViewBuildItem = [this](int32_t i, QString& caption, void*& data, int32_t& icon,
                                                 bool& active) {
            caption = m_Holder.GetItem(i)->Name;
            data = m_Holder.GetItem(i);
            icon = m_IconShift ? i - 1 : i;
            active = i == m_Holder.ActiveIndex();
        };
        // Fills a picture of the size the selector asks for. Returning early leaves handled
        // untouched, which is how a test makes one row go without an image.
        m_Selector->OnListViewBuildPreview = [this](QObject*, int32_t i, QImage& preview, bool& handled) {
            if (m_Unhandled == i)
                return;
            handled = true;
            TFGEBitmap* mask = m_Holder.GetItem(i)->Mask.get();
            QImage grey(64, 64, QImage::Format_Grayscale8);
            TileManagerReadRect(mask->TileManager(), 0, 0, 63, 63, grey.bits(), grey.bytesPerLine());
            preview = grey.scaled(preview.size()).convertToFormat(QImage::Format_ARGB32);
        };
        m_Selector->OnListViewDrawItem = [this](TCVSelectorItem* item, bool& active) {
            active = SelectorItemData(item) == m_Holder.GetItem(m_Holder.ActiveIndex());
        };
        m_Selector->OnListViewSelectItem = [this](QObject* sender, TCVSelectorItem* item, TCVSelectorItem*,
                                                  const QPoint&) {
            EXPECT_EQ(sender, m_Selector);
            if (item->isSelected())
                m_Holder.SetActiveIndex(m_Selector->ListView()->row(item));
        };
        m_Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
    }

    // The window goes while the holder is still alive, because the selector's callbacks read it.
    void TearDown() override { m_Window.reset(); }

    // Pending events run first so that the picture shows the latest update. RGB32 carries no
    // alpha, so its pixels compare equal to opaque colours.
    QImage Render() const
    {
        QApplication::processEvents();
        return m_Selector->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // x and y count from the row's top left corner. The row rectangle is in viewport coordinates
    // but the picture shows the whole selector, so the point is mapped first.
    QColor RowPixel(const QImage& image, int32_t r, int32_t x, int32_t y) const
    {
        QWidget* viewport = m_Selector->ListView()->viewport();
        const QRect rect = m_Selector->ListView()->visualItemRect(m_Selector->ListView()->item(r));
        return image.pixelColor(viewport->mapTo(m_Selector, QPoint(rect.left() + x, rect.top() + y)));
    }
    bool RowInView(int32_t r) const
    {
        const QRect rect = m_Selector->ListView()->visualItemRect(m_Selector->ListView()->item(r));
        return rect.top() >= 0 && rect.top() + m_Selector->ThumbnailSize() <= m_Selector->ListView()->viewport()->height();
    }

    TCVSelectionHolder m_Holder;
    std::unique_ptr<QWidget> m_Window;
    TCVSelectionSelector* m_Selector = nullptr;
    int32_t m_Unhandled = -1;
    bool m_IconShift = false;
};

} // namespace

TEST_F(SelectionSelectorTest, RowsInIndexOrderWithTheActiveOneSelectedAndInView)
{
    for (const int32_t active : {10, 0, 11}) {
        m_Holder.SetActiveIndex(active);
        m_Selector->UpdateList(3);
        ASSERT_EQ(m_Selector->GetCount(), m_Holder.Count());
        for (int32_t r = 0; r < m_Holder.Count(); ++r) {
            QListWidgetItem* row = m_Selector->ListView()->item(r);
            EXPECT_EQ(row->text(), m_Holder.GetItem(r)->Name);
            EXPECT_EQ(SelectorItemData(row), m_Holder.GetItem(r));
            EXPECT_EQ(SelectorItemImageIndex(row), r);
            EXPECT_EQ(row->isSelected(), r == active);
        }
        const int32_t pitch = m_Selector->ThumbnailSize() + 1;
        QScrollBar* bar = m_Selector->ListView()->verticalScrollBar();
        // The active row is scrolled to the top of the list unless the range ends first: row 0
        // gives 0, while a row near the end is held at the bar's maximum.
        EXPECT_EQ(bar->value(), std::min(pitch * active, bar->maximum())) << active;
        EXPECT_TRUE(RowInView(active)) << active;
        EXPECT_TRUE(m_Selector->ListView()->isEnabled());
        // Twelve rows do not fit: the list's own bar takes over.
        EXPECT_FALSE(m_Selector->GaugeBar()->isVisibleTo(m_Selector));
    }

    // The previews show the masks: preview i is white over its left (i + 1) / 16.
    const auto& previews = m_Selector->Thumbnails();
    ASSERT_EQ(previews.size(), 12u);
    EXPECT_EQ(previews[0].pixelColor(0, 10), QColor(Qt::white));
    EXPECT_EQ(previews[0].pixelColor(20, 10), QColor(Qt::black));
    EXPECT_EQ(previews[7].pixelColor(15, 10), QColor(Qt::white));

    // Drawn: the active row highlighted with its preview at its left edge.
    m_Holder.SetActiveIndex(11);
    m_Selector->UpdateList(2);
    const QImage image = Render();
    KeepPicture(image, QStringLiteral("selection_selector"));
    EXPECT_EQ(RowPixel(image, 11, 198, 2), ClassColorToQColor(clActiveCaption));
    EXPECT_EQ(RowPixel(image, 10, 198, 2), ClassColorToQColor(clWindow));
    EXPECT_EQ(RowPixel(image, 11, 1, 10), QColor(Qt::white));
    // Mask 11 is white over 48 of 64 columns and mask 10 over 44, so x 24 falls between the two
    // edges: inside the white of row 11, past that of row 10.
    EXPECT_EQ(RowPixel(image, 11, 24, 10), QColor(Qt::white));
    EXPECT_EQ(RowPixel(image, 10, 24, 10), QColor(Qt::black));
}

TEST_F(SelectionSelectorTest, EmptyHolderLeavesADisabledListWithTheGaugeBar)
{
    m_Holder.Clear();
    m_Selector->UpdateList(3);
    EXPECT_EQ(m_Selector->GetCount(), 0);
    EXPECT_FALSE(m_Selector->ListView()->isEnabled());
    EXPECT_TRUE(m_Selector->GaugeBar()->isVisibleTo(m_Selector));

    // Three rows fit into the list: the disabled stand-in bar shows.
    for (int i = 0; i < 3; ++i)
        m_Holder.AddEmpty(QStringLiteral("A%1").arg(i), TFGERect{0, 0, 8, 8});
    m_Selector->UpdateList(3);
    EXPECT_EQ(m_Selector->GetCount(), 3);
    EXPECT_TRUE(m_Selector->GaugeBar()->isVisibleTo(m_Selector));
    EXPECT_FALSE(m_Selector->GaugeBar()->isEnabled());
    m_Selector->Clear();
    EXPECT_EQ(m_Selector->GetCount(), 0);
    EXPECT_FALSE(m_Selector->ListView()->isEnabled());
}

// Row 3 declines its preview and no blank takes its place: twelve rows yield eleven images, image
// 3 coming from mask 4 and image 10 from mask 11.
TEST_F(SelectionSelectorTest, AnUnhandledPreviewShiftsTheLaterImages)
{
    m_Unhandled = 3;
    m_Selector->UpdateList(1);
    const auto& previews = m_Selector->Thumbnails();
    ASSERT_EQ(previews.size(), 11u);
    // The fourth image now shows mask 4 (20 columns of 64, scaled).
    const int32_t s = m_Selector->ThumbnailSize();
    // The white ends at 20/64 of the width and is sampled one source column to each side. With s =
    // 32 that is 19 * 32 / 64 = 9, white, and 21 * 32 / 64 = 10, black; mask 3 would end at 8 and
    // fail the first check.
    EXPECT_EQ(previews[3].pixelColor((5 * 4 - 1) * s / 64, 5), QColor(Qt::white));
    EXPECT_EQ(previews[3].pixelColor((5 * 4 + 1) * s / 64, 5), QColor(Qt::black));
}

TEST_F(SelectionSelectorTest, ClicksSelectAndTellTheOwnerOutsideUpdates)
{
    m_Holder.SetActiveIndex(0);
    m_Selector->UpdateList(3);
    std::vector<QListWidgetItem*> doubles;
    std::vector<QListWidgetItem*> popups;
    m_Selector->OnListViewDblClick = [&](QObject*, TCVSelectorItem* item, const QPoint&) { doubles.push_back(item); };
    m_Selector->OnListViewContextPopup = [&](QObject*, TCVSelectorItem* item, const QPoint&) { popups.push_back(item); };
    QWidget* viewport = m_Selector->ListView()->viewport();
    // Besides returning the point in window coordinates this moves the cursor there. The clicks go
    // through the window handle, so Qt itself finds the widget under the point and the row must be
    // in view.
    auto at = [&](int32_t r) {
        const QRect rect = m_Selector->ListView()->visualItemRect(m_Selector->ListView()->item(r));
        const QPoint local(100, rect.top() + 10);
        QCursor::setPos(viewport->mapToGlobal(local));
        return viewport->mapTo(m_Window.get(), local);
    };
    QTest::mouseClick(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at(2));
    EXPECT_EQ(m_Holder.ActiveIndex(), 2);
    // A double click also holds a plain press, so row 1 becomes the active one; the last check of
    // this test relies on that.
    QTest::mouseDClick(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at(1));
    ASSERT_FALSE(doubles.empty());
    EXPECT_EQ(doubles.back(), m_Selector->ListView()->item(1));

    // Until EndUpdate the mouse events still arrive, but the owner is told nothing. The checks
    // follow EndUpdate, so a call that was merely held back would be caught too.
    m_Selector->BeginUpdate();
    const size_t before = doubles.size();
    QTest::mouseClick(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at(3));
    QTest::mouseDClick(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at(3));
    const QPoint local = viewport->mapFrom(m_Window.get(), at(3));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, viewport->mapToGlobal(local));
    QApplication::sendEvent(viewport, &menu);
    m_Selector->EndUpdate();
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_TRUE(popups.empty());
    EXPECT_EQ(doubles.size(), before);
    EXPECT_EQ(m_Holder.ActiveIndex(), 1);
}

// Rows built while the selector is not on screen: its list takes its real
// size only when shown, and the active row is in view then, whether the
// list came out smaller or taller than it was while hidden, and after a
// rebuild made on screen as well.
TEST_F(SelectionSelectorTest, RowsBuiltBeforeTheSelectorIsShownShowTheActiveRow)
{
    struct Case { int32_t active, height; };
    // Each case starts from the height the one before left behind: 200 to 90, 90 to 90, 90 to 60,
    // 60 to 90 and 90 to 240.
    for (const Case c : {Case {11, 90}, Case {9, 90}, Case {6, 60}, Case {0, 90}, Case {11, 240}}) {
        SCOPED_TRACE(testing::Message() << "active " << c.active << ", height " << c.height);
        m_Window->hide();
        m_Holder.SetActiveIndex(c.active);
        // The rows are built at the old height and the resize comes after, so a scroll position
        // worked out here may not fit the list that is finally shown.
        m_Selector->UpdateList(3);
        m_Selector->setGeometry(10, 10, 240, c.height);
        m_Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
        QApplication::processEvents();
        ASSERT_EQ(m_Selector->ListView()->height(), c.height - 2);
        EXPECT_TRUE(RowInView(c.active));
        // The same rows rebuilt on screen stand where the hidden rebuild put them.
        const int32_t value = m_Selector->ListView()->verticalScrollBar()->value();
        m_Selector->UpdateList(2);
        EXPECT_EQ(m_Selector->ListView()->verticalScrollBar()->value(), value);
    }
    // Hidden inside a page that is not shown: the same when the page comes up.
    m_Selector->setGeometry(10, 10, 240, 200);
    QWidget* other = new QWidget(m_Window.get());
    // Now the window stays on screen and the selector alone is hidden, so the row has to come into
    // view on the selector's own show, not the window's.
    m_Selector->hide();
    other->show();
    m_Holder.SetActiveIndex(11);
    m_Selector->UpdateList(2);
    m_Selector->setGeometry(10, 10, 240, 90);
    other->hide();
    m_Selector->show();
    QApplication::processEvents();
    EXPECT_TRUE(RowInView(11));
}
