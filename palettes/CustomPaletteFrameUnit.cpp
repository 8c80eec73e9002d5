/*
 * Drives a user-made palette that holds brush variants and main-menu commands as clickable items.
 * m_Items is the single source of order: each entry pairs its stored data with a child control,
 * and the control's "Tag" property carries the entry's index back to the click handlers. Brush
 * items arrive through an event filter and select a brush in BrushLibrary, while command items
 * look up their menu action by a hash of its object name and trigger it. The same hashes and brush
 * indices are what ReadItems and WriteItems exchange with the preset store. The pop-up menu's
 * commands run inside RunFrameCommand, and those that identify the palette to the manager do so by
 * its object name.
 */
#include "palettes/CustomPaletteFrameUnit.h"

#include "CVControls/CVSizeGrip.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/PalettePresetStoreLib.h"
#include "presets/BrushLib.h"
#include "presets/GenericPresetLib.h"
#include "tools/CursorLib.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The registered hand cursor shown over brush items.
constexpr TCursor HandDragCursor = 9991;

// An unset hook counts as not busy, so the palette stays usable before the hook is set.
bool ToolActionBusy() { return CustomPaletteHooks.ToolActionBusy && CustomPaletteHooks.ToolActionBusy(); }
bool ApplicationClosing()
{
    return CustomPaletteHooks.ApplicationClosing && CustomPaletteHooks.ApplicationClosing();
}

// Replaces the first two "%s" in order. The second search starts behind the inserted text, so a
// "%s" inside the first value is not taken for the second placeholder. Example: "%s von %s" with
// "Soft" and "Round" finds 0, searches again from 4 and gives "Soft von Round". A missing
// placeholder just drops its value.
QString FormatTwo(const QString& format, const QString& first, const QString& second)
{
    QString text = format;
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, first);
    const qsizetype next = text.indexOf(QStringLiteral("%s"), at >= 0 ? at + first.size() : 0);
    if (next >= 0)
        text.replace(next, 2, second);
    return text;
}

// Depth-first search for the first action whose object name hashes to the key. Null entries and
// actions without a name are passed over.
QAction* FindIn(const QList<QAction*>& items, uint32_t key)
{
    for (QAction* item : items) {
        if (item == nullptr)
            continue;
        if (QMenu* sub = item->menu()) {
            if (!sub->actions().isEmpty()) {
                if (QAction* found = FindIn(sub->actions(), key))
                    return found;
                // An action that opens a filled sub-menu is never a match itself, only its entries
                // are. One with an empty sub-menu falls through and is compared like a plain item.
                continue;
            }
        }
        if (!item->objectName().isEmpty() && HashWideString(item->objectName()) == key)
            return item;
    }
    return nullptr;
}

} // namespace

TCustomPaletteFrame::TCustomPaletteFrame(int32_t counter, QWidget* parent) : TCVPaletteFrame(parent)
{
    // OwnIndex finds this palette in the manager by this name, so the counter has to be unique
    // among the custom palettes and the name must not change later.
    setObjectName(QStringLiteral("CustomPaletteFrame") + QString::number(counter));
    resize(150, 70);
    SetPaletteResizeable(true);
    SetPaletteDragable(true);
    SetPaletteMinWidth(40);
    SetPaletteMinHeight(40);

    m_PopupMenu = new QMenu(this);
    m_PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // A null handler makes the entry a separator; its caption then plays no part as a command.
    const auto add = [this](const char* name, const char* caption, void (TCustomPaletteFrame::*handler)()) {
        auto* item = new QAction(TranslateText(QString::fromUtf8(caption)), m_PopupMenu);
        item->setObjectName(QString::fromLatin1(name));
        m_PopupMenu->addAction(item);
        if (handler != nullptr)
            connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        else
            item->setSeparator(true);
    };
    add("MenuAddCommand", "Kommando hinzufügen...", &TCustomPaletteFrame::MenuAddCommandClick);
    add("MenuDeleteCommand", "Letztes Kommando löschen...", &TCustomPaletteFrame::MenuDeleteCommandClick);
    add("MenuSeparator1", "-", nullptr);
    add("MenuRenamePalette", "Eigene Palette umbenennen...", &TCustomPaletteFrame::MenuRenamePaletteClick);
    add("MenuDeletePalette", "Eigene Palette löschen...", &TCustomPaletteFrame::MenuDeletePaletteClick);
    connect(m_PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    SetPaletteMenu(m_PopupMenu);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_PopupMenu->popup(mapToGlobal(at)); });

    m_FrameSizeGrip = new TCVSizeGrip(this);
    m_FrameSizeGrip->setObjectName(QStringLiteral("FrameSizeGrip"));
    m_FrameSizeGrip->OnResizeForm = [this](QObject*) {
        if (PaletteManager != nullptr)
            PaletteManager->StartFrameResize(this);
    };
    AfterConstruction();
}

