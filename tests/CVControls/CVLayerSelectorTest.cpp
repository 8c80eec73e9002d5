/*
 * Drives a layer selector widget against a small real document and checks its rows, thumbnails,
 * painting, clicks, keys and drags. The fixture plays the owning palette: its hooks answer the
 * selector's questions from m_Form, so the document holds the state and the rows carry only
 * pointers to its layers. A test changes a layer or sends a mouse event, the selector calls the
 * hooks, and UpdateList or a repaint carries the change to the screen. The tests then read the row
 * list, the recorded events or single pixels of a grabbed image. SetUp installs the hooks before
 * it fills the list, because the rows come from them.
 */
#include "CVControls/CVLayerSelector.h"

#include "CVControls/CVGaugeBar.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"
#include "platform/VirtualKeys.h"
#include "support/KeepPicture.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

QColor Sys(TClassColor colour)
{
    return ClassColorToQColor(colour);
}

// A document with a white background, a red layer, a group holding a blue
// layer and a text layer on top, and the layer palette's answers to the
// selector's questions.
class LayerSelectorTest : public ::testing::Test
{
protected:
    // The background is added first and so has index 0, which the drag test relies on to refuse it
    // as a source. After a failed ASSERT here gtest skips the test body but still runs TearDown,
    // which copes with a window that was never created.
    void SetUp() override
    {
        m_Document = std::make_unique<TFGEDocument>(64, 64, 72);
        m_Form.Document = m_Document.get();
        ASSERT_TRUE(AddBackgroundLayer(&m_Form, QStringLiteral("Hintergrund"), 0xFFFFFF));
        ASSERT_TRUE(AddBitmapLayer(&m_Form, QStringLiteral("Rot"), 64, 64, pfRGBA, 0xFFFF0000, -1, 255,
                                   0x00FF8001, bmBlend, false));
        ASSERT_TRUE(AddGroupLayer(&m_Form, QStringLiteral("Gruppe"), -1, 0, false));
        ASSERT_TRUE(AddBitmapLayer(&m_Form, QStringLiteral("Blau"), 64, 64, pfRGBA, 0xFF0000FF, -1, 255, 0,
                                   bmBlend, true));
        ASSERT_TRUE(AddTextLayer(&m_Form, QStringLiteral("Text"), -1, 255, 0, bmBlend, false));
        m_Red = FindLayer(QStringLiteral("Rot"));
        m_Blue = FindLayer(QStringLiteral("Blau"));
        m_Group = FindLayer(QStringLiteral("Gruppe"));
        ASSERT_NE(m_Blue->ParentGroup(), nullptr);
        // Only the red layer gets a lock and a warning mark, so the blue one serves as the plain
        // case in the pixel comparisons.
        m_Red->SetLocks(kLayerLockPosition);
        m_Red->SetWarningMark(true);

        m_Window = std::make_unique<QWidget>();
        m_Window->setGeometry(0, 0, 400, 420);
        m_Selector = new TCVLayerSelector(m_Window.get());
        m_Selector->setGeometry(10, 10, 240, 200);
        HookOwner();
        m_Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_Window.get()));
        SetActive(LayerIndex(m_Red));
    }

    void TearDown() override
    {
        // Deleting the window also deletes the selector, its child, while the document and the
        // members captured by the hooks are still alive. Objects released with deleteLater wait
        // for an event loop that a test does not run, so their deletion is forced here and nothing
        // leaks into the next test.
        m_Window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns the first layer with this name, or null if there is none. SetUp gives every layer
    // its own name, so the answer is unique there.
    TCVLayer* FindLayer(const QString& name) const
    {
        for (int32_t i = 0; i < GetLayerCount(&m_Form); ++i)
            if (GetLayer(&m_Form, i)->Name() == name)
                return GetLayer(&m_Form, i);
        return nullptr;
    }

    // Compares addresses, not names, and gives -1 for a layer that is not in the document. The
    // index is looked up afresh on each call because adding layers can shift it.
    int32_t LayerIndex(const TCVLayer* layer) const
    {
        for (int32_t i = 0; i < GetLayerCount(&m_Form); ++i)
            if (GetLayer(&m_Form, i) == layer)
                return i;
        return -1;
    }

    void SetActive(int32_t index)
    {
        // The document has to change first: the build hook compares each index with
        // GetActiveLayerIndex while UpdateList runs, and that decides which row gets selected.
        SetActiveLayerIndex(&m_Form, index);
        m_Selector->UpdateList(3);
    }

    // The cast is valid because the build hook stores a TCVLayer pointer as the row's data.
    // Storing a pointer to another type there would break each lookup that goes through this
    // function.
    static TCVLayer* LayerOf(TCVSelectorItem* item) { return static_cast<TCVLayer*>(SelectorItemData(item)); }

    // The thumbnail of a bitmap layer: its pixels scaled into the square.
    void LayerThumbnail(TCVLayer* layer, QImage& target)
    {
        TFGEBitmap* bitmap = layer->Bitmap();
        // Filled before the size check, so an empty bitmap still yields a defined white thumbnail
        // instead of uninitialised pixels.
        target.fill(Qt::white);
        if (bitmap->Width() <= 0 || bitmap->Height() <= 0)
            return;
        const bool rgba = bitmap->BytesPerPixel() == 4;
        // The image format has to match the bitmap's bytes per pixel, as the tile reader writes
        // straight into the image's memory. The line length is passed along because QImage pads
        // each line to a multiple of four bytes: a line of 5 pixels at 3 bytes takes 16 bytes, not
        // 15.
        QImage pixels(bitmap->Width(), bitmap->Height(), rgba ? QImage::Format_ARGB32 : QImage::Format_BGR888);
        TileManagerReadRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1, pixels.bits(),
                            pixels.bytesPerLine());
        QPainter painter(&target);
        // Drawn one pixel inside the target, which leaves a white frame around the picture.
        painter.drawImage(QRect(1, 1, target.width() - 2, target.height() - 2), pixels);
    }

    void HookOwner()
    {
        // Counts all layers, members of collapsed groups included. The build hook drops those one
        // by one, so the number of rows can be smaller than this count.
        m_Selector->OnListViewMeasureItem = [this](QObject*, int32_t& count) { count = GetLayerCount(&m_Form); };
        m_Selector->OnListViewBuildItem = [this](int32_t i, bool& skip, QString& caption, void*& data,
                                                 bool& active) {
            TCVLayer* layer = GetLayer(&m_Form, i);
            const uint8_t flags = layer->GroupFlags();
            // Bit 0 marks a member of a group, and the expanded flag is read from the member
            // itself, not from its group. A member therefore disappears only once its own flag is
            // cleared. The group's own row is exempt, or a collapsed group could not be opened
            // again.
            if (layer->Kind() != kLayerKindGroup && (flags & 1) && !(flags & kGroupFlagExpanded)) {
                skip = true;
                return;
            }
            caption = layer->Name();
            data = layer;
            active = i == GetActiveLayerIndex(&m_Form);
        };
        m_Selector->OnListViewBuildPreview = [this](QObject*, int32_t i, QImage& preview, bool& handled,
                                                    bool& warning) {
            // Every layer kind is answered, so each index gets a thumbnail: a bitmap shows its
            // pixels, a text layer a T and anything else a G.
            handled = true;
            TCVLayer* layer = GetLayer(&m_Form, i);
            if (layer->Kind() == kLayerKindBitmap) {
                LayerThumbnail(layer, preview);
            } else {
                preview.fill(QColor(0xC0, 0xC0, 0xC0));
                QPainter painter(&preview);
                painter.drawText(preview.rect(), Qt::AlignCenter,
                                 layer->Kind() == kLayerKindText ? QStringLiteral("T") : QStringLiteral("G"));
            }
            warning = layer->WarningMark();
        };
        m_Selector->OnListViewDrawItem = [this](TCVSelectorItem* item, TCVLayerSelectorDrawingItemResult& result) {
            TCVLayer* layer = LayerOf(item);
            // Read from the document at each drawing, so a changed lock, label or visibility needs
            // only a repaint and no rebuilt list.
            result.Active = LayerIndex(layer) == GetActiveLayerIndex(&m_Form);
            result.IsGroup = layer->Kind() == kLayerKindGroup;
            result.InGroup = layer->GroupFlags() & 1;
            // The group test comes first and guards the cast: for any other layer kind the
            // right-hand side is not evaluated and the result is 0.
            result.Collapsed = result.IsGroup && !static_cast<TCVGroupLayer*>(layer)->Expanded() ? 1 : 0;
            result.HasColor = (layer->ColorLabel() & 0xFF) != 0;
            result.Visible = result.GroupVisible = layer->Visible();
            result.PositionLocked = layer->Locks() & kLayerLockPosition;
            result.TransparencyLocked = layer->Locks() & kLayerLockTransparency;
            result.AllLocked = layer->Locks() & kLayerLockAll;
            // The low byte of the label says whether there is a colour and the upper three hold
            // it, with red lowest. For 0x00FF8001 the low byte is 1, and the shift leaves
            // 0x00FF80: red 0x80, green 0xFF, blue 0x00, the strip colour the drawing test
            // expects.
            result.Color = TClassColor(layer->ColorLabel() >> 8);
        };
        m_Selector->OnListViewUpdateActiveItem = [this](QObject*) { ++m_ActiveUpdates; };
        m_Selector->OnListViewSelectItem = [this](QObject*, TCVSelectorItem* selected, TCVSelectorItem* under,
                                                  const QPoint&, bool valid) {
            // Recorded before the active layer changes, and as layers rather than rows, so the
            // entries stay comparable after the list has been rebuilt. An invalid selection, such
            // as a press on the eye, is logged too but leaves the active layer alone.
            m_SelectEvents.push_back({LayerOf(selected), under ? LayerOf(under) : nullptr, valid});
            // As the palette: a valid selection makes the row's layer active.
            if (valid && selected->isSelected())
                SetActiveLayerIndex(&m_Form, LayerIndex(LayerOf(selected)));
        };
        m_Selector->OnListViewMouseUp = [this](QObject*, TCVSelectorItem* item, const QPoint& pos) {
            // As the palette: a release on the eye toggles the layer's visibility.
            const QPoint p = m_Selector->ItemPosition(item);
            const int32_t h = m_Selector->GetThumbnailWidth();
            // The eye box reaches from 2 pixels left of the row's position to 16 right of it, and
            // from 2 below its top to h - 4. A click at x + 4 toggles; the usual test points at x
            // = 100 or more miss the box, so they never change visibility by accident.
            if (p.x() - 2 <= pos.x() && pos.x() <= p.x() + 16 && p.y() + 2 <= pos.y() && pos.y() <= p.y() + h - 4) {
                TCVLayer* layer = LayerOf(item);
                SetLayerVisible(&m_Form, LayerIndex(layer), !layer->Visible());
                m_Selector->UpdateList(2);
            }
        };
    }

    // Window-system clicks with the cursor moved there.
    QPoint ToWindow(const QPoint& local) const
    {
        QWidget* viewport = m_Selector->ListView()->viewport();
        // Moving the real cursor is a deliberate side effect: some tests call this function for
        // that alone and ignore the result. The event itself goes to the top-level window, so Qt
        // finds the widget under the point as it would for a user.
        QCursor::setPos(viewport->mapToGlobal(local));
        return viewport->mapTo(m_Window.get(), local);
    }
    void Click(const QPoint& local)
    {
        QTest::mouseClick(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, ToWindow(local));
    }
    void Press(const QPoint& local)
    {
        QTest::mousePress(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, ToWindow(local));
    }
    void Move(const QPoint& local)
    {
        QTest::mouseMove(m_Window->windowHandle(), ToWindow(local));
    }
    void Release(const QPoint& local)
    {
        QTest::mouseRelease(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, ToWindow(local));
    }
    // A point inside row r, x pixels from the row's left edge.
    QPoint InRow(int32_t r, int32_t x = 100) const
    {
        // The row has to exist, since GetItem gives null outside 0 to count - 1. The point follows
        // the current scroll position and is in viewport coordinates, which is what Click, Press,
        // Move and Release expect.
        const QRect rect = m_Selector->ListView()->visualItemRect(m_Selector->GetItem(r));
        return {rect.left() + x, rect.top() + m_Selector->GetThumbnailWidth() / 2};
    }
    int32_t RowOf(const TCVLayer* layer) const
    {
        for (int32_t r = 0; r < m_Selector->GetCount(); ++r)
            if (LayerOf(m_Selector->GetItem(r)) == layer)
                return r;
        return -1;
    }
    QImage Render() const
    {
        // Lets pending layout and paint requests run first, so that the grabbed image shows the
        // current state. The conversion to RGB32 makes each pixel opaque and thus comparable with
        // a plain QColor.
        QApplication::processEvents();
        return m_Selector->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A pixel of row r, in selector coordinates from the row's left edge.
    QColor RowPixel(const QImage& image, int32_t r, int32_t x, int32_t y) const
    {
        QWidget* viewport = m_Selector->ListView()->viewport();
        const QRect rect = m_Selector->ListView()->visualItemRect(m_Selector->GetItem(r));
        // The viewport sits somewhere inside the selector, while the grabbed image starts at the
        // selector's own corner, hence the mapping. The row has to be scrolled into view, or the
        // point falls outside the image.
        const QPoint p = viewport->mapTo(m_Selector, QPoint(rect.left() + x, rect.top() + y));
        return image.pixelColor(p);
    }

    // The rows' layers (rows are rebuilt when the owner changes a layer).
    struct SelectEvent {
        TCVLayer* Selected;
        TCVLayer* Under;
        bool Valid;
    };

    // Declared before the context and the window, so it is destroyed after both; m_Form is handed
    // only a raw pointer to it.
    std::unique_ptr<TFGEDocument> m_Document;
    TCVDocumentContext m_Form;
    TCVLayer* m_Red = nullptr;
    TCVLayer* m_Blue = nullptr;
    TCVLayer* m_Group = nullptr;
    std::unique_ptr<QWidget> m_Window;
    TCVLayerSelector* m_Selector = nullptr;
    int m_ActiveUpdates = 0;
    std::vector<SelectEvent> m_SelectEvents;
};

} // namespace

