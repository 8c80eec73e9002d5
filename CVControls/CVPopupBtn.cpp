#include "CVControls/CVPopupBtn.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int32_t PopupMinHeight = 122;
constexpr int32_t PopupMaxHeight = 2000;

} // namespace

TCVCustomPopupBtn::TCVCustomPopupBtn(QWidget* parent) : TCVSpeedButton(parent)
{
    InstallPopupMessageFilter();
    connect(this, &QAbstractButton::clicked, this, [this] { Toggle(); });
}

TCVCustomPopupBtn::~TCVCustomPopupBtn()
{
    ClosePopup();
}

void TCVCustomPopupBtn::Toggle()
{
    if (m_Popup != nullptr) {
        ClosePopup();
        return;
    }
    m_DroppedDown = true;
    DropDown();
}

void TCVCustomPopupBtn::DropDown()
{
    m_DroppedDown = false;
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    if (OnShowPanel)
        OnShowPanel(this);

    auto* popup = new TPopupForm(this);
    m_Popup = popup;
    popup->OnPaint = [popup](QPainter& painter) { DrawPopupFrame(painter, popup->width(), popup->height()); };
    popup->OnResize = [popup] { popup->update(); };
    popup->OnPressOutside = [this](const QPoint& global, Qt::MouseButton button) {
        PressOutsidePopup(global, button);
    };
    popup->OnClosedBySystem = [this] { ClosePopup(); };
    // Escape in the owner's panel closes it, as its button does.
    popup->OnEscape = [this] { ClosePopup(); };
    const int32_t height = std::clamp(m_PopupHeight, PopupMinHeight, PopupMaxHeight);
    popup->resize(m_PopupWidth, height);
    // Once the window exists it keeps its size.
    popup->setFixedSize(m_PopupWidth, height);
    popup->move(mapToGlobal(QPoint(0, 2)) + QPoint(0, this->height() - 2));

    SubscribePopupMessages(this, &MessageMethod<TCVCustomPopupBtn, &TCVCustomPopupBtn::ClosingMessage>);
    FitPopupToMonitor(popup);
    if (OnCreatePanel)
        OnCreatePanel(popup);
    if (m_Popup == nullptr)
        return;
    popup->show();
    popup->repaint();
    popup->setFocus(Qt::PopupFocusReason);
    m_DroppedDown = true;
    QCoreApplication::processEvents();
}

void TCVCustomPopupBtn::ClosePopup()
{
    if (m_Popup != nullptr) {
        TPopupForm* popup = m_Popup;
        m_PopupHeight = popup->height();
        UnsubscribePopupMessages(this, &MessageMethod<TCVCustomPopupBtn, &TCVCustomPopupBtn::ClosingMessage>);
        try {
            if (OnDestroyPanel)
                OnDestroyPanel(popup);
        } catch (...) {
            m_Popup = nullptr;
            FreePopup(popup);
            m_DroppedDown = false;
            throw;
        }
        m_Popup = nullptr;
        FreePopup(popup);
        if (OnHidePanel)
            OnHidePanel(this);
    }
    m_DroppedDown = false;
}

void TCVCustomPopupBtn::resizeEvent(QResizeEvent* event)
{
    TCVSpeedButton::resizeEvent(event);
    ClosePopup();
}

void TCVCustomPopupBtn::ClosingMessage(const TCVMessage& message)
{
    if (parentWidget() == nullptr || m_Popup == nullptr)
        return;
    try {
        // The area that keeps the pop-up open is the whole button shifted
        // 4 pixels left: the arrow-area rule with the button's width.
        if (PopupKeepsOpen(QCursor::pos(), m_Popup->geometry(), this, width()))
            return;
        const bool taken = PressTakenByPopup(message, m_Popup);
        ClosePopup();
        if (taken)
            ReplayPress(message);
    } catch (...) {
    }
}

void TCVCustomPopupBtn::PressOutsidePopup(const QPoint& global, Qt::MouseButton button)
{
    // The pop-up holds the mouse, so a press on the button reaches it instead
    // of the button: it closes the pop-up as the button's click would.
    const QRect area(mapToGlobal(QPoint(0, 0)), size());
    if (button == Qt::LeftButton && area.contains(global) && isEnabled())
        ClosePopup();
}
