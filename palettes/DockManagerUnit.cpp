/*
 * Arranges panels around the work area and moves palette frames in and out of docks. A dock's
 * AddFrame and RemoveFrame keep the frame list and call the FrameAdded and FrameRemoved hooks,
 * where the tool bar dock builds or frees its panel and grip. The panel goes to the dock site,
 * which watches it and lays everything out again when it changes. During LoadLayout panels are
 * made hidden and tagged, and ShowPending reveals them later.
 */
#include "palettes/DockManagerUnit.h"

#include "palettes/PalettePresetStoreLib.h"

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVCustomizePanel.h"
#include "palettes/CVPaletteFrame.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>

namespace {

// Dynamic property on a dock panel: 1 marks a panel created hidden during loading, 0 one that has
// since been shown.
const char* const TagProperty = "CVTag";

} // namespace

// ---- Dock site

TCVDockSite::TCVDockSite(QWidget* parent) : QWidget(parent) {}

void TCVDockSite::SetClient(QWidget* client)
{
    m_Client = client;
    if (client != nullptr) {
        client->setParent(this);
        // Needed because QWidget::setParent hides the widget.
        client->show();
    }
    Relayout();
}

void TCVDockSite::AddPanel(QWidget* panel, TAlign align)
{
    m_Panels.push_back({panel, align});
    // The filter reports the panel's later resizing, showing and hiding, each of which changes the
    // space left for the others.
    panel->installEventFilter(this);
    Relayout();
}

void TCVDockSite::Relayout()
{
    // The setGeometry calls below send resize events that come back through eventFilter; the flag
    // stops them from starting a nested layout.
    if (m_Laying)
        return;
    m_Laying = true;
    std::erase_if(m_Panels, [](const TEntry& entry) { return entry.Panel == nullptr; });
    QRect rest = rect();
    for (const TEntry& entry : m_Panels) {
        QWidget* panel = entry.Panel;
        // Unlike !isVisible(), isHidden() is false for a panel that was shown while its window is
        // not yet on screen, so such a panel already gets its space.
        if (panel->isHidden())
            continue;
        switch (entry.Align) {
        case alTop: {
            const int32_t h = std::min(panel->height(), rest.height());
            panel->setGeometry(rest.left(), rest.top(), rest.width(), h);
            rest.setTop(rest.top() + h);
            break;
        }
        case alLeft: {
            const int32_t w = std::min(panel->width(), rest.width());
            panel->setGeometry(rest.left(), rest.top(), w, rest.height());
            rest.setLeft(rest.left() + w);
            break;
        }
        case alRight: {
            const int32_t w = std::min(panel->width(), rest.width());
            // QRect::right() is left + width - 1, hence the + 1. With rest spanning 0 to 799 and w
            // = 100, the panel starts at 700 and rest then ends at 699.
            panel->setGeometry(rest.right() + 1 - w, rest.top(), w, rest.height());
            rest.setRight(rest.right() - w);
            break;
        }
        }
    }
    if (m_Client != nullptr)
        m_Client->setGeometry(rest);
    m_Laying = false;
}

void TCVDockSite::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

bool TCVDockSite::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Destroy:
        if (!m_Laying && watched->isWidgetType())
            Relayout();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Base dock

TCVCustomPaletteDock::TCVCustomPaletteDock(TCVPaletteManager* manager, TCVDockSite* site)
    : m_Manager(manager), m_Site(site)
{
}

TCVCustomPaletteDock::~TCVCustomPaletteDock()
{
    // Virtual calls in a destructor do not reach derived classes, so a dock with its own Clear
    // must call it from its own destructor.
    TCVCustomPaletteDock::Clear();
}

void TCVCustomPaletteDock::SetZone(const QRect& rect)
{
    m_Zone = rect;
}

void TCVCustomPaletteDock::FrameAdded()
{
    // The base dock has no panel to put the frame in, so it only detaches it; a derived dock
    // overrides this to place it.
    m_Frames.back()->setParent(nullptr);
}

