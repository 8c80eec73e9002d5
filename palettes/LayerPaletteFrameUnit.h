#pragma once

// The layer palette: the layer stack of the active document with its
// thumbnails, visibility, colour labels, locks and groups, the blend mode,
// opacity and locks of the active layer, and the buttons and menus that
// change the stack. Every change to the document runs through one routine
// of the frame per operation (undo step, operation, event, modified bits,
// refresh); the same routines are the replay entry points of the layer
// events. There is one frame, reachable through LayerPaletteFrame.

#include "CVControls/CVLayerPaletteTables.h"
#include "engine/FGE_Types.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/PaletteCommandServices.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;
class TCVLayer;
class TCVLayerSelector;
class TCVSizeGrip;
class TCVSpinEditEx;

// --- the layer thumbnail -------------------------------------------------------

// The transparency checkerboard of the thumbnails: squares of 2^squareSize
// pixels (0..3) in the scheme's two colours (0, 1, 2).
struct TCVCheckerboard {
    int32_t SquareSize = 2;
    int32_t Scheme = 0;
};
// Draws the layer of a document of the given size into the target (which
// keeps its size): white with a grey border, the layer scaled and centred
// with a black frame. Nothing for a group or an empty target.
void BuildLayerThumbnail(int32_t documentWidth, int32_t documentHeight, TCVLayer* layer, QImage& target,
                         const TCVCheckerboard& checkerboard);

// What the layer and saved-selection thumbnails share: the scale of a
// document in a target (its longer side fills the target) with the image
// size, and the finished thumbnail (the target painted white with a grey
// border, the image centred in it with a black frame; the target keeps its
// size and becomes 32-bit).
struct TThumbnailGeometry {
    double Scale = 1.0;
    int32_t Width = 1;
    int32_t Height = 1;
};
TThumbnailGeometry ThumbnailGeometry(int32_t documentWidth, int32_t documentHeight, int32_t targetWidth,
                                     int32_t targetHeight);
class TFGEBackBuffer;
void PlaceThumbnailImage(TFGEBackBuffer& image, QImage& target);

// --- what the palette needs of the shell ---------------------------------------

struct TLayerPaletteDocument {
    TCVDocumentWindowAccess* Window = nullptr;
    TCVDocumentContext* Context = nullptr;
    explicit operator bool() const { return Window != nullptr && Context != nullptr; }
};

// Questions answer with one of these.
enum TLayerPaletteAnswer : int32_t { laYes, laNo, laCancel };

struct TLayerPaletteServices : TPaletteCommandServices {
    // The active document window and its layer context (empty: none).
    std::function<TLayerPaletteDocument()> ActiveDocument;
    std::function<void(TCVDocumentWindowAccess*, const TFGERect& rect)> RefreshRect;
    // The plug-ins are told a command.
    std::function<void(int32_t command)> BroadcastCommand;
    // The event recorder of the layer events (shell/DocumentEventWiring.cpp);
    // empty: nothing is recorded.
    std::function<void(const TCVLayerTaskEventData&)> RecordLayerTaskEvent;
    std::function<void(const TCVNewLayerEventData&)> RecordNewLayerEvent;
    std::function<void(const TCVLayerPropertiesEventData&)> RecordLayerPropertiesEvent;
    std::function<void(int32_t layerIndex)> RecordSelectLayerContentEvent;
    // The event being played back when it is a layer-task event (nullptr otherwise).
    std::function<const TCVLayerTaskEventData*()> PlayedLayerTaskEvent;
    // Questions; empty: the program's message form.
    std::function<TLayerPaletteAnswer(const QString& groupName)> AskDeleteGroup;
    std::function<TLayerPaletteAnswer(const QString& layerName)> AskDeleteLayer;
    // The shell's bracketed layer commands (Layer menu).
    std::function<void()> FlattenImage;
    std::function<void(int32_t index)> MergeDown;
    std::function<void()> MergeVisible;
    std::function<void(int32_t index, bool apply)> RemoveImpasto;
    // The layer mirror of the whole-image commands (mode 0 vertical, 1 horizontal).
    std::function<void(int32_t index, int32_t mode)> MirrorLayer;
    // The delete-selection command of the main window and its enabling state.
    std::function<void()> DeleteSelectionContent;
    // The dialogs (false when cancelled).
    std::function<bool(QString& name, uint8_t& opacity, TFGEBlendMode& mode, uint32_t& label)> NewLayerDialog;
    std::function<bool(QString& name, uint32_t& label)> NewLayerGroupDialog;
    std::function<bool(bool group, QString& name, uint32_t& label)> LayerPropertiesDialog;
    std::function<bool(uint8_t& flags)> LockGroupedLayersDialog;
    // The option ConfirmEdits (default on) and the checkerboard preferences.
    std::function<bool()> ConfirmEdits;
    std::function<TCVCheckerboard()> Checkerboard;
    // The main window brings its Layer menu's states up to date.
    std::function<void()> UpdateMainLayerMenu;
    // The main window's Layer menu item of that name is enabled.
    std::function<bool(const QString& itemName)> MainMenuItemEnabled;
    // Whether a key (virtual key and modifiers) is the shortcut of custom
    // command 3 or 4 of the keyboard-shortcut manager.
    std::function<bool(int32_t command, uint16_t key, Qt::KeyboardModifiers shift)> IsCustomCommandKey;
    // A text layer became the active layer: the text tool takes its font,
    // style, size, anti-aliasing and colour and the tool options bar shows
    // them. Empty until the text tool's options page exists: nothing happens.
    std::function<void(TCVLayer* textLayer)> TextLayerActivated;
    // A replayed event was skipped because it does not fit the document.
    std::function<void(const QString& message)> ReportSkippedReplay;
};

