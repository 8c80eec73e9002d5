#pragma once

// The painted tab strip: a row of rounded tabs along the bottom edge of the
// control, drawn anti-aliased with vertical gradients, neighbouring tabs
// overlapping by the width of their flanks. Tabs may carry an image, a close
// cross and a modified state; a list-menu button at the right end and a pair
// of scroll arrows are optional.

#include "CVControls/CVControlsLib.h"

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
struct TCVPresetImageList;
class TCVTabSet2;

enum TScrollButton : uint8_t { sbLeft, sbRight };

using TScrollButtonClickEvent = std::function<void(QObject* sender, TScrollButton button)>;

// A caption font with its colour (the class library keeps both in one font).
struct TCVTabFont
{
    QFont Font;
    TClassColor Color = clBlack;
};

class TCVTab2
{
public:
    TCVTab2(TCVTabSet2* owner, int32_t index) : m_Owner(owner), m_Index(index) {}

    int32_t Index() const { return m_Index; }
    const QString& Caption() const { return m_Caption; }
    void SetCaption(const QString& caption);
    bool Selected() const { return m_Selected; }
    // Selecting clears the other tabs first (each change is notified), then
    // notifies the strip.
    void SetSelected(bool selected);
    bool Modified() const { return m_Modified; }
    void SetModified(bool modified);
    int32_t ImageIndex() const { return m_ImageIndex; }
    void SetImageIndex(int32_t index);
    intptr_t Data() const { return m_Data; }
    void SetData(intptr_t data) { m_Data = data; }
    // Written by the layout.
    int32_t Left() const { return m_Left; }
    int32_t Width() const { return m_Width; }

private:
    friend class TCVTabSet2;
    friend class TCVTab2List;

    TCVTabSet2* m_Owner;
    int32_t m_Index;
    QString m_Caption;
    bool m_Selected = false;
    bool m_Modified = false;
    int32_t m_ImageIndex = -1;
    intptr_t m_Data = 0;
    int32_t m_Left = 0;
    int32_t m_Width = 0;
};

using TTabChangedEvent = std::function<void(QObject* sender, int32_t oldIndex, int32_t newIndex)>;
using TTabSelectedEvent = std::function<void(QObject* sender, TCVTab2* tab, bool selected)>;
using TTabCloseEvent = std::function<void(QObject* sender, TCVTab2* tab)>;
using TBeforeShowPopupMenuEvent = std::function<void(QObject* sender, TCVTab2* tab, const QPoint& mousePos)>;

// The strip's tabs, in order.
class TCVTab2List
{
public:
    explicit TCVTab2List(TCVTabSet2* owner) : m_Owner(owner) {}

    int32_t Count() const { return static_cast<int32_t>(m_Items.size()); }
    TCVTab2* GetItem(int32_t index) const;
    TCVTab2* Add();
    void Delete(int32_t index);
    void Clear();

private:
    TCVTabSet2* m_Owner;
    std::vector<std::unique_ptr<TCVTab2>> m_Items;
};

// Two 16 x 16 arrow buttons side by side; an arrow is shown only while the
// position can move that way.
class TCVTab2Scroller : public QWidget
{
    Q_OBJECT

public:
    explicit TCVTab2Scroller(QWidget* parent = nullptr);

    int32_t Min() const { return m_Min; }
    // Taken only below Max.
    void SetMin(int32_t value);
    int32_t Max() const { return m_Max; }
    // Taken only when not below Min.
    void SetMax(int32_t value);
    int32_t Position() const { return m_Position; }
    // Clamped into Min..Max.
    void SetPosition(int32_t value);
    int32_t Change() const { return m_Change; }
    void SetChange(int32_t value) { m_Change = value; }
    TClassColor DownColor() const { return m_DownColor; }
    void SetDownColor(TClassColor colour);
    TClassColor DownBorder() const { return m_DownBorder; }
    void SetDownBorder(TClassColor colour) { m_DownBorder = colour; }
    TClassColor ArrowColor() const { return m_ArrowColor; }
    void SetArrowColor(TClassColor colour);

    // Whether the button can scroll now.
    bool CanScroll(TScrollButton button) const;
    // The held button (-1 none) and whether the mouse is inside it.
    int32_t HeldButton() const { return m_Held; }
    bool MouseInside() const { return m_MouseInside; }

    TScrollButtonClickEvent OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Press(int32_t x);