void TCVCustomPaletteDock::FrameRemoved(int32_t) {}

bool TCVCustomPaletteDock::CanAccept(TCVCustomPaletteFrame*)
{
    return true;
}

void TCVCustomPaletteDock::SetVisible(bool value)
{
    m_Visible = value;
}

void TCVCustomPaletteDock::SetEnabled(bool value)
{
    m_Enabled = value;
}

bool TCVCustomPaletteDock::IsFrameVisible(const TCVCustomPaletteFrame*) const
{
    return m_Visible;
}

// Visibility belongs to the dock as a whole: showing or hiding one frame does so for all its
// frames.
void TCVCustomPaletteDock::SetFrameVisible(TCVCustomPaletteFrame*, bool visible)
{
    SetVisible(visible);
}

void TCVCustomPaletteDock::AddFrame(TCVCustomPaletteFrame* frame)
{
    // Checked before anything moves, so a refused frame stays where it was.
    if (!CanAccept(frame))
        return;
    if (m_Manager != nullptr)
        m_Manager->RemoveFrameFromHolders(frame);
    m_Frames.push_back(frame);
    FrameAdded();
}

void TCVCustomPaletteDock::RemoveFrame(TCVCustomPaletteFrame* frame)
{
    const auto it = std::find(m_Frames.begin(), m_Frames.end(), frame);
    if (it == m_Frames.end())
        return;
    frame->setParent(nullptr);
    const auto index = static_cast<int32_t>(it - m_Frames.begin());
    // The hook runs while the frame is still in the list, so an override can look it up by index.
    FrameRemoved(index);
    m_Frames.erase(m_Frames.begin() + index);
}

void TCVCustomPaletteDock::SaveLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store)
{
    store.WriteInteger(section, prefix + QStringLiteral("Count"), FrameCount());
    store.WriteBool(section, prefix + QStringLiteral("Visible"), m_Visible);
    bool customWritten = false;
    for (int32_t n = 0; n < FrameCount(); ++n)
        SaveLayoutFrame(store, section, prefix, n, m_Frames[static_cast<size_t>(n)], customWritten);
}

void TCVCustomPaletteDock::LoadLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store)
{
    SetLoading(true);
    try {
        // The stored count is capped; a negative one simply runs the loop zero times.
        const int32_t count =
            std::min(store.ReadInteger(section, prefix + QStringLiteral("Count"), 0), LayoutMaxListedFrames);
        SetVisible(store.ReadBool(section, prefix + QStringLiteral("Visible"), true));
        for (int32_t n = 0; n < count && m_Manager != nullptr; ++n) {
            const QString id = store.ReadString(section, prefix + QStringLiteral("Item") + QString::number(n), QString());
            TCVCustomPaletteFrame* frame = FindLayoutFrame(*m_Manager, id);
            if (frame == nullptr || LayoutFramePlaced(*m_Manager, frame))
                continue;
            // The stored state is read before the frame is placed, because FrameAdded may size its
            // panel from the frame.
            LoadLayoutFrame(store, section, prefix, n, frame);
            AddFrame(frame);
        }
    } catch (...) {
        // Loading must be reset on failure too, or panels made later would also start hidden.
        SetLoading(false);
        throw;
    }
    SetLoading(false);
}

// Does not call FrameRemoved, so emptying the tool bar dock this way opens no floating window.
void TCVCustomPaletteDock::Clear()
{
    while (!m_Frames.empty()) {
        TCVCustomPaletteFrame* frame = m_Frames.back();
        frame->setParent(nullptr);
        if (m_Manager != nullptr)
            m_Manager->UpdateToolPaletteLayout(false, frame);
        m_Frames.pop_back();
    }
}

