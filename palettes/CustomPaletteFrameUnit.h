#pragma once

// A palette the user builds: a frame of buttons, each of which either runs a
// command of the main menu or selects a brush variant. Its contents are kept
// with the palette layout through LoadState and SaveState.

#include "palettes/CVPaletteFrame.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class TCVSizeGrip;
struct TCVPresetImageList;
class TCVCustomPalettePresetStore;

class TCustomPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    enum TItemKind : uint8_t { ikBrushVariant = 0, ikCommand = 1 };

    struct TItem
    {
        uint8_t Kind = ikCommand;
        // Commands: HashWideString of the menu item's component name.
        uint32_t MenuKey = 0;
        int32_t Category = -1;
        int32_t Variant = -1;
        // A push button (command) or an image (brush variant), owned by the frame.
        QPointer<QWidget> Control;
    };

    // Item layout: a command button's size, row height, margins.
    static constexpr int32_t CommandButtonWidth = 106;
    static constexpr int32_t CommandButtonHeight = 21;
    static constexpr int32_t BrushImageSize = 26;
    static constexpr int32_t FirstLeft = 4;
    static constexpr int32_t FirstTop = 6;
    static constexpr int32_t RowHeight = 30;
    static constexpr int32_t ItemGap = 4;
    static constexpr int32_t RightMargin = 8;
    static constexpr int32_t OutlineColor = 0x808080;
    // A stored palette lists at most this many items.
    static constexpr int32_t MaxStoredItems = 1000;

    // counter: the custom palette manager's counter, appended to the
    // component name.
    explicit TCustomPaletteFrame(int32_t counter, QWidget* parent = nullptr);
    ~TCustomPaletteFrame() override;

    // Appends a command for the menu item; returns its index.
    int32_t AddCommand(QAction* menuItem);
    // Appends a brush item when the pair names a variant of the brush
    // library; returns the last index of the list in every case. images:
    // the category's variant icons, or nullptr to build them.
    int32_t AddBrushVariant(int32_t category, int32_t variant, const TCVPresetImageList* images);
    void DeleteItem(int32_t index);
    int32_t ItemCount() const { return static_cast<int32_t>(m_Items.size()); }
    const TItem& Item(int32_t index) const { return m_Items.at(static_cast<size_t>(index)); }

    // Keys under prefix + the palette's ID; reading falls back to the keys
    // under the bare prefix that older layouts wrote.
    void LoadState(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store) override;
    void SaveState(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store) override;
    // The contents under exactly this key prefix ("ExtCaption" and on).
    void ReadItems(const QString& section, const QString& keyPrefix, TCVCustomPalettePresetStore& store);
    void WriteItems(const QString& section, const QString& keyPrefix, TCVCustomPalettePresetStore& store) const;

    // Depth-first through the main menu; only items without sub-items count.
    static QAction* FindMenuItem(uint32_t key);

    void LayoutItems();
    void CommandButtonClick(int32_t tag);
    void BrushButtonClick(int32_t tag);

    // The frame's own menu.
    QMenu* PopupMenu() const { return m_PopupMenu; }
    void PopupMenuPopup();
    void MenuAddCommandClick();
    void MenuDeleteCommandClick();
    void MenuRenamePaletteClick();
    void MenuDeletePaletteClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A left click on a brush item's image.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawBrushItem(TItem& item, const TCVPresetImageList* images);
    // The frame's index in the custom palette manager, -1 when gone.
    int32_t OwnIndex() const;
    void RunFrameCommand(const std::function<void()>& command);

    std::vector<TItem> m_Items;
    QMenu* m_PopupMenu = nullptr;
    TCVSizeGrip* m_FrameSizeGrip = nullptr;
};
