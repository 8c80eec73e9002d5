#pragma once

// What the whole-image commands (Image Size, Canvas Size, Duplicate Image,
// the rotations, flips and layer mirrors) need of the layers above them and
// of subsystems that are wired later, and the pieces their dialogs share.
// An empty entry does nothing and answers the value noted beside it.

#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QWidget;
class TCVDocumentWindowAccess;
class TCVSpinEdit;

// What an ImageSize event carries.
struct TCVImageSizeEventData
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Resolution = 0;
    bool Rescale = true;
    int32_t Filter = 1;
};

// What a CanvasSize event carries (colour 0x00RRGGBB).
struct TCVCanvasSizeEventData
{
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t Anchor = 4;
    uint32_t Color = 0;
};

// What a DuplicateImage event carries.
struct TCVDuplicateImageEventData
{
    QString Name;
    bool Flatten = false;
};

struct TImageCommandServices
{
    // Whether recorded events play back: false.
    std::function<bool()> PlaybackActive;
    // The events being replayed: nullptr (none).
    std::function<const TCVImageSizeEventData*()> PlayedImageSizeEvent;
    std::function<const TCVCanvasSizeEventData*()> PlayedCanvasSizeEvent;
    std::function<const TCVDuplicateImageEventData*()> PlayedDuplicateImageEvent;
    // The event recorder (empty: nothing is recorded): the
    // ImageSize and CanvasSize events, the ImageRotation event (kind 0 .. 2
    // the fixed rotations, 3 an angle, 4 and 5 the flips) and the layer-task
    // event (task 16 or 17 with the active layer index).
    std::function<void(const TCVImageSizeEventData& event)> RecordImageSizeEvent;
    std::function<void(const TCVCanvasSizeEventData& event)> RecordCanvasSizeEvent;
    std::function<void(uint8_t kind, int16_t angle)> RecordImageRotationEvent;
    std::function<void(uint8_t task, int32_t layerIndex)> RecordLayerTaskEvent;
    // A warning with Yes and No; true for Yes. Empty: the shell's message form.
    std::function<bool(const QString& text)> AskWarning;
    // The wait cursor.
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    // The document window's change flags, view and palettes.
    std::function<void(TCVDocumentWindowAccess* window, uint8_t bits)> MarkDocumentModified;
    std::function<void(TCVDocumentWindowAccess* window, int32_t mode)> RefreshDocumentView;
    std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)> UpdatePalettesForDocument;
    // Makes the copy of a document window (Duplicate Image): nullptr.
    std::function<TCVDocumentWindowAccess*(TCVDocumentWindowAccess* source, const QString& name, bool flatten,
                                           const QString& historyCaption)>
        DuplicateImage;
    // The file name of a document window (with its folder): empty.
    std::function<QString(TCVDocumentWindowAccess* window)> DocumentFileName;
    // The option ResampleQuality (0 .. 2): 1.
    std::function<int32_t()> ResampleQuality;
};

extern TImageCommandServices ImageCommandServices;

namespace image_commands {

bool PlaybackActive();
// Outside playback, the question whether every text layer may be
// rasterised; true when the command may go on.
bool ConfirmRasterizeText(TCVDocumentWindowAccess* window);
// Outside playback, a Yes/No warning; true for Yes (and during playback).
bool Confirm(const QString& sourceText);
void MarkModified(TCVDocumentWindowAccess* window, uint8_t bits);
void Refresh(TCVDocumentWindowAccess* window, int32_t mode);
void UpdatePalettes(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail);
// Lays the window's view out again after its document changed size.
void DocumentResized(TCVDocumentWindowAccess* window);
int32_t ResampleQuality();

// The wait cursor for one scope.
class TWaitCursor
{
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Size texts and conversions of the size dialogs' unit boxes (0 pixels,
// 1 inches, 2 centimetres, 3 millimetres).
QString FormatSizeWithUnit(int32_t pixels, int32_t resolution, int32_t unit);
double PixelsToUnit(int32_t pixels, int32_t resolution, int32_t unit);
int32_t UnitToPixels(double value, int32_t resolution, int32_t unit);

// The option DefaultUnit when it names another unit than pixels, else 0.
int32_t DefaultUnitOption();
// The width and height rows of a size dialog's group: a label, a spin edit
// in pixels (integers of 5 characters, at most 24999) and a unit box each,
// the edits at editX, the rows at y 24 and 56.
struct TSizeRows
{
    QLabel* WidthLabel;
    TCVSpinEdit* Width;
    QComboBox* WidthBox;
    QLabel* HeightLabel;
    TCVSpinEdit* Height;
    QComboBox* HeightBox;
};
TSizeRows MakeSizeRows(QWidget* group, const char* widthLabel, const char* heightLabel, int editX);
// Gives the other unit box the changed one's unit and the edits the number
// format of that unit: integers of 5 characters in pixels, else decimals.
void MirrorUnitBoxes(QComboBox* changed, TCVSpinEdit* width, TCVSpinEdit* height, QComboBox* widthBox,
                     QComboBox* heightBox);

// Counts a dialog's own writes to its edits for one scope, so that its
// change handlers do not act on them.
class TNestingGuard
{
public:
    explicit TNestingGuard(int32_t& counter) : m_Counter(counter) { ++m_Counter; }
    ~TNestingGuard() { --m_Counter; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;

private:
    int32_t& m_Counter;
};

} // namespace image_commands