// Matches by palette ID, whereas RemoveFrame looks for the same object.
bool TCVCustomPaletteDock::HoldsFrame(const TCVCustomPaletteFrame* frame) const
{
    return std::any_of(m_Frames.begin(), m_Frames.end(),
                       [frame](const TCVCustomPaletteFrame* held) { return held->PaletteID() == frame->PaletteID(); });
}

void TCVCustomPaletteDock::ShowPendingPanel(QWidget* panel)
{
    if (panel == nullptr || panel->property(TagProperty).toInt() != 1 || !panel->isHidden())
        return;
    // Cleared before events are processed, so a nested call during processEvents returns at the
    // test above.
    panel->setProperty(TagProperty, 0);
    panel->show();
    QApplication::processEvents();
}

// ---- Tool bar grip

TCVToolbarDragButton::TCVToolbarDragButton(QWidget* parent) : QWidget(parent) {}

// Two frames, each 3 pixels wide: at the grip's width of 9 they cover columns 0 to 2 and 6 to 8.
void TCVToolbarDragButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    Draw3DFrame(painter, QRect(0, 0, 3, height()), light, shadow);
    Draw3DFrame(painter, QRect(width() - 3, 0, 3, height()), light, shadow);
}

// ---- Tool bar dock

TCVToolBarPaletteDock::TCVToolBarPaletteDock(TCVPaletteManager* manager, TCVDockSite* site)
    : TCVCustomPaletteDock(manager, site)
{
    m_Name = QStringLiteral("ToolBar");
    m_Zone = QRect(0, 0, 50, 25);
    m_Edge = 1;
}

TCVToolBarPaletteDock::~TCVToolBarPaletteDock()
{
    if (!m_Frames.empty())
        m_Frames.back()->setParent(nullptr);
    // Has to run here, since the base destructor reaches only the base Clear, which leaves the
    // panel alone.
    TCVToolBarPaletteDock::Clear();
}

void TCVToolBarPaletteDock::FrameAdded()
{
    TCVCustomPaletteFrame* frame = m_Frames.back();
    m_Panel = new TCVCustomizePanel(m_Site);
    m_Panel->setObjectName(QStringLiteral("ToolBarDockPanel"));
    // The site skips the hidden panel until ShowPending shows it; the show event then triggers a
    // new layout.
    if (m_Loading) {
        m_Panel->hide();
        m_Panel->setProperty(TagProperty, 1);
    }
    m_Panel->setFrameShape(QFrame::NoFrame);
    m_Panel->setAutoFillBackground(true);
    QPalette colours = m_Panel->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    m_Panel->setPalette(colours);
    // The 11 extra pixels are the 2 pixel margin plus the 9 pixel grip. A 300 x 24 frame gives a
    // 311 x 26 panel, a grip 20 high, and the frame starting at x = 11.
    m_Panel->resize(frame->width() + 11, frame->height() + 2);
    m_Grip = new TCVToolbarDragButton(m_Panel);
    m_Grip->setGeometry(2, 2, 9, std::max(0, frame->height() - 4));
    auto* tracker = new TCVFrameDragTracker(m_Grip);
    tracker->CanStart = [](const QPoint&) { return true; };
    tracker->OnStartDrag = [this] { GripStartDrag(); };
    QWidget* grip = m_Grip;
    tracker->OnEndDrag = [this, grip](QWidget* target, int32_t x, int32_t y) { GripEndDrag(grip, target, x, y); };
    frame->setParent(m_Panel);
    frame->move(11, 0);
    frame->show();
    m_Panel->setEnabled(m_Enabled);
    if (!m_Loading) {
        // A new bar shows, and the dock's flag says so.
        m_Visible = true;
        m_Panel->show();
    }
    // Added last, because the site takes the bar's height from the panel's current size.
    if (m_Site != nullptr)
        m_Site->AddPanel(m_Panel, TCVDockSite::alTop);
}