// The document counts its layers from the bottom and the list from the top. With five layers row 0
// shows index 4 and row 4 shows index 0.
TEST_F(LayerSelectorTest, RowsRunTopFirstWithTheActiveLayerSelected)
{
    const int32_t count = GetLayerCount(&m_Form);
    ASSERT_EQ(m_Selector->GetCount(), count);
    for (int32_t r = 0; r < count; ++r) {
        TCVSelectorItem* row = m_Selector->GetItem(r);
        EXPECT_EQ(LayerOf(row), GetLayer(&m_Form, count - 1 - r)) << r;
        // The image index names the layer, not the row, because the thumbnails are stored by layer
        // index.
        EXPECT_EQ(SelectorItemImageIndex(row), count - 1 - r) << r;
        EXPECT_EQ(row->text(), GetLayer(&m_Form, count - 1 - r)->Name()) << r;
        EXPECT_EQ(row->isSelected(), LayerOf(row) == m_Red) << r;
    }
    // One past the end and -1 both give null rather than a neighbouring row.
    EXPECT_EQ(m_Selector->GetItem(count), nullptr);
    EXPECT_EQ(m_Selector->GetItem(-1), nullptr);
    EXPECT_TRUE(m_Selector->ListView()->isEnabled());
    EXPECT_GE(m_ActiveUpdates, 1);
    // Every preview handled: one thumbnail per layer, the warning icon in the
    // bottom-right corner of the red layer's only.
    ASSERT_EQ(int32_t(m_Selector->Thumbnails().size()), count);
    const int32_t h = m_Selector->GetThumbnailWidth();
    const QImage warned = m_Selector->Thumbnails()[size_t(LayerIndex(m_Red))];
    const QImage plain = m_Selector->Thumbnails()[size_t(LayerIndex(m_Blue))];
    // Icon at (h - 18, h - 18): yellow at (4, 12), the black base line at row 14.
    EXPECT_EQ(warned.pixelColor(h - 14, h - 6), QColor(0xFF, 0xD8, 0x00));
    EXPECT_EQ(warned.pixelColor(h - 10, h - 4), QColor(Qt::black));
    EXPECT_EQ(warned.pixelColor(h / 2, h / 2), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(h - 14, h - 6), QColor(Qt::blue));
    // All five rows fit: the stand-in bar shows.
    EXPECT_TRUE(m_Selector->GaugeBar()->isVisibleTo(m_Selector));
    EXPECT_FALSE(m_Selector->GaugeBar()->isEnabled());
}