extern TLayerPaletteServices LayerPaletteServices;

// --- the frame -----------------------------------------------------------------

class TLayerPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TLayerPaletteFrame(QWidget* parent = nullptr);
    ~TLayerPaletteFrame() override;

    // --- document protocol
    void AttachActiveDocument();
    void DetachDocument();
    // Bit 0 rebuilds the thumbnails, bit 1 the rows.
    void DocumentChanged(uint8_t flags);
    void RefreshControls();
    bool IsReady() const;
    TCVDocumentWindowAccess* DocumentWindow() const { return m_Document.Window; }

    // --- user entry points (inside the command bracket)
    void NewLayerBtnClick();
    void MenuNewLayerClick();
    void NewLayerGroupBtnClick();
    void MenuLayerGroupClick();
    void DeleteLayerBtnClick();
    void MenuDuplicateLayerClick();
    void MoveLayerUpBtnClick();
    void MoveLayerDownBtnClick();
    void MoveLayerToFront();
    void MoveLayerToBack();
    void MenuLayerPropertiesClick();
    void MenuRasterizeLayerClick();
    void MenuSelectLayerAlphaClick();
    void MenuMergeVisibleClick();
    void MenuFlattenImageClick();
    void MergeDown();
    void UngroupActiveLayer();
    void LockGroupedLayers();
    void RemoveImpastoEffect();
    void DeleteSelectionContent();
    void MenuPaletteOptionsClick();

    // --- the operations
    void CreateNewLayer(const QString& name, uint8_t opacity, TFGEBlendMode mode, uint32_t label);
    void CreateNewLayerGroup(const QString& name, uint32_t label);
    void DeleteLayerAt(int32_t index);
    void DuplicateLayerAt(int32_t index);
    void MoveLayerTo(const QString& caption, int32_t from, int32_t to, int32_t variant);
    void ActivateLayer(int32_t index);
    void LayerRowClick(TCVLayer* layer, bool visibility, bool expansion);
    void SetLayerOpacity(uint8_t value, int32_t index);
    void SetLayerLock(TCVLayer* layer, bool state, int32_t type);
    void SetLayerBlendMode(TCVLayer* layer, int32_t listIndex);
    void LockGroupMembers(TCVLayer* group, uint8_t flags);
    void FlattenImage();
    void UngroupLayerAt(int32_t index);
    void RemoveImpastoAt(int32_t index, bool apply);
    void MergeDownAt(int32_t index);
    void MergeVisible();
    void RasterizeTextLayerAt(int32_t index);
    void SelectLayerContent(int32_t index);

    // --- replay (no bracket, no readiness test)
    void ReplayLayerTask(const TCVLayerTaskEventData& event);
    void ReplayNewLayer(const TCVNewLayerEventData& event);

    // --- state the commands keep
    bool OpacityUndoFlag() const { return m_OpacityUndo; }
    void SetOpacityUndoFlag() { m_OpacityUndo = true; }
    int32_t ControlLock() const { return m_ControlLock; }

    // --- parts (for the wiring and the tests)
    TCVLayerSelector* LayerSelector() const { return m_LayerSelector; }
    QComboBox* BlendmodeBox() const { return m_BlendmodeBox; }
    TCVSpinEditEx* OpacitySlider() const { return m_OpacitySlider; }
    QCheckBox* PosLockedBox() const { return m_PosLockedBox; }
    QCheckBox* TransLockedBox() const { return m_TransLockedBox; }
    QCheckBox* AllLockedBox() const { return m_AllLockedBox; }
    QToolButton* DeleteLayerBtn() const { return m_DeleteLayerBtn; }
    QToolButton* NewLayerBtn() const { return m_NewLayerBtn; }
    QToolButton* NewLayerGroupBtn() const { return m_NewLayerGroupBtn; }
    QToolButton* MoveLayerUpBtn() const { return m_MoveLayerUpBtn; }
    QToolButton* MoveLayerDownBtn() const { return m_MoveLayerDownBtn; }

    // The opacity edit's handlers.
    void OpacitySliderChange();
    void OpacitySliderEnterPressed();
    void OpacitySliderEnter();
    void BlendmodeBoxChange();
    // The drop of a row (target nullptr: the zone below the last row).
    void EndDragging(TCVLayer* source, TCVLayer* target);
    // The click on a row at a point in list coordinates.
    void RowMouseUp(TCVLayer* layer, const QPoint& rowPosition, const QPoint& point);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunCommand(const std::function<void()>& command);
    void SetPropertyControlsEnabled(bool enabled);
    void RecordTask(uint8_t task, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0);
    void Finish(uint8_t modifiedBits, int32_t view, uint8_t flags, uint8_t detail);
    bool ReplayIndexValid(int32_t index);
    void SkipReplay(const TCVLayerTaskEventData& event);
    TLayerPaletteAnswer LayerTaskQuestionGroup(const QString& name);
    TLayerPaletteAnswer PlaybackQuestionLayer(const QString& name);
    void BuildPopupMenus();
    void LockBoxClick(QCheckBox* box, int32_t type);
    // The visibility steps of a row click, repainting the area.
    void ToggleVisibility(TCVLayer* layer, const TFGERect& area);

    TLayerPaletteDocument m_Document;
    int32_t m_ControlLock = 0;
    bool m_OpacityUndo = false;
    bool m_ReplayReported = false;
    TCVLayerTaskEventData m_LayerTaskEvent;
    TCVNewLayerEventData m_NewLayerEvent;

    TCVLayerSelector* m_LayerSelector;
    QComboBox* m_BlendmodeBox;
    QLabel* m_Label1;
    TCVSpinEditEx* m_OpacitySlider;
    QLabel* m_Label2;
    QCheckBox* m_PosLockedBox;
    QCheckBox* m_TransLockedBox;
    QCheckBox* m_AllLockedBox;
    QLabel* m_PosLockedImg = nullptr;
    QLabel* m_TransLockedImg = nullptr;
    QLabel* m_AllLockedImg = nullptr;
    QToolButton* m_DeleteLayerBtn;
    QToolButton* m_NewLayerBtn;
    QToolButton* m_NewLayerGroupBtn;
    QToolButton* m_MoveLayerDownBtn;
    QToolButton* m_MoveLayerUpBtn;
    TCVSizeGrip* m_FrameSizeGrip = nullptr;
    QMenu* m_PalettePopupMenu;
    QMenu* m_LayerPopupMenu;
    QMenu* m_GroupLayerPopupMenu;
};

// The one layer palette (nullptr while there is none).
extern TLayerPaletteFrame* LayerPaletteFrame;