// Deletes the item controls while the frame is still whole, ahead of QWidget's own clean-up of its
// children. Deleting a null control is harmless.
TCustomPaletteFrame::~TCustomPaletteFrame()
{
    for (TItem& item : m_Items)
        delete item.Control.data();
    m_Items.clear();
}

// Appends a button for a menu action and returns its index, or -1 for a null action. Only the hash
// of the object name is kept, not the pointer, so the action is looked up afresh on each click.
// The caption is taken once, here, and does not follow later changes of the action's text.
int32_t TCustomPaletteFrame::AddCommand(QAction* menuItem)
{
    if (menuItem == nullptr)
        return -1;
    TItem item;
    item.Kind = ikCommand;
    item.MenuKey = HashWideString(menuItem->objectName());
    auto* button = new QPushButton(menuItem->text(), this);
    button->setObjectName(QStringLiteral("CommandButton") + QString::number(m_Items.size()));
    button->resize(CommandButtonWidth, CommandButtonHeight);
    button->hide();
    const int32_t index = ItemCount();
    button->setProperty("Tag", index);
    // The tag is read at the time of the click instead of being captured, because DeleteItem
    // renumbers the items that follow a removed one.
    connect(button, &QPushButton::clicked, this, [this, button] { CommandButtonClick(button->property("Tag").toInt()); });
    item.Control = button;
    m_Items.push_back(item);
    LayoutItems();
    return index;
}

// Appends a brush item if the library knows the category and variant. Otherwise nothing is added,
// and the result is the index of the item that was already last, or -1 for an empty palette. A
// null image list makes DrawBrushItem build the category's icons itself.
int32_t TCustomPaletteFrame::AddBrushVariant(int32_t category, int32_t variant, const TCVPresetImageList* images)
{
    if (BrushLibrary != nullptr && category >= 0 && category < BrushLibrary->GetCategoryCount() && variant >= 0
        && BrushLibrary->GetVariant(category, variant) != nullptr) {
        TItem item;
        item.Kind = ikBrushVariant;
        item.Category = category;
        item.Variant = variant;
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("BrushImage") + QString::number(m_Items.size()));
        image->resize(BrushImageSize, BrushImageSize);
        image->hide();
        image->setProperty("Tag", ItemCount());
        image->setCursor(CursorById(HandDragCursor));
        image->setToolTip(FormatTwo(TranslateText(QStringLiteral("%s von %s")),
                                    BrushLibrary->GetVariantName(category, variant),
                                    TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(category))));
        // QLabel has no clicked signal, so eventFilter watches for the mouse release.
        image->installEventFilter(this);
        item.Control = image;
        // The control must be set in the item before this call, since the finished picture goes to
        // that label.
        DrawBrushItem(item, images);
        m_Items.push_back(item);
        LayoutItems();
    }
    return ItemCount() - 1;
}