void TCVToolBarPaletteDock::FrameRemoved(int32_t index)
{
    const QPoint cursor = QCursor::pos();
    TCVCustomPaletteFrame* frame = m_Frames[static_cast<size_t>(index)];
    // Detached before the bar is freed, or the frame would be deleted along with its parent panel.
    frame->setParent(nullptr);
    FreeBar();
    if (m_Manager == nullptr)
        return;
    TCVPropertiesPaletteHolderEx* holder = m_Manager->NewPropertiesHolder(true);
    // Offset by the content origin so that the window's content, not its border, starts at the
    // cursor.
    holder->move(cursor - holder->ContentOrigin());
    holder->AddFrame(frame);
    holder->ActivateFrame(holder->FrameCount() - 1);
}

void TCVToolBarPaletteDock::FreeBar()
{
    // The grip may be delivering the drop that frees it.
    if (m_Manager != nullptr) {
        m_Manager->DisposeLater(m_Panel);
    } else {
        delete m_Panel;
    }
    // Cleared right away even if the panel is disposed of later, so the other methods already
    // treat the bar as gone. The grip is a child of the panel and goes with it.
    m_Grip = nullptr;
    m_Panel = nullptr;
}

bool TCVToolBarPaletteDock::CanAccept(TCVCustomPaletteFrame* frame)
{
    return frame->PaletteID() == PaletteIdToolProperties && m_Frames.empty();
}

bool TCVToolBarPaletteDock::HitTest(const QWidget*, int32_t x, int32_t y)
{
    if (m_Site == nullptr)
        return false;
    // x and y are screen coordinates. With the site's origin at (100, 80), the default zone covers
    // x 100 to 149 and y 80 to 104, whatever the bar's real size.
    return m_Zone.translated(m_Site->mapToGlobal(QPoint(0, 0))).contains(x, y);
}

void TCVToolBarPaletteDock::SetVisible(bool value)
{
    if (value == m_Visible)
        return;
    m_Visible = value;
    if (m_Panel != nullptr)
        m_Panel->setVisible(value);
}

void TCVToolBarPaletteDock::SetEnabled(bool value)
{
    if (value == m_Enabled)
        return;
    m_Enabled = value;
    if (m_Panel != nullptr)
        m_Panel->setEnabled(value);
}

QSize TCVToolBarPaletteDock::GetSize() const
{
    return m_Panel != nullptr ? m_Panel->size() : QSize();
}

void TCVToolBarPaletteDock::Clear()
{
    // The base call detaches the frame first; freeing the panel before that would delete the frame
    // too.
    TCVCustomPaletteDock::Clear();
    FreeBar();
}

void TCVToolBarPaletteDock::ShowPending()
{
    ShowPendingPanel(m_Panel);
}

bool TCVToolBarPaletteDock::AnswersFrameDrag(const QWidget* widget, bool& accept) const
{
    accept = false;
    // The null test matters while there is no bar: m_Grip is then null and would equal a null
    // widget.
    return widget != nullptr && widget == m_Grip;
}

void TCVToolBarPaletteDock::GripStartDrag()
{
    if (m_Manager == nullptr)
        return;
    if (m_Manager->CanDragPalettes() && !m_Frames.empty())
        m_Manager->BeginFrameDrag(m_Frames.back(), m_Grip, nullptr, false);
    else
        m_Manager->ClearDragState();
}

// Decides by the current cursor position and ignores the arguments. Inside the zone the bar stays
// as it is; outside, RemoveFrame leads to FrameRemoved, which frees the bar and floats the tool
// options.
void TCVToolBarPaletteDock::GripEndDrag(QObject*, QWidget*, int32_t, int32_t)
{
    if (m_Manager == nullptr || !m_Manager->FrameDragRunning())
        return;
    TCVCustomPaletteFrame* frame = m_Manager->DragFrame();
    const QPoint cursor = QCursor::pos();
    m_Manager->BeginDrop();
    if (!HitTest(nullptr, cursor.x(), cursor.y()))
        RemoveFrame(frame);
    m_Manager->EndDrop();
    m_Manager->ClearDragState();
}
