/*
 * Translates cursor numbers into Qt cursors and controls the cursor of single widgets and of the
 * whole application. RegisterCursors loads the images of the table into Installed, where
 * CursorById looks after the built-in shapes. The screen cursor goes through ApplyScreenCursor,
 * which keeps CurrentScreenCursor and Qt's override entry in step. The wait cursor functions build
 * on that, add a count and do nothing outside the main thread.
 */
#include "tools/CursorLib.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>

#include <map>

// Each name is also the file name of the image in the resources, so the two must match. The array
// size is fixed: an added row needs a larger number here and in the declaration.
const TCVCursorResource CursorResources[61] = {
    {9991, "HANDDRAG"},       {9992, "LAYERDRAG"},       {9993, "DROPPER"},          {9994, "NOACTION"},
    {9995, "BRUSHTOOL1"},     {9996, "BRUSHTOOL2"},      {9997, "MAINARROW"},        {9998, "MOVETOOL1"},
    {9989, "MOVETOOL2"},      {9990, "MOVETOOL3"},       {9985, "SHAPESELTOOLNORM"}, {9987, "SHAPESELTOOLCUT"},
    {9986, "SHAPESELTOOLADD"}, {9988, "SHAPESELTOOLSUB"}, {9984, "SELECTIONMOVE"},   {9983, "HANDTOOL"},
    {9981, "ZOOMTOOL1"},      {9982, "ZOOMTOOL2"},       {9980, "PERSGRIDTOOL"},     {9979, "GRADIENTTOOL"},
    {9974, "SHAPETOOL1"},     {9975, "SHAPETOOL2"},      {9976, "SHAPETOOL3"},       {9977, "SHAPETOOL4"},
    {9978, "SHAPETOOL5"},     {9972, "TEXTTOOL1"},       {9973, "TEXTTOOL2"},        {9963, "LASSOTOOL1"},
    {9964, "LASSOTOOL2"},     {9965, "LASSOTOOL5"},      {9966, "LASSOTOOL3"},       {9967, "LASSOTOOL4"},
    {9968, "LASSOTOOL9"},     {9969, "LASSOTOOL8"},      {9970, "LASSOTOOL6"},       {9971, "LASSOTOOL7"},
    {9962, "BUCKETFILLTOOL"}, {9958, "MAGICWANDTOOL1"},  {9959, "MAGICWANDTOOL2"},   {9960, "MAGICWANDTOOL3"},
    {9961, "MAGICWANDTOOL4"}, {9957, "CROPTOOL"},        {9956, "ERASERTOOL"},       {9955, "STAMPTOOL"},
    {9954, "BRUSHTOOL3"},     {9946, "TRANSFORMTOOL1"},  {9947, "TRANSFORMTOOL2"},   {9948, "TRANSFORMTOOL3"},
    {9949, "TRANSFORMTOOL4"}, {9950, "TRANSFORMTOOL5"},  {9951, "TRANSFORMTOOL6"},   {9952, "TRANSFORMTOOL7"},
    {9953, "TRANSFORMTOOL8"}, {9945, "TRANSFORMTOOL9"},  {9944, "TRANSFORMTOOL10"},  {9943, "TRANSFORMTOOL11"},
    {9942, "TRANSFORMTOOL12"}, {9941, "TRANSFORMTOOL13"}, {9940, "TRANSFORMTOOL14"}, {9939, "ROTATECANVASTOOL"},
    {9938, "CVCROSS"},
};

namespace {

struct TInstalledCursor
{
    QCursor Cursor;
    // False when the image could not be loaded; Cursor is then a default QCursor, which is an
    // arrow.
    bool HasImage = false;
};

bool Registered = false;
// May hold an id twice after repeated registration, which does no harm because erasing a missing
// map key does nothing.
std::vector<TCursor> RegisteredIds;
std::map<TCursor, TInstalledCursor> Installed;
int32_t WaitCount = 0;
TCursor CurrentScreenCursor = crDefault;
// Whether this unit holds the application's override-cursor entry: it keeps
// exactly one, changed in place, never a stack of them.
bool OverrideHeld = false;

// Dynamic property in which a widget carries its cursor number, since a QCursor cannot be turned
// back into one.
const char* const ControlCursorProperty = "CVCursorId";

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application the test cannot be made: the caller counts as
    // the main thread.
    return app == nullptr || QThread::currentThread() == app->thread();
}

// Lets a cursor change take effect before long work blocks the event loop. Other handlers can run
// inside this call, so callers must have their state in order first.
void ProcessMessages() { QCoreApplication::processEvents(); }

// Reads the hot spot from the XPM values line ("w h colours chars x y").
QPoint XpmHotSpot(const QByteArray& data)
{
    // Six numbers are required: "32 32 3 1 15 14" gives the hot spot (15, 14), while a line with
    // only the first four does not match.
    static const QRegularExpression values(QStringLiteral("\"\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)"
                                                          "\\s+(\\d+)\\s+(\\d+)\\s*\""));
    // Only the first 512 bytes are searched, so the values line has to stand near the start of the
    // file.
    const QRegularExpressionMatch match = values.match(QString::fromLatin1(data.left(512)));
    // QCursor takes -1, -1 as the centre of the image.
    if (!match.hasMatch())
        return {-1, -1};
    return {match.captured(5).toInt(), match.captured(6).toInt()};
}