// Paints the category icon with the variant icon scaled into the lower right part, then the
// outline. An index past the end of its list leaves that icon out; the outline is drawn even
// without a library.
void TCustomPaletteFrame::DrawBrushItem(TItem& item, const TCVPresetImageList* images)
{
    QPixmap picture(BrushImageSize, BrushImageSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    if (BrushLibrary != nullptr) {
        if (const TCVPresetImageList* categories = BrushLibrary->CategoryIcons()) {
            if (item.Category < static_cast<int32_t>(categories->Images.size()))
                painter.drawImage(QPoint(1, 1), categories->Images[static_cast<size_t>(item.Category)]);
        }
        // Declared outside the inner block because images may point to it until the variant icon
        // is drawn.
        TCVPresetImageList built;
        if (images == nullptr) {
            if (const TCVPresetImageList* variants = BrushLibrary->VariantIcons())
                built.ImageSize = variants->ImageSize;
            BrushLibrary->FillVariantIcons(item.Category, &built);
            images = &built;
        }
        if (item.Variant < static_cast<int32_t>(images->Images.size())) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(13, 13, 12, 12), images->Images[static_cast<size_t>(item.Variant)]);
        }
    }
    // OutlineColor is packed as 0xRRGGBB; the shifts bind tighter than the masks, so 0x102030
    // gives red 0x10, green 0x20 and blue 0x30.
    painter.setPen(QColor(OutlineColor >> 16 & 0xFF, OutlineColor >> 8 & 0xFF, OutlineColor & 0xFF));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the given width and height, so the size less
    // 1 keeps the right and bottom edges inside the picture.
    painter.drawRect(0, 0, BrushImageSize - 1, BrushImageSize - 1);
    painter.end();
    if (auto* label = qobject_cast<QLabel*>(item.Control.data()))
        label->setPixmap(picture);
}

// Removes an item and its control; an index out of range is ignored. The remaining controls are
// not moved, so the caller runs LayoutItems afterwards.
void TCustomPaletteFrame::DeleteItem(int32_t index)
{
    if (index < 0 || index >= ItemCount())
        return;
    delete m_Items[static_cast<size_t>(index)].Control.data();
    m_Items.erase(m_Items.begin() + index);
    // The controls carry their item's index.
    for (size_t i = static_cast<size_t>(index); i < m_Items.size(); ++i) {
        // Removing item 1 of four moves the former items 2 and 3 to 1 and 2, and their tags have
        // to follow or clicks would reach the wrong entry.
        if (m_Items[i].Control != nullptr)
            m_Items[i].Control->setProperty("Tag", static_cast<int32_t>(i));
    }
}

void TCustomPaletteFrame::LoadState(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store)
{
    const QString own = prefix + PaletteID();
    // Layouts written before the keys carried the ID hold the contents
    // under the bare prefix.
    if (store.ReadInteger(section, own + QStringLiteral("ExtItemCount"), -1) < 0)
        ReadItems(section, prefix, store);
    else
        ReadItems(section, own, store);
}

void TCustomPaletteFrame::SaveState(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store)
{
    WriteItems(section, prefix + PaletteID(), store);
}

// Appends the stored items to those already present; nothing is cleared first.
// CustomPaletteHooks.MainMenuItems has to be set before this runs, because a command whose action
// cannot be found is dropped and the later items move up.
void TCustomPaletteFrame::ReadItems(const QString& section, const QString& keyPrefix,
                                    TCVCustomPalettePresetStore& store)
{
    const QString p = keyPrefix;
    SetPaletteCaption(store.ReadString(section, p + QStringLiteral("ExtCaption"), PaletteCaption()));
    // The cap limits how many entries a damaged count can make the loop read; a negative count
    // reads none.
    const int32_t count = std::min(store.ReadInteger(section, p + QStringLiteral("ExtItemCount"), 0), MaxStoredItems);
    for (int32_t i = 0; i < count; ++i) {
        const QString item = p + QStringLiteral("ExtItem") + QString::number(i);
        const int32_t kind = store.ReadInteger(section, item + QStringLiteral("Kind"), -1);
        if (kind == ikBrushVariant) {
            const int32_t variant = store.ReadInteger(section, item + QStringLiteral("BrushVariant"), 0);
            const int32_t category = store.ReadInteger(section, item + QStringLiteral("BrushType"), 0);
            AddBrushVariant(category, variant, nullptr);
        } else if (kind == ikCommand) {
            // The store holds signed integers, so the hash makes the trip through int32_t:
            // 0xFFFFFFFE is written as -2 and is turned back into 0xFFFFFFFE here.
            const auto key = static_cast<uint32_t>(store.ReadInteger(section, item + QStringLiteral("MenuItem"), 0));
            if (QAction* menuItem = FindMenuItem(key))
                AddCommand(menuItem);
        }
    }
}