TEST_F(LayerSelectorTest, CollapsedGroupHidesItsMembersButTheScrollOffsetCountsThem)
{
    // Both calls are made before the list is rebuilt, as the build hook decides about each member
    // during UpdateList.
    static_cast<TCVGroupLayer*>(m_Group)->SetExpanded(false);
    SetGroupExpanded(&m_Form, LayerIndex(m_Group), false);
    m_Selector->UpdateList(3);
    EXPECT_EQ(m_Selector->GetCount(), GetLayerCount(&m_Form) - 1);
    EXPECT_EQ(RowOf(m_Blue), -1);

    // Many layers in a short list: the active one near the bottom is
    // scrolled to by (h + 1) x (count - 1 - active), skipped rows included.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(AddBitmapLayer(&m_Form, QStringLiteral("L%1").arg(i), 8, 8, pfRGBA, 0xFF00FF00, -1, 255, 0,
                                   bmBlend, false));
    struct Case {
        TCVLayerSelectorPreviewSize Size;
        int32_t Active;
    };
    for (const Case c : {Case{psSmall, 1}, Case{psNormal, 1}, Case{psBig, 20}}) {
        m_Selector->SetPreviewSize(c.Size);
        SetActive(c.Active);
        const int32_t h = m_Selector->GetThumbnailWidth();
        QScrollBar* bar = m_Selector->ListView()->verticalScrollBar();
        // With 25 layers and layer 1 active the offset is 23 x (h + 1); with layer 20 active it is
        // 4 x (h + 1). A row takes h + 1 pixels.
        const int32_t wanted = (h + 1) * (GetLayerCount(&m_Form) - 1 - c.Active);
        // The scroll bar cannot go past its maximum, so an active layer close to the bottom ends
        // up at the maximum instead of the computed offset.
        EXPECT_EQ(bar->value(), std::min(wanted, bar->maximum())) << int(c.Size);
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_FALSE(m_Selector->GaugeBar()->isVisibleTo(m_Selector));
        const QRect active = m_Selector->ListView()->visualItemRect(m_Selector->GetItem(RowOf(GetLayer(&m_Form, c.Active))));
        // The hidden member is counted in the offset although it has no row, so this checks that
        // the active row is nevertheless in view.
        EXPECT_TRUE(m_Selector->ListView()->viewport()->rect().intersects(active)) << int(c.Size);
    }
}

