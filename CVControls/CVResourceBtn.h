#pragma once

// The preset picker button: a panel showing the preview of the active item of
// a list, with an arrow that drops down a list of pictures and captions from
// which the user chooses another item. The pop-up's height can be dragged and
// is kept across openings; a second picker can mirror the active item.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVGaugeBar.h"
#include "CVControls/CVPopupForm.h"

#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TCVPresetImageList;

class TCVCustomResourceBtn : public QFrame
{
    Q_OBJECT

public:
    explicit TCVCustomResourceBtn(QWidget* parent = nullptr);
    ~TCVCustomResourceBtn() override;

    const QStringList& Items() const { return m_Items; }
    void SetItems(const QStringList& items) { m_Items = items; }
    // Not owned; item i shows image i.
    const TCVPresetImageList* ListImageList() const { return m_ListImageList; }
    void SetListImageList(const TCVPresetImageList* images);
    int32_t ActiveItem() const { return m_ActiveItem; }
    // Asks OnAllowEdit; clamps to 0, then to Items.Count - 1 (an empty list
    // gives -1); a new value is passed on to the child picker, whose preview
    // is not redrawn meanwhile. The preview is redrawn in every case.
    void SetActiveItem(int32_t value);
    void SyncChildButton();
    int32_t ButtonWidth() const { return m_ButtonWidth; }
    void SetButtonWidth(int32_t width);
    int32_t PopupHeight() const { return m_PopupHeight; }
    void SetPopupHeight(int32_t height) { m_PopupHeight = height; }
    int32_t PopupWidth() const { return m_PopupWidth; }
    bool PreviewStretchDraw() const { return m_PreviewStretchDraw; }
    void SetPreviewStretchDraw(bool on);
    bool CustomPreviewDraw() const { return m_CustomPreviewDraw; }
    void SetCustomPreviewDraw(bool on) { m_CustomPreviewDraw = on; }
    int32_t PreviewOffset() const { return m_PreviewOffset; }
    void SetPreviewOffset(int32_t offset) { m_PreviewOffset = offset; }
    bool PreviewFrame() const { return m_PreviewFrame; }
    void SetPreviewFrame(bool on) { m_PreviewFrame = on; }
    TClassColor PreviewFrameColor() const { return m_PreviewFrameColor; }
    void SetPreviewFrameColor(TClassColor colour) { m_PreviewFrameColor = colour; }
    bool MenuButton() const { return m_MenuButton; }
    void SetMenuButton(bool on) { m_MenuButton = on; }
    TClassColor MenuButtonColor() const { return m_MenuButtonColor; }
    void SetMenuButtonColor(TClassColor colour) { m_MenuButtonColor = colour; }
    bool Menu3DButton() const { return m_Menu3DButton; }
    void SetMenu3DButton(bool on) { m_Menu3DButton = on; }
    QMenu* PopupMenu() const { return m_PopupMenu; }
    void SetPopupMenu(QMenu* menu) { m_PopupMenu = menu; }
    Qt::CursorShape ListViewCursor() const { return m_ListViewCursor; }
    void SetListViewCursor(Qt::CursorShape shape) { m_ListViewCursor = shape; }
    TCVCustomResourceBtn* ChildResourceBtn() const { return m_ChildResourceBtn; }
    void SetChildResourceBtn(TCVCustomResourceBtn* child) { m_ChildResourceBtn = child; }

    bool DroppedDown() const { return m_DroppedDown; }
    bool PreviewRedrawAllowed() const { return m_AllowPreviewRedraw; }
    TCVExpandButton* ArrowButton() const { return m_Arrow; }
    // The open pop-up and its list and bar; nullptr while closed.
    TPopupForm* Popup() const { return m_Popup; }
    QListWidget* PopupList() const { return m_List; }
    TCVGaugeBar* PopupGaugeBar() const { return m_GaugeBar; }
    bool PopupResizing() const { return m_Resizing; }

    void DropDown();
    void ClosePopup(QObject* sender);
    // How far short of the list's width a row's fill ends.
    virtual int32_t ListRowFillLess() const { return 17; }
    // The tallest pop-up the items need: Count x (image height + 1) + 1 + 20.
    int32_t PopupContentHeight() const;

    std::function<void(TCVCustomResourceBtn* sender, QImage& buffer)> OnCustomDrawPreview;
    std::function<void(QObject* sender)> OnShowPanel;
    std::function<void(QObject* sender)> OnHidePanel;
    TAllowEditEvent OnAllowEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

    void DrawPreview(QPainter& painter);
    // Asks for a repaint of the preview (and the child's) while redraws are allowed.
    void RedrawPreview();