// Writes the keys ReadItems expects. Entries left from a longer list are not removed here, but
// ExtItemCount keeps the reader from reaching them.
void TCustomPaletteFrame::WriteItems(const QString& section, const QString& keyPrefix,
                                     TCVCustomPalettePresetStore& store) const
{
    const QString p = keyPrefix;
    store.WriteString(section, p + QStringLiteral("ExtCaption"), PaletteCaption());
    store.WriteInteger(section, p + QStringLiteral("ExtItemCount"), ItemCount());
    for (int32_t i = 0; i < ItemCount(); ++i) {
        const TItem& entry = m_Items[static_cast<size_t>(i)];
        const QString item = p + QStringLiteral("ExtItem") + QString::number(i);
        if (entry.Kind == ikBrushVariant) {
            store.WriteInteger(section, item + QStringLiteral("Kind"), ikBrushVariant);
            store.WriteInteger(section, item + QStringLiteral("BrushType"), entry.Category);
            store.WriteInteger(section, item + QStringLiteral("BrushVariant"), entry.Variant);
        } else {
            store.WriteInteger(section, item + QStringLiteral("Kind"), ikCommand);
            store.WriteInteger(section, item + QStringLiteral("MenuItem"), static_cast<int32_t>(entry.MenuKey));
        }
    }
}

QAction* TCustomPaletteFrame::FindMenuItem(uint32_t key)
{
    if (!CustomPaletteHooks.MainMenuItems)
        return nullptr;
    return FindIn(CustomPaletteHooks.MainMenuItems(), key);
}

// Flows the items from left to right in list order and starts a new row when an item's right edge
// would reach or pass the right margin. Also shows the controls, which are created hidden.
void TCustomPaletteFrame::LayoutItems()
{
    int32_t x = FirstLeft;
    int32_t y = FirstTop;
    for (TItem& item : m_Items) {
        QWidget* control = item.Control.data();
        if (control == nullptr)
            continue;
        if (x + control->width() >= width() - RightMargin) {
            x = FirstLeft;
            y += RowHeight;
        }
        // Brush images sit two pixels lower in the row than command buttons.
        control->move(x, item.Kind == ikCommand ? y : y + 2);
        control->show();
        x += control->width() + ItemGap;
    }
}

void TCustomPaletteFrame::resizeEvent(QResizeEvent* event)
{
    TCVPaletteFrame::resizeEvent(event);
    // The width decides where the rows break, so each resize lays the items out again.
    LayoutItems();
    if (m_FrameSizeGrip != nullptr)
        m_FrameSizeGrip->move(width() - m_FrameSizeGrip->width(), height() - m_FrameSizeGrip->height());
    update();
}

// Runs the menu action behind a button. A tag out of range, an item of another kind or an action
// no longer in the menu makes the click do nothing.
void TCustomPaletteFrame::CommandButtonClick(int32_t tag)
{
    if (tag < 0 || tag >= ItemCount() || m_Items[static_cast<size_t>(tag)].Kind != ikCommand)
        return;
    QAction* menuItem = FindMenuItem(m_Items[static_cast<size_t>(tag)].MenuKey);
    if (menuItem == nullptr)
        return;
    // The states are brought up to date first, so that isEnabled below judges the present
    // situation and not that of an earlier update.
    if (CustomPaletteHooks.UpdateMainMenuStates)
        CustomPaletteHooks.UpdateMainMenuStates();
    if (menuItem->isEnabled())
        menuItem->trigger();
}

// Makes the item's brush the current one, unless a tool action runs or the application is closing.
// The variant is checked again here because the library may have changed since the item was added.
void TCustomPaletteFrame::BrushButtonClick(int32_t tag)
{
    if (ToolActionBusy() || ApplicationClosing() || tag < 0 || tag >= ItemCount())
        return;
    const TItem& item = m_Items[static_cast<size_t>(tag)];
    if (item.Kind != ikBrushVariant || item.Variant < 0 || BrushLibrary == nullptr
        || BrushLibrary->GetCategoryCount() == 0 || BrushLibrary->GetVariant(item.Category, item.Variant) == nullptr)
        return;
    // The category goes first, as the variant index only has meaning within a category.
    BrushLibrary->SelectCategory(item.Category);
    BrushLibrary->SelectVariant(item.Variant);
}

bool TCustomPaletteFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* control = qobject_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The pressed control keeps receiving the mouse, so a release can arrive from outside it;
        // dragging off the image before letting go therefore selects nothing.
        if (control != nullptr && mouse->button() == Qt::LeftButton && control->rect().contains(mouse->position().toPoint()))
            BrushButtonClick(control->property("Tag").toInt());
    }
    return TCVPaletteFrame::eventFilter(watched, event);
}