TEST_F(LayerSelectorTest, NoLayersLeaveAnEmptyDisabledListWithTheGaugeBar)
{
    // Only the count is replaced. With 0 layers the thumbnails have to go as well, or pictures of
    // the former rows would remain.
    m_Selector->OnListViewMeasureItem = [](QObject*, int32_t& count) { count = 0; };
    m_Selector->UpdateList(3);
    EXPECT_EQ(m_Selector->GetCount(), 0);
    EXPECT_FALSE(m_Selector->ListView()->isEnabled());
    EXPECT_TRUE(m_Selector->GaugeBar()->isVisibleTo(m_Selector));
    EXPECT_TRUE(m_Selector->Thumbnails().empty());

    // Clear forgets the data and disables the list as well.
    m_Selector->OnListViewMeasureItem = [this](QObject*, int32_t& count) { count = GetLayerCount(&m_Form); };
    m_Selector->UpdateList(3);
    TCVSelectorItem* first = m_Selector->GetItem(0);
    // Makes sure the list is really filled again, with data on its rows, so that the empty list
    // below is the work of Clear. The pointer is not used after that call.
    ASSERT_NE(SelectorItemData(first), nullptr);
    m_Selector->Clear();
    EXPECT_EQ(m_Selector->GetCount(), 0);
    EXPECT_FALSE(m_Selector->ListView()->isEnabled());
}