    // What the pickers built on this one change of the pop-up. The list's
    // panel lies at ListPanelOrigin, pop-up width - 30 wide and pop-up height
    // - ListPanelHeightLess high; ContentHeightExtra is what the pop-up needs
    // besides the rows.
    virtual int32_t PopupMinimumHeight() const { return 122; }
    virtual QPoint ListPanelOrigin() const { return {8, 8}; }
    virtual int32_t ListPanelHeightLess() const { return 16; }
    virtual int32_t ContentHeightExtra() const { return 20; }
    virtual int32_t ListPanelWidthLess() const { return 30; }
    // The width of the pop-up about to open.
    virtual int32_t PopupWidthToOpen() { return m_PopupWidth; }
    // Whether the pop-up has the size grip, the resizing and the menu button
    // (its height then capped by the content).
    virtual bool PopupResizable() const { return true; }
    virtual bool HasGaugeBar() const { return true; }
    // Builds the controls above the list (the list exists already).
    virtual void BuildExtraContent() {}
    // Runs once the pop-up's content is complete, before it is shown.
    virtual void ContentBuilt() {}
    // The list reported row as selected (never re-entered): takes it directly.
    virtual void ListRowSelected(int32_t row) { m_ActiveItem = row; }
    // Whether a release over a list item closes the pop-up.
    virtual bool CloseOnListRelease() const { return true; }
    // Fires OnHidePanel after a closing (the pickers without one skip it).
    virtual void HidePanel(QObject* sender);
    // Paints the preview image (the frame and the child follow).
    virtual void DrawPreviewImage(QPainter& painter);
    // The preview as the owner paints it: the buffer, (Width - ButtonWidth - 2)
    // x (Height - 2), handed to the handler and drawn at (1, 1); nothing
    // without a handler.
    void DrawOwnerPreview(QPainter& painter, const std::function<void(QObject*, QImage&)>& handler);
    // Stores the active item as the list's own choice does (no permission asked).
    void StoreActiveItem(int32_t value) { m_ActiveItem = value; }

private:
    void ArrowClicked();
    void PlaceArrow();
    void BuildContent();
    void DestroyPopup();
    void ClosingMessage(const TCVMessage& message);
    void PressOutsidePopup(const QPoint& global, Qt::MouseButton button);
    void ListSelectionChanged();
    void ListMouseReleased(const QPoint& position);
    void PaintPopup(QPainter& painter);
    void PopupMouseDown(QMouseEvent* event);
    void PopupMouseMove(QMouseEvent* event);
    void PopupMouseUp(QMouseEvent* event);
    void PopupResized();
    // The height the pop-up may take for a wanted height.
    int32_t AllowedPopupHeight(int32_t wanted) const;
    bool NearScreenBottom() const;
    // 1 top strip, 2 grip, 3 bottom strip, 0 none (active zones only).
    int32_t ResizeZoneAt(const QPoint& position) const;
    QRect MenuButtonRect() const;
    QRect GripRect() const;

    QStringList m_Items;
    const TCVPresetImageList* m_ListImageList = nullptr;
    int32_t m_ActiveItem = 0;
    int32_t m_ButtonWidth = 15;
    int32_t m_PopupHeight = 195;
    int32_t m_PopupWidth = 250;
    bool m_PreviewStretchDraw = false;
    bool m_CustomPreviewDraw = false;
    int32_t m_PreviewOffset = 0;
    bool m_PreviewFrame = false;
    TClassColor m_PreviewFrameColor = clBlack;
    bool m_MenuButton = false;
    TClassColor m_MenuButtonColor = TClassColor(0x808080);
    bool m_Menu3DButton = false;
    QPointer<QMenu> m_PopupMenu;
    Qt::CursorShape m_ListViewCursor = Qt::ArrowCursor;
    QPointer<TCVCustomResourceBtn> m_ChildResourceBtn;

    bool m_DroppedDown = false;
    bool m_AllowPreviewRedraw = true;
    int32_t m_SelectionReentry = 0;
    QImage m_PreviewBuffer;
    QPixmap m_MenuBitmap;
    TCVExpandButton* m_Arrow;
    QPointer<TPopupForm> m_Popup;
    QPointer<QFrame> m_Panel;
    QPointer<QListWidget> m_List;
    QPointer<TCVGaugeBar> m_GaugeBar;
    bool m_Resizing = false;
    bool m_ResizeTop = false;
    QPoint m_ResizeStartCursor;
    int32_t m_ResizeStartTop = 0;
    int32_t m_ResizeStartHeight = 0;
};

class TCVResourceBtn : public TCVCustomResourceBtn
{
    Q_OBJECT

public:
    using TCVCustomResourceBtn::TCVCustomResourceBtn;
};