    int32_t m_Min = 0;
    int32_t m_Max = 0;
    int32_t m_Position = 0;
    int32_t m_Change = 1;
    TClassColor m_DownColor = TClassColor(0xEFBEC6);
    TClassColor m_DownBorder = TClassColor(0xDA6A7E);
    TClassColor m_ArrowColor = clBlack;
    int32_t m_Held = -1;
    bool m_MouseInside = false;
};

class TCVTabSet2 : public QWidget
{
    Q_OBJECT

public:
    explicit TCVTabSet2(QWidget* parent = nullptr);
    ~TCVTabSet2() override;

    TCVTab2List& Tabs() { return m_Tabs; }
    const TCVTab2List& Tabs() const { return m_Tabs; }
    // Appends a tab, repaints and returns it.
    TCVTab2* AddTab(const QString& caption, int32_t imageIndex, intptr_t data);

    int32_t TabIndex() const { return m_TabIndex; }
    // Throws ECVException "Tab index out of bounds" for a value below -1 or not
    // below the tab count. A different value fires OnTabChanged(old, new), then
    // -1 clears every tab's selection and any other value selects that tab.
    void SetTabIndex(int32_t value);
    // The tab at TabIndex, nullptr when there is none.
    TCVTab2* GetActiveTab() const;
    // Left = the tab's left, top = client height - TabHeight, width = the
    // tab's width, bottom = client height; empty for no tab.
    QRect GetTabRect(const TCVTab2* tab) const;

    int32_t TabHeight() const { return m_TabHeight; }
    void SetTabHeight(int32_t value);
    int32_t EdgeWidth() const { return m_EdgeWidth; }
    void SetEdgeWidth(int32_t value);
    int32_t MaxTabWidth() const { return m_MaxTabWidth; }
    void SetMaxTabWidth(int32_t value);
    bool CloseTab() const { return m_CloseTab; }
    void SetCloseTab(bool on);
    bool ShowScroller() const { return m_ShowScroller; }
    void SetShowScroller(bool on);
    // Not owned; ImageIndex picks the image.
    const TCVPresetImageList* Images() const { return m_Images; }
    void SetImages(const TCVPresetImageList* images);

    const TCVTabFont& Font() const { return m_Font; }
    void SetFont(const TCVTabFont& font);
    const TCVTabFont& SelectedFont() const { return m_SelectedFont; }
    void SetSelectedFont(const TCVTabFont& font);
    const TCVTabFont& ModifiedFont() const { return m_ModifiedFont; }
    void SetModifiedFont(const TCVTabFont& font);

    TClassColor TabBorderColor() const { return m_TabBorderColor; }
    // Also sets the base line's colour.
    void SetTabBorderColor(TClassColor colour);
    TClassColor BaseLineColor() const { return m_BaseLineColor; }
    // The base line's colour alone.
    void SetBaseLineColor(TClassColor colour);
    TClassColor TabStartColor() const { return m_TabStartColor; }
    void SetTabStartColor(TClassColor colour);
    TClassColor TabStopColor() const { return m_TabStopColor; }
    void SetTabStopColor(TClassColor colour);
    TClassColor SelectedTabStartColor() const { return m_SelectedTabStartColor; }
    void SetSelectedTabStartColor(TClassColor colour);
    TClassColor SelectedTabStopColor() const { return m_SelectedTabStopColor; }
    void SetSelectedTabStopColor(TClassColor colour);
    TClassColor ModifiedTabStartColor() const { return m_ModifiedTabStartColor; }
    void SetModifiedTabStartColor(TClassColor colour);
    TClassColor ModifiedTabStopColor() const { return m_ModifiedTabStopColor; }
    void SetModifiedTabStopColor(TClassColor colour);
    TClassColor BackgroundStartColor() const { return m_BackgroundStartColor; }
    void SetBackgroundStartColor(TClassColor colour);
    TClassColor BackgroundStopColor() const { return m_BackgroundStopColor; }
    void SetBackgroundStopColor(TClassColor colour);
    TClassColor TabCloseColor() const { return m_TabCloseColor; }
    void SetTabCloseColor(TClassColor colour);
    TClassColor ArrowColor() const { return m_ArrowColor; }
    void SetArrowColor(TClassColor colour);