TEST(SelectorCaption, FitsWholeOrEndsInAnEllipsisAtTheAvailableWidth)
{
    QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    auto upperWidth = [&](const QString& text) { return metrics.horizontalAdvance(text.toUpper()); };
    struct Case {
        QString Caption;
        int32_t Thumbnail;
    };
    const QString longName = QStringLiteral("eine sehr lange Ebenenbezeichnung mit vielen Wörtern");
    for (const Case& c : {Case{QStringLiteral("Ebene 1"), 26}, Case{longName, 26}, Case{longName, 34},
                          Case{longName, 42}, Case{QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"), 42}}) {
        // The thumbnail takes its width from the caption's room: 26, 34 and 42 leave 133, 125 and
        // 117 pixels.
        const int32_t available = 159 - c.Thumbnail;
        const QString fitted = FitSelectorCaption(font, c.Caption, c.Thumbnail);
        if (upperWidth(c.Caption) <= available) {
            EXPECT_EQ(fitted, c.Caption);
            continue;
        }
        ASSERT_TRUE(fitted.endsWith(QStringLiteral("..."))) << fitted.toStdString();
        const QString prefix = fitted.chopped(3);
        EXPECT_TRUE(c.Caption.startsWith(prefix));
        // At least two characters, so that taking one off below still leaves a real prefix to
        // measure.
        EXPECT_GE(prefix.size(), 2);
        // The shortest prefix that reaches the width.
        EXPECT_GE(upperWidth(prefix), available);
        EXPECT_LT(upperWidth(prefix.chopped(1)), available);
    }
    // Lower-case text that would fit as it stands is measured in upper case.
    QString narrow;
    while (metrics.horizontalAdvance(narrow + QLatin1Char('i')) <= 159 - 34)
        narrow += QLatin1Char('i');
    ASSERT_GT(upperWidth(narrow), 159 - 34);
    EXPECT_TRUE(FitSelectorCaption(font, narrow, 34).endsWith(QStringLiteral("...")));
    // No room at all.
    EXPECT_EQ(FitSelectorCaption(font, QStringLiteral("Ebene"), 159), QStringLiteral("..."));
}

TEST_F(LayerSelectorTest, RowsAreDrawnWithHighlightIndentLabelIconsAndThumbnails)
{
    const QImage image = Render();
    KeepPicture(image, QStringLiteral("layer_selector"));
    const int32_t h = m_Selector->GetThumbnailWidth();
    const int32_t red = RowOf(m_Red);
    const int32_t blue = RowOf(m_Blue);
    const int32_t group = RowOf(m_Group);
    const int32_t text = RowOf(FindLayer(QStringLiteral("Text")));
    // Active row: highlight behind the caption; an inactive member: light grey;
    // other rows: the window colour.
    EXPECT_EQ(RowPixel(image, red, 198, 1), Sys(clActiveCaption));
    EXPECT_EQ(RowPixel(image, blue, 198, 1), QColor(0xEA, 0xEA, 0xEA));
    EXPECT_EQ(RowPixel(image, text, 198, 1), Sys(clWindow));
    EXPECT_EQ(RowPixel(image, group, 198, 1), Sys(clWindow));
    // The red layer's label strip is inset on its active row; the thumbnail
    // of a member is indented by 20 pixels.
    EXPECT_EQ(RowPixel(image, red, 1, 1), QColor(0x80, 0xFF, 0x00));
    EXPECT_EQ(RowPixel(image, red, 0, 0), Sys(clActiveCaption));
    EXPECT_EQ(RowPixel(image, red, 20 + h / 2, h / 2), QColor(Qt::red));
    // Column 30 would be inside the thumbnail of a layer that is not indented, where pictures
    // start at 20. For the member it is still row background, as its picture starts at 40.
    EXPECT_EQ(RowPixel(image, blue, 20 + 10, h / 2), QColor(0xEA, 0xEA, 0xEA));
    EXPECT_EQ(RowPixel(image, blue, 40 + h / 2, h / 2), QColor(Qt::blue));
    // Position lock on the red row (light icon on the highlight), none on the blue.
    EXPECT_EQ(RowPixel(image, red, 189 + 4, (h - 12) / 2 + 6), QColor(Qt::white));
    EXPECT_EQ(RowPixel(image, blue, 189 + 4, (h - 12) / 2 + 6), QColor(0xEA, 0xEA, 0xEA));
    // The open eye (its dark pupil) on visible rows.
    EXPECT_EQ(RowPixel(image, text, 2 + 6, (h - 34) / 2 + 17), QColor(0x20, 0x50, 0xA0));
    // A group row: no thumbnail, the folder symbol right of the expander.
    EXPECT_EQ(RowPixel(image, group, 22 + 14 + 5, (h - 14) / 2 + 1 + 5), QColor(0xF0, 0xC0, 0x50));

    // While the update counter is raised nothing is drawn.
    m_Selector->BeginUpdate();
    // Asks for a repaint while the counter is raised; the red row then shows the window colour
    // instead of its highlight. EndUpdate has to follow the grab, or the rows would be painted
    // again before the picture is taken.
    m_Selector->ListView()->viewport()->update();
    const QImage frozen = Render();
    m_Selector->EndUpdate();
    EXPECT_EQ(RowPixel(frozen, red, 198, 1), Sys(clWindow));
}

// At the palette's smallest width the lock icon stays in view: the visible
// part of the row changes when the lock is taken off.
TEST_F(LayerSelectorTest, TheLockIconStaysInViewInANarrowList)
{
    m_Selector->setGeometry(10, 10, 150, 200);
    const QImage locked = Render();
    m_Red->SetLocks(0);
    // No UpdateList is needed, because the draw hook reads the locks when the row is painted.
    m_Selector->ListView()->viewport()->update();
    const QImage unlocked = Render();
    const int32_t h = m_Selector->GetThumbnailWidth();
    const int32_t red = RowOf(m_Red);
    TCVGaugeBar* gauge = m_Selector->GaugeBar();
    // The right edge of what can be seen, in row coordinates: the viewport less 2 pixels, and less
    // the gauge bar when that covers part of it.
    const int32_t right = m_Selector->ListView()->viewport()->width() - 2
                          - (gauge->isVisibleTo(m_Selector) ? gauge->width() : 0);
    // Guards the setup: the icon's usual place at column 189 has to be at least partly cut off, or
    // the test would pass without the icon having moved.
    ASSERT_LT(right, 189 + 10);
    int lockPixels = 0;
    for (int dx = right - 10; dx < right; ++dx)
        for (int dy = (h - 12) / 2; dy < (h - 12) / 2 + 12; ++dy)
            lockPixels += RowPixel(locked, red, dx, dy) != RowPixel(unlocked, red, dx, dy) ? 1 : 0;
    EXPECT_GT(lockPixels, 10);
}

TEST_F(LayerSelectorTest, ClickOnTheEyeTogglesVisibilityAndIsNoValidSelection)
{
    const int32_t textRow = RowOf(FindLayer(QStringLiteral("Text")));
    const int32_t h = m_Selector->GetThumbnailWidth();
    const QPoint p = m_Selector->ItemPosition(m_Selector->GetItem(textRow));
    // x + 4 and half the row height lie inside the eye box of the mouse-up hook. The press reports
    // an invalid selection, so red stays active, and the release then toggles the layer.
    Click(QPoint(p.x() + 4, p.y() + h / 2));
    ASSERT_FALSE(m_SelectEvents.empty());
    EXPECT_FALSE(m_SelectEvents.back().Valid);
    EXPECT_EQ(m_SelectEvents.back().Under, FindLayer(QStringLiteral("Text")));
    EXPECT_FALSE(FindLayer(QStringLiteral("Text"))->Visible());
    EXPECT_EQ(GetActiveLayerIndex(&m_Form), LayerIndex(m_Red));
    // Hidden now: the eye's pupil is gone.
    const QImage hidden = Render();
    EXPECT_NE(RowPixel(hidden, textRow, 2 + 6, (h - 34) / 2 + 17), QColor(0x20, 0x50, 0xA0));

    // A click beside the eye box selects the row and the owner activates it.
    m_SelectEvents.clear();
    // Column 120 is outside the eye box, so the layer becomes active but stays hidden.
    Click(InRow(textRow, 120));
    ASSERT_FALSE(m_SelectEvents.empty());
    EXPECT_TRUE(m_SelectEvents.back().Valid);
    EXPECT_EQ(GetActiveLayerIndex(&m_Form), LayerIndex(FindLayer(QStringLiteral("Text"))));
    EXPECT_FALSE(FindLayer(QStringLiteral("Text"))->Visible());

    // While updating, clicks tell nothing.
    m_SelectEvents.clear();
    m_Selector->BeginUpdate();
    Click(InRow(RowOf(m_Red), 120));
    m_Selector->EndUpdate();
    EXPECT_TRUE(m_SelectEvents.empty());
}

TEST_F(LayerSelectorTest, ExpandingAGroupThroughTheOwnerBringsItsMembersBack)
{
    // The build hook looks at the member's own flag, so the missing blue row shows that this call
    // reaches the group's members too.
    SetGroupExpanded(&m_Form, LayerIndex(m_Group), false);
    m_Selector->UpdateList(3);
    ASSERT_EQ(RowOf(m_Blue), -1);
    const QImage collapsed = Render();
    const int32_t h = m_Selector->GetThumbnailWidth();
    SetGroupExpanded(&m_Form, LayerIndex(m_Group), true);
    m_Selector->UpdateList(2);
    EXPECT_EQ(RowOf(m_Blue), RowOf(m_Group) + 1);
    const QImage expanded = Render();
    // The expander shows the other cell.
    const int32_t group = RowOf(m_Group);
    bool differs = false;
    for (int y = 0; y < 14 && !differs; ++y)
        for (int x = 0; x < 14 && !differs; ++x)
            differs = RowPixel(collapsed, group, 22 + x, (h - 14) / 2 + y) !=
                      RowPixel(expanded, group, 22 + x, (h - 14) / 2 + y);
    EXPECT_TRUE(differs);
}

TEST_F(LayerSelectorTest, ContextMenuDoubleClickAndKeys)
{
    // Row pointers can be kept here because none of the actions in this test rebuilds the list.
    std::vector<TCVSelectorItem*> popups;
    std::vector<TCVSelectorItem*> doubles;
    std::vector<uint16_t> keys;
    m_Selector->OnListViewContextPopup = [&](QObject* sender, TCVSelectorItem* item, const QPoint&) {
        EXPECT_EQ(sender, m_Selector->ListView());
        popups.push_back(item);
    };
    m_Selector->OnListViewDblClick = [&](QObject*, TCVSelectorItem* item, const QPoint&) { doubles.push_back(item); };
    m_Selector->OnListViewKeyPress = [&](QObject*, uint16_t& key, Qt::KeyboardModifiers) { keys.push_back(key); };

    QWidget* viewport = m_Selector->ListView()->viewport();
    const QPoint onRow = InRow(0);
    ToWindow(onRow);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
    // Sent straight to the viewport, with the cursor moved there beforehand. A menu request below
    // the last row is reported as well, with a null item, and both events count as handled.
    QApplication::sendEvent(viewport, &menu);
    EXPECT_TRUE(menu.isAccepted());
    const QPoint below(20, viewport->height() - 2);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, below, viewport->mapToGlobal(below));
    QApplication::sendEvent(viewport, &empty);
    EXPECT_TRUE(empty.isAccepted());
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0], m_Selector->GetItem(0));
    EXPECT_EQ(popups[1], nullptr);

    ToWindow(InRow(1));
    QTest::mouseDClick(m_Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, ToWindow(InRow(1)));
    ASSERT_FALSE(doubles.empty());
    EXPECT_EQ(doubles.back(), m_Selector->GetItem(1));

    // Keys go to the owner; characters select nothing.
    const int32_t selectedBefore = m_Selector->ListView()->row(m_Selector->ListView()->selectedItems().value(0));
    m_Selector->ListView()->setFocus();
    // H and G are the first letters of Hintergrund and Gruppe, two of the rows. The type-ahead
    // search built into Qt's list would jump to them; here the selection has to stay where it was.
    QTest::keyClick(m_Selector->ListView(), Qt::Key_H);
    QTest::keyClick(m_Selector->ListView(), Qt::Key_G);
    EXPECT_EQ(keys, (std::vector<uint16_t>{uint16_t('H'), uint16_t('G')}));
    EXPECT_EQ(m_Selector->ListView()->row(m_Selector->ListView()->selectedItems().value(0)), selectedBefore);
}