// Runs just before the menu shows and sets every entry anew, so entries disabled during a tool
// action come back the next time it opens.
void TCustomPaletteFrame::PopupMenuPopup()
{
    const bool enabled = !ToolActionBusy();
    for (QAction* item : m_PopupMenu->actions())
        item->setEnabled(enabled);
}

// Looks the position up on each call, since it can shift when other palettes are deleted. The
// result is -1 without a manager.
int32_t TCustomPaletteFrame::OwnIndex() const
{
    if (PaletteManager == nullptr)
        return -1;
    return PaletteManager->CustomPalettes().IndexOfName(objectName());
}

// Brackets a command with the manager's BeginCommand and EndCommand hooks. Exceptions are caught
// and reported here, so EndCommand still runs after a failed command. A command may delete this
// palette, so nothing after the call may touch the frame's members.
void TCustomPaletteFrame::RunFrameCommand(const std::function<void()>& command)
{
    if (PaletteManager != nullptr && PaletteManager->Hooks.BeginCommand)
        PaletteManager->Hooks.BeginCommand();
    try {
        command();
    } catch (...) {
        ShowCommandError();
    }
    if (PaletteManager != nullptr && PaletteManager->Hooks.EndCommand)
        PaletteManager->Hooks.EndCommand();
}

void TCustomPaletteFrame::MenuAddCommandClick()
{
    RunFrameCommand([this] {
        if (CustomPaletteHooks.ShowAddDialog)
            CustomPaletteHooks.ShowAddDialog(1, OwnIndex());
    });
}

// Deletes the last item after a confirmation that names it. Once no item is left, the whole
// palette is deleted as well.
void TCustomPaletteFrame::MenuDeleteCommandClick()
{
    RunFrameCommand([this] {
        if (m_Items.empty())
            return;
        const TItem& last = m_Items.back();
        QString name;
        // A brush label has no text of its own, so its tool tip with variant and category names
        // it; a command is named by its button's caption. The cast relies on AddCommand creating a
        // QPushButton for each command item.
        if (last.Control != nullptr)
            name = last.Kind == ikBrushVariant ? last.Control->toolTip()
                                               : static_cast<QPushButton*>(last.Control.data())->text();
        QString question = TranslateText(QStringLiteral("Möchten Sie das Kommando \"%s\" löschen?"));
        question.replace(QStringLiteral("%s"), name);
        if (MessageDlg(question, mtConfirmation, Btn(mbYes) | Btn(mbNo)) != mrYes)
            return;
        DeleteItem(ItemCount() - 1);
        if (m_Items.empty()) {
            if (PaletteManager != nullptr)
                PaletteManager->CustomPalettes().DeletePalette(OwnIndex());
            // The palette has just been handed over for deletion, so the layout and repaint below
            // must not run.
            return;
        }
        LayoutItems();
        update();
    });
}

// Offers the present caption for editing and leaves it unchanged when the query is not confirmed.
// The new caption reaches the store with the next SaveState.
void TCustomPaletteFrame::MenuRenamePaletteClick()
{
    RunFrameCommand([this] {
        QString caption = PaletteCaption();
        if (!InputQueryTrimmed(TranslateText(QStringLiteral("Eigene Palette umbenennen")),
                               TranslateText(QStringLiteral("Name:")), caption))
            return;
        SetPaletteCaption(caption);
        if (PaletteManager != nullptr)
            PaletteManager->RefreshFrameCaption(this);
    });
}

void TCustomPaletteFrame::MenuDeletePaletteClick()
{
    RunFrameCommand([this] {
        QString question = TranslateText(QStringLiteral("Möchten Sie die Eigene Palette \"%s\" löschen?"));
        question.replace(QStringLiteral("%s"), PaletteCaption());
        if (MessageDlg(question, mtConfirmation, Btn(mbYes) | Btn(mbNo)) != mrYes)
            return;
        // Has to stay the last step of the command, because the frame may not outlive it.
        if (PaletteManager != nullptr)
            PaletteManager->CustomPalettes().DeletePalette(OwnIndex());
    });
}