    // Its presence shows the list-menu button.
    QMenu* ListMenu() const { return m_ListMenu; }
    void SetListMenu(QMenu* menu);
    bool MaintainMenu() const { return m_MaintainMenu; }
    void SetMaintainMenu(bool on) { m_MaintainMenu = on; }
    QMenu* PopupMenu() const { return m_PopupMenu; }
    void SetPopupMenu(QMenu* menu) { m_PopupMenu = menu; }

    // The index of the first visible tab and the number of tabs that fit, as
    // the last layout left them.
    int32_t FirstVisibleTab() const { return m_FirstVisible; }
    int32_t FittingTabCount() const { return m_FittingCount; }
    TCVTab2* HotCloseTab() const { return m_HotTab; }
    TCVTab2Scroller* Scroller() const { return m_Scroller; }

    // Lays the tabs out from the first visible one and sets the scroller's
    // range (run at the start of every paint).
    void LayoutTabs();
    // The font whose "WOWOWOWOWOWOWOW" is widest of the three, the modified
    // font winning ties, then the selected one.
    const TCVTabFont& MeasuringFont() const;
    // The caption as the tab shows it: cut with an ellipsis where the tab is
    // too narrow for it.
    QString ShownCaption(const TCVTab2& tab) const;
    // Hit tests; nullptr when no tab is there.
    TCVTab2* TabAtPos(const QPoint& position) const;
    QRect CloseRect(const TCVTab2* tab) const;
    QRect ListMenuRect() const;

    // Translates every non-empty caption and the hint (called by the form
    // translation).
    Q_INVOKABLE void TranslateTexts();

    TTabChangedEvent OnTabChanged;
    TTabSelectedEvent OnTabSelected;
    TTabCloseEvent OnTabClose;
    TScrollButtonClickEvent OnScrollButtonClick;
    TBeforeShowPopupMenuEvent OnBeforeShowPopupMenu;
    // A left click (press and release inside the strip), before the release's
    // own handling (close cross, list menu).
    std::function<void(QObject* sender)> OnClick;

protected:
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class TCVTab2;
    friend class TCVTab2List;

    void TabSelectionChanged(TCVTab2* tab);
    void TabsChanged();
    void ScrollerClicked(TScrollButton button);
    void PlaceScroller();
    void DrawTab(QPainter& painter, const TCVTab2& tab, const QRect& rect);
    const TCVTabFont& CaptionFont(const TCVTab2& tab) const;
    int32_t TabImageWidth(const TCVTab2& tab) const;
    int32_t CaptionLeft(const TCVTab2& tab, const QRect& rect) const;
    template <typename T>
    void Store(T& field, const T& value);

    TCVTab2List m_Tabs;
    int32_t m_TabIndex = -1;
    int32_t m_TabHeight = 24;
    int32_t m_EdgeWidth = 20;
    int32_t m_MaxTabWidth = 0;
    bool m_CloseTab = false;
    bool m_ShowScroller = false;
    bool m_LeftPressed = false;  // a left press in the strip waits for its release
    const TCVPresetImageList* m_Images = nullptr;
    TCVTabFont m_Font;
    TCVTabFont m_SelectedFont;
    TCVTabFont m_ModifiedFont;
    TClassColor m_TabBorderColor = TClassColor(0x808080);
    TClassColor m_BaseLineColor = TClassColor(0x808080);
    TClassColor m_TabStartColor = TClassColor(0xCCCCCC);
    TClassColor m_TabStopColor = TClassColor(0x9A9A9A);
    TClassColor m_SelectedTabStartColor = TClassColor(0xEBEBEB);
    TClassColor m_SelectedTabStopColor = clBtnFace;
    TClassColor m_ModifiedTabStartColor = TClassColor(0xA19078);
    TClassColor m_ModifiedTabStopColor = TClassColor(0xA19078);
    TClassColor m_BackgroundStartColor = TClassColor(0x9C9C9C);
    TClassColor m_BackgroundStopColor = TClassColor(0x828282);
    TClassColor m_TabCloseColor = TClassColor(0xB8AFA9);
    TClassColor m_ArrowColor = clBlack;
    QPointer<QMenu> m_ListMenu;
    bool m_MaintainMenu = false;
    QPointer<QMenu> m_PopupMenu;

    int32_t m_FirstVisible = 0;
    int32_t m_FittingCount = 0;
    // The tabs the last layout reached, from the first visible one.
    int32_t m_LaidOutCount = 0;
    TCVTab2* m_HotTab = nullptr;
    TCVTab2Scroller* m_Scroller = nullptr;
    QPixmap m_ListGlyph;
};
