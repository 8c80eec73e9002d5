#pragma once
// The list of an undo history: one row per step with an icon and a caption.
// The control knows nothing of documents; it asks for the entries, their look
// and their captions through its events, and reports a click on an entry.

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPainter;
class TCVGaugeBar;

// The look of one entry.
struct TCVUndoHistorySelectorDrawingItemResult
{
    bool Selected = false;
    bool Enabled = false;
};
static_assert(sizeof(TCVUndoHistorySelectorDrawingItemResult) == 2);

// The icons of the entries: the normal icons in the first half, their grey
// twins in the second half, all of one size.
struct TCVUndoHistoryIconList
{
    std::vector<QPixmap> Images;
    int32_t Width = 16;
    int32_t Height = 16;
    int32_t Count() const { return int32_t(Images.size()); }
};

class TCVCustomUndoHistorySelector : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomUndoHistorySelector(QWidget* parent = nullptr);
    ~TCVCustomUndoHistorySelector() override;

    std::function<void(QObject* sender, int32_t& itemCount)> OnListViewMeasureItem;
    std::function<void(int32_t itemIndex, QString& caption, void*& data, int32_t& iconIndex, bool& active)>
        OnListViewBuildItem;
    std::function<void(QObject* sender)> OnListViewUpdateActiveItem;
    std::function<void(bool& allowDrawing)> OnListViewAllowDrawing;
    std::function<void(QListWidgetItem* item, TCVUndoHistorySelectorDrawingItemResult& result)> OnListViewDrawItem;
    std::function<void(QListWidgetItem* item, QString& caption)> OnListViewGetItemCaption;
    std::function<void(QObject* sender, QListWidgetItem* selectedItem, QListWidgetItem* itemUnderCursor,
                       const QPoint& mousePos)>
        OnListViewSelectItem;

    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate() { --m_UpdateCount; }
    int32_t UpdateCount() const { return m_UpdateCount; }

    // Empties the list and fills it again through the events.
    void Rebuild();
    // Rewrites the present entries in place (same count).
    void Refresh();
    // Removes every entry and disables the list.
    void Clear();
    int32_t GetItemCount() const;
    // The caption fitted to the list's width: the shortest prefix of at least
    // two characters whose upper-case width reaches the budget, then "...".
    QString ShortenCaption(const QString& text, bool narrow) const;

    QColor FrameColor() const { return m_FrameColor; }
    void SetFrameColor(const QColor& colour);
    const TCVUndoHistoryIconList* IconList() const { return m_IconList; }
    void SetIconList(const TCVUndoHistoryIconList* icons);

    QListWidget* ListView() const { return m_List; }
    TCVGaugeBar* GaugeBar() const { return m_Bar; }
    QListWidgetItem* Item(int32_t index) const;
    // The data pointer given to the entry when it was built.
    static void* ItemData(const QListWidgetItem* item);
    static int32_t ItemIconIndex(const QListWidgetItem* item);

    // Draws one entry (the list's own drawing is off).
    void DrawItem(QPainter& painter, QListWidgetItem* item, const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateBarVisibility();
    void ScrollToActive(int32_t activeIndex);
    void SelectionChanged();
    // Asks for the entry at the index and writes it into the item; true
    // when it is the active entry.
    bool BuildItem(int32_t index, QListWidgetItem* item);

    QListWidget* m_List = nullptr;
    TCVGaugeBar* m_Bar = nullptr;
    int32_t m_UpdateCount = 0;
    QColor m_FrameColor = Qt::black;
    const TCVUndoHistoryIconList* m_IconList = nullptr;
    QPoint m_LastPress;
    bool m_HasPress = false;
};

class TCVUndoHistorySelector : public TCVCustomUndoHistorySelector
{
    Q_OBJECT

public:
    using TCVCustomUndoHistorySelector::TCVCustomUndoHistorySelector;
};