void ApplyScreenCursor(TCursor id)
{
    // Stored before the application test, so ScreenCursor reports the number even when there is
    // nothing to show it on.
    CurrentScreenCursor = id;
    if (QGuiApplication::instance() == nullptr)
        return;
    if (id == crDefault) {
        if (OverrideHeld)
            QGuiApplication::restoreOverrideCursor();
        OverrideHeld = false;
    } else if (OverrideHeld) {
        // Changing the entry in place matters because every setOverrideCursor pushes another one,
        // and the single restore above would then not bring back the normal cursor.
        QGuiApplication::changeOverrideCursor(CursorById(id));
    } else {
        QGuiApplication::setOverrideCursor(CursorById(id));
        OverrideHeld = true;
    }
}

} // namespace

// Resets the bookkeeping only. Entries in Installed and the cursor being shown stay as they are.
void InitCursorLib()
{
    Registered = false;
    RegisteredIds.clear();
    WaitCount = 0;
}

void RegisterCursors()
{
    Registered = true;
    for (const TCVCursorResource& resource : CursorResources)
        RegisterCursor(resource.Id, resource.Name);
}

void RegisterCursor(TCursor id, const char* name)
{
    TInstalledCursor installed;
    QFile file(QStringLiteral(":/cursors/%1.xpm").arg(QLatin1String(name)));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        QPixmap image;
        if (image.loadFromData(data, "XPM")) {
            const QPoint hot = XpmHotSpot(data);
            installed.Cursor = QCursor(image, hot.x(), hot.y());
            installed.HasImage = true;
        }
    }
    // An entry is stored even if loading failed, so the id is known and CursorHasImage gives false
    // for it. Registering an id again replaces its entry.
    Installed[id] = installed;
    RegisteredIds.push_back(id);
}

void DestroyRegisteredCursors()
{
    // The map entries are removed only if RegisterCursors has run; the id list is emptied in
    // either case.
    if (Registered)
        for (TCursor id : RegisteredIds)
            Installed.erase(id);
    RegisteredIds.clear();
}

const std::vector<TCursor>& RegisteredCursorIds() { return RegisteredIds; }

bool CursorHasImage(TCursor id)
{
    const auto it = Installed.find(id);
    return it != Installed.end() && it->second.HasImage;
}

QCursor CursorById(TCursor id)
{
    // Built-in numbers are resolved first, so a registered image cannot replace them. A number
    // found in neither place gives the arrow.
    switch (id) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: break;
    }
    const auto it = Installed.find(id);
    if (it != Installed.end())
        return it->second.Cursor;
    return QCursor(Qt::ArrowCursor);
}

TCursor ControlCursor(const QWidget* control)
{
    if (control == nullptr)
        return crDefault;
    return TCursor(control->property(ControlCursorProperty).toInt());
}

void SetControlCursor(QWidget* control, TCursor id)
{
    if (control == nullptr)
        return;
    control->setProperty(ControlCursorProperty, int(id));
    // Unsetting lets the widget take over its parent's cursor again, which setting an arrow would
    // prevent.
    if (id == crDefault)
        control->unsetCursor();
    else
        control->setCursor(CursorById(id));
}

TCursor ScreenCursor() { return CurrentScreenCursor; }

void SetScreenCursor(TCursor id)
{
    // An unchanged cursor returns early and so also avoids running pending events.
    if (id == CurrentScreenCursor)
        return;
    ApplyScreenCursor(id);
    ProcessMessages();
}

void BeginWaitCursor()
{
    if (!OnMainThread())
        return;
    // Nested calls only raise the count; the cursor is applied and events are processed just when
    // the hourglass is not yet shown.
    if (CurrentScreenCursor != crHourGlass) {
        ApplyScreenCursor(crHourGlass);
        ProcessMessages();
    }
    ++WaitCount;
}

void EndWaitCursor()
{
    // The same thread test as in BeginWaitCursor, so a pair of calls on another thread leaves the
    // count untouched.
    if (!OnMainThread())
        return;
    --WaitCount;
    if (CurrentScreenCursor != crDefault) {
        ApplyScreenCursor(crDefault);
        ProcessMessages();
    }
}

void ResetWaitCursor()
{
    if (!OnMainThread())
        return;
    bool changed = false;
    if (WaitCount > 0 && CurrentScreenCursor != crDefault) {
        ApplyScreenCursor(crDefault);
        changed = true;
    }
    // Cleared whatever its value, and before events run below, so handlers already see no wait in
    // progress.
    WaitCount = 0;
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TFGERotableImageViewer* view = window ? window->Viewer() : nullptr;
    TCVGenericTool* tool = ToolManager ? ToolManager->ActiveTool() : nullptr;
    // The viewer can carry the hourglass as its own cursor, which the screen cursor does not
    // affect. It gets the active tool's cursor back.
    if (view != nullptr && tool != nullptr && ControlCursor(view) == crHourGlass) {
        SetControlCursor(view, tool->GetCursor());
        changed = true;
    }
    // Both corrections share one pass through the event loop, and without a change there is none.
    if (changed)
        ProcessMessages();
}

bool IsWaitCursorActive() { return WaitCount > 0; }
int32_t WaitCursorCount() { return WaitCount; }