namespace {

// Collects what the drag hooks report. Ends holds drops inside the list, where a null destination
// means behind the last row. Externals holds drops outside it, where a null widget means that no
// control took the row.
struct DragLog {
    int Asked = 0;
    std::vector<std::pair<TCVSelectorItem*, TCVSelectorItem*>> Ends;
    std::vector<std::pair<TCVSelectorItem*, QWidget*>> Externals;
};

} // namespace

TEST_F(LayerSelectorTest, DraggingRowsReportsWhereTheyWereDropped)
{
    m_Selector->setGeometry(10, 10, 240, 300);
    auto* trash = new QPushButton(QStringLiteral("Papierkorb"), m_Window.get());
    trash->setGeometry(10, 340, 100, 40);
    trash->setAcceptDrops(true);
    auto* plain = new QPushButton(QStringLiteral("Neu"), m_Window.get());
    plain->setGeometry(200, 340, 100, 40);
    trash->show();
    plain->show();

    DragLog log;
    bool allowSource = true;
    bool allowEndZone = true;
    m_Selector->OnListViewAllowDragging = [&](bool& allow, TCVSelectorItem*& source) {
        ++log.Asked;
        // The permission arrives as false, so a drag starts only if the owner agrees. The
        // background, index 0, is always refused.
        EXPECT_FALSE(allow);
        allow = allowSource && LayerIndex(LayerOf(source)) != 0;
    };
    m_Selector->OnListViewDraggingOver = [&](TCVSelectorItem*& destination, bool& allow) {
        // Only the end zone, reported as a null destination, is decided here. For a real row the
        // selector's own answer is left as it is.
        if (destination == nullptr)
            allow = allowEndZone;
    };
    m_Selector->OnListViewEndDragging = [&](TCVSelectorItem*& source, TCVSelectorItem*& destination) {
        log.Ends.push_back({source, destination});
    };
    m_Selector->OnListViewEndDraggingExternal = [&](TCVSelectorItem*& source, QWidget*& destination) {
        log.Externals.push_back({source, destination});
    };
    QWidget* viewport = m_Selector->ListView()->viewport();
    // The centre of a control in the window, expressed in viewport coordinates. It may lie outside
    // the viewport; ToWindow maps it back.
    auto inWindow = [&](QWidget* w) { return viewport->mapFrom(m_Window.get(), w->geometry().center()); };
    const int32_t h = m_Selector->GetThumbnailWidth();
    const int32_t last = m_Selector->GetCount() - 1;
    const QRect lastRect = m_Selector->ListView()->visualItemRect(m_Selector->GetItem(last));
    // Half a row below the last one, while emptySpace is two full rows further down. With h = 34
    // that is 18 and 88 pixels below the row's bottom line.
    const QPoint endZone(100, lastRect.bottom() + 1 + h / 2);
    const QPoint emptySpace(100, lastRect.bottom() + 1 + 2 * (h + 1) + h / 2);
    // The point still has to be inside the list, or the drop would count as one outside it.
    ASSERT_LT(emptySpace.y(), viewport->height());

    // Row 0 onto row 2.
    Press(InRow(0));
    // Moving 30 pixels sideways starts the drag while the cursor is still on the source row.
    Move(InRow(0, 130));
    ASSERT_NE(m_Selector->DragObject(), nullptr);
    EXPECT_EQ(m_Selector->DragSource(), m_Selector->GetItem(0));
    EXPECT_EQ(m_Selector->DragObject()->Selector(), m_Selector);
    EXPECT_EQ(m_Selector->DragObject()->DragImage().size(), QSize(201, h));
    Move(InRow(2));
    EXPECT_EQ(m_Selector->DropTarget(), m_Selector->GetItem(2));
    Release(InRow(2));
    ASSERT_EQ(log.Ends.size(), 1u);
    EXPECT_EQ(log.Ends[0].first, m_Selector->GetItem(0));
    EXPECT_EQ(log.Ends[0].second, m_Selector->GetItem(2));
    EXPECT_EQ(m_Selector->DragObject(), nullptr);
    EXPECT_EQ(m_Selector->DragSource(), nullptr);

    // Over itself: painted in the drag colour with the marker line on top.
    Press(InRow(1));
    Move(InRow(1, 130));
    Move(InRow(1, 150));
    EXPECT_EQ(m_Selector->DropTarget(), m_Selector->GetItem(1));
    const QImage over = Render();
    KeepPicture(over, QStringLiteral("layer_selector_drag"));
    EXPECT_EQ(RowPixel(over, 1, 198, h / 2), QColor(0xF5, 0xDB, 0x95));
    EXPECT_EQ(RowPixel(over, 1, 198, 1), QColor(Qt::black));
    Release(InRow(1, 150));
    EXPECT_EQ(log.Ends.back(), std::make_pair(m_Selector->GetItem(1), m_Selector->GetItem(1)));

    // The end zone below the last row, allowed and refused; empty space further down.
    struct ZoneCase {
        QPoint At;
        bool Allow;
        bool Delivered;
    };
    // The zone is about one row high. The third case is allowed by the owner and still not
    // delivered, because the point lies below the zone.
    for (const ZoneCase c : {ZoneCase{endZone, true, true}, ZoneCase{endZone, false, false},
                             ZoneCase{emptySpace, true, false}}) {
        allowEndZone = c.Allow;
        const size_t before = log.Ends.size();
        Press(InRow(0));
        Move(InRow(0, 130));
        Move(c.At);
        EXPECT_EQ(m_Selector->DropAfterLast(), c.Delivered);
        // The marker for a drop behind the last row is the bottom line of that row, h - 1.
        if (c.Delivered)
            EXPECT_EQ(RowPixel(Render(), last, 198, h - 1), QColor(Qt::black));
        Release(c.At);
        ASSERT_EQ(log.Ends.size(), before + (c.Delivered ? 1 : 0));
        if (c.Delivered)
            EXPECT_EQ(log.Ends.back(), std::make_pair(m_Selector->GetItem(0), static_cast<TCVSelectorItem*>(nullptr)));
    }
    // A drop refused within the list is not passed on as an external one.
    EXPECT_TRUE(log.Externals.empty());

    // Outside the list: a control that takes drops is the target, any other none.
    for (QWidget* target : {static_cast<QWidget*>(trash), static_cast<QWidget*>(plain)}) {
        Press(InRow(0));
        Move(InRow(0, 130));
        Move(inWindow(target));
        EXPECT_EQ(m_Selector->DropTarget(), nullptr);
        Release(inWindow(target));
        ASSERT_FALSE(log.Externals.empty());
        EXPECT_EQ(log.Externals.back().first, m_Selector->GetItem(0));
        EXPECT_EQ(log.Externals.back().second, target == trash ? target : nullptr);
    }
    // Escape cancels: dropped nowhere.
    const size_t ends = log.Ends.size();
    Press(InRow(0));
    Move(InRow(0, 130));
    QTest::keyClick(m_Selector->ListView(), Qt::Key_Escape);
    EXPECT_EQ(m_Selector->DragObject(), nullptr);
    EXPECT_EQ(log.Externals.back().second, nullptr);
    // The button is still down after Escape, and letting it go over row 2 must not count as a
    // drop.
    Release(InRow(2));
    EXPECT_EQ(log.Ends.size(), ends);

    // The owner refuses the source (the background row cannot move): no drag.
    const size_t externals = log.Externals.size();
    const int32_t bottom = m_Selector->GetCount() - 1;
    // The last row is the layer with index 0, which the permission hook turns down. The moves that
    // follow must not start a drag either.
    Press(InRow(bottom));
    Move(InRow(bottom, 130));
    EXPECT_EQ(m_Selector->DragObject(), nullptr);
    Move(InRow(0));
    Release(InRow(0));
    allowSource = false;
    Press(InRow(0));
    Move(InRow(0, 130));
    EXPECT_EQ(m_Selector->DragObject(), nullptr);
    Release(InRow(2));
    EXPECT_EQ(log.Ends.size(), ends);
    EXPECT_EQ(log.Externals.size(), externals);
    EXPECT_GE(log.Asked, 2);
}
