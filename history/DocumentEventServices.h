#pragma once
// What the replay of the document, layer, selection and plug-in events needs
// of the subsystems above the history: the main window's commands and their
// bracket, the layer and selection palettes and the plug-in list. The shell
// fills the hooks (shell/DocumentEventWiring.cpp); the selection palette
// fills SelectionEventServices when it exists. An empty hook gives the
// neutral answer written beside it, and a replay whose hook is empty does
// nothing.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class TCVLayerTaskEvent;
class TCVLoadImageEvent;
class TCVNewLayerEvent;

struct TCVDocumentEventServices
{
    // --- the command bracket ---------------------------------------------------
    // Runs the body between the main window's BeginCommand and EndCommand;
    // what it raises is reported by the command error dialog. Empty: the
    // body runs as it is.
    std::function<void(const std::function<void()>& body)> RunCommand;

    // --- document commands ------------------------------------------------------
    // File > New; its dialog takes the new-image event being replayed.
    std::function<void()> ReplayNewImage;
    // Opens an image file (the open routine of the file formats); false
    // when it was not opened.                                       (false)
    std::function<bool(const QString& fileName)> OpenImageFile;
    // Repaints the active document's view.
    std::function<void()> RefreshActiveView;
    // Asks whether the recorded file may be opened.                 (false)
    std::function<bool(const QString& fileName)> ConfirmRecordedFile;
    // The stand-in of a load-image record without a file: a blank document
    // named name of the recorded size, background, resolution and layer
    // count, its active layer the recorded one. The size and memory checks
    // have passed.
    std::function<void(const TCVLoadImageEvent& event, const QString& name)> CreateStandInDocument;
    // The size and memory guards of a command (true: go on).        (true)
    std::function<bool(int32_t width, int32_t height)> CheckDocumentSize;
    std::function<bool(int32_t what, int64_t amount)> CheckMemoryForCommand;
    // The Image menu's commands; each dialog takes the event being replayed.
    std::function<void()> ReplayDuplicateImage;
    std::function<void()> ReplayCanvasSize;
    std::function<void()> ReplayImageSize;
    std::function<void()> ReplayFill;
    // Operation 0..2 the fixed rotations, 3 the free rotation by the angle,
    // 4 the vertical and 5 the horizontal flip.
    std::function<void(uint8_t operation, int16_t angle)> ReplayImageRotation;
    // The clipboard commands of the misc-task records (2 crop .. 8 clone).
    std::function<void(uint8_t task)> ReplayMiscCommand;
    // Whether the brush palette exists.                              (false)
    std::function<bool()> BrushPaletteExists;
    // The brush palette applies the gradient to the layer (misc task 1).
    std::function<void(int32_t layerIndex)> ReplayApplyGradient;

    // --- layer palette ----------------------------------------------------------
    // Whether the layer palette exists.                              (false)
    std::function<bool()> LayerPaletteExists;
    std::function<void(const TCVNewLayerEvent& event)> ReplayNewLayer;
    std::function<void(const TCVLayerTaskEvent& event)> ReplayLayerTask;
    // The layer palette's properties command; its dialog takes the event.
    std::function<void()> ReplayLayerProperties;
    // The layer palette selects a layer's content (selection task 13).
    std::function<void(int32_t layerIndex)> ReplaySelectLayerContent;

    // --- plug-ins ---------------------------------------------------------------
    // The index of the plug-in with the id; -1 when none has it.      (-1)
    std::function<int32_t(const QString& id)> PluginIndexOfId;
    // The id of the plug-in at the index; empty when there is none.
    std::function<QString(int32_t index)> PluginIdAt;
    // Whether the plug-in at the index may replay a recorded run with the
    // profile (its kind and the profile are those a recorder uses). (false)
    std::function<bool(int32_t index, uint32_t profile)> PluginRunAllowed;
    // The plug-in's stored parameter block; nullopt for none.
    std::function<std::optional<QByteArray>(int32_t index)> PluginParameters;
    // Replaces the plug-in's stored block (nullopt: none).
    std::function<void(int32_t index, const std::optional<QByteArray>& block)> SetPluginParameters;
    // Runs the plug-in on the active document (command 3, no event).
    std::function<void(int32_t index, uint16_t profile)> RunPlugin;
    // A warning with an OK button.
    std::function<void(const QString& text)> ShowWarning;

    // A record that was read but not replayed, and why. Empty: a warning
    // in the program's log.
    std::function<void(const QString& reason)> LogSkippedRecord;
};

extern TCVDocumentEventServices DocumentEventServices;

// The selection palette's replay routines. The selection palette sets them
// when it is created and clears them when it is freed; the replay of a
// selection-task record dispatches to them by task.
struct TCVSelectionEventServices
{
    // Whether the selection palette exists.                          (false)
    std::function<bool()> SelectionPaletteExists;
    std::function<void()> ReplaySaveSelection;                 // task 1
    std::function<void()> ReplaySelectAll;                     // task 2
    std::function<void(int32_t index)> ReplaySetActiveSelection; // task 3
    std::function<void(int32_t index)> ReplayDeleteSelection;  // task 4
    std::function<void()> ReplayDeselect;                      // task 5
    std::function<void()> ReplayInvertSelection;               // task 6
    std::function<void(int32_t index)> ReplayLoadSelection;    // task 7
    std::function<void()> ReplayNewSelection;                  // task 8
    std::function<void()> ReplayGrowSelection;                 // task 9
    std::function<void(int32_t radius)> ReplayFeatherSelection; // task 10
    std::function<void(int32_t amount)> ReplayExpandSelection; // task 11
    std::function<void(int32_t amount)> ReplayContractSelection; // task 12
    // The palette's properties command; its dialog takes the name from
    // PlayedSelectionPropertiesName().
    std::function<void()> MenuSelectionPropertiesClick;
};

extern TCVSelectionEventServices SelectionEventServices;

// Logs a record that was read but not replayed.
void LogSkippedEventRecord(const QString& reason);
