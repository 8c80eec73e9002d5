/*
 * Supplies preview image lists by name to the tool properties palette. InstallPreviewListWiring
 * puts MainFormImageList in front of the palette's existing image hook, and names it cannot answer
 * go on to that earlier hook. The brush profile and controller pictures are drawn here when their
 * list is first asked for and then kept in a static list. The other lists belong to the brush
 * library wiring or to the preset libraries and are only passed on.
 */
#include "shell/PreviewListWiring.h"

#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "paintcore/PaintCore_BrushMaskBuilder.h"
#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GenericPresetLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "shell/BrushLibraryWiring.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

namespace {

// The profile pictures follow this size, but the coordinates in ControllerPicture are written for
// a 24 by 24 grid and would have to be changed with it.
constexpr int32_t PictureSide = 24;
// PictureList asks for sources 0 to 7. ControllerPicture has cases for 0 to 6, and 7 is drawn by
// the default branch, so a further source needs its own case as well as a higher count.
constexpr int32_t ControllerCount = 8;

QImage BlankPicture()
{
    // Format_RGB32 stores one 32-bit value per pixel, which lets ProfilePicture write a scan line
    // as QRgb.
    QImage image(PictureSide, PictureSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The dab of a round tip of the profile exactly as the round brush builds
// its tip (hardness 0, which bends every profile towards a peak), so the
// picture shows what the brush paints.
QImage ProfilePicture(int32_t profile)
{
    QImage image = BlankPicture();
    TCVBrushTip tip;
    // The requested size of 22 leaves a margin of one pixel on each side.
    BuildBrushMask(tip, tsRound, PictureSide - 2, profile, 0, 100, 0, 1);
    // Centres the tip by the size it really has: a width of 22 gives left = 1. A tip larger than
    // the picture gives a negative start, such as -1 for 26, and the range checks below then cut
    // off what lies outside.
    const int32_t left = (PictureSide - tip.Width) / 2;
    const int32_t top = (PictureSide - tip.Height) / 2;
    for (int32_t y = 0; y < tip.Height; ++y) {
        const int32_t row = top + y;
        if (row < 0 || row >= PictureSide)
            continue;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int32_t x = 0; x < tip.Width; ++x) {
            const int32_t column = left + x;
            if (column < 0 || column >= PictureSide)
                continue;
            // The mask is turned round, so that full strength 255 becomes black and 0 stays white.
            // Its rows follow each other without padding, hence the index y * Width + x.
            const int32_t grey = 255 - tip.Pixels[size_t(y) * size_t(tip.Width) + size_t(x)];
            line[column] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

// One picture per controller source, drawn in dark grey.
QImage ControllerPicture(int32_t source)
{
    QImage image = BlankPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(64, 64, 64);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (source) {
    case 0: // none: a short dash
        painter.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case 1: { // pressure: a stroke that widens
        QPainterPath wedge;
        wedge.moveTo(3, 12);
        wedge.lineTo(21, 6);
        wedge.lineTo(21, 18);
        wedge.closeSubpath();
        painter.fillPath(wedge, ink);
        break;
    }
    case 2: // random: scattered dots
        painter.setBrush(ink);
        // Without the pen the dots keep their radius of 1.6; the two-pixel outline would enlarge
        // them and make them run together more easily.
        painter.setPen(Qt::NoPen);
        for (const QPointF& dot : {QPointF(5, 7), QPointF(13, 4), QPointF(19, 10), QPointF(8, 15), QPointF(16, 19),
                                   QPointF(4, 20), QPointF(12, 11)})
            painter.drawEllipse(dot, 1.6, 1.6);
        break;
    case 3: // direction: an arrow
        painter.drawLine(QPointF(4, 20), QPointF(19, 5));
        painter.drawLine(QPointF(19, 5), QPointF(12, 6));
        painter.drawLine(QPointF(19, 5), QPointF(18, 12));
        break;
    case 4: // sequence: a saw tooth
        // Three teeth, each rising over 6 pixels and dropping straight down, at x = 9 and x = 15.
        painter.drawPolyline(QPolygonF({QPointF(3, 18), QPointF(9, 6), QPointF(9, 18), QPointF(15, 6),
                                        QPointF(15, 18), QPointF(21, 6)}));
        break;
    case 5: // speed: motion lines behind a dot
        painter.drawLine(QPointF(3, 8), QPointF(12, 8));
        painter.drawLine(QPointF(6, 12), QPointF(12, 12));
        painter.drawLine(QPointF(3, 16), QPointF(12, 16));
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(17, 12), 3.5, 3.5);
        break;
    case 6: // increase: a rising ramp
        // The first point is repeated at the end because a polyline does not close itself.
        painter.drawPolyline(QPolygonF({QPointF(3, 20), QPointF(21, 4), QPointF(21, 20), QPointF(3, 20)}));
        break;
    default: // decrease: a falling ramp
        painter.drawPolyline(QPolygonF({QPointF(3, 4), QPointF(21, 20), QPointF(3, 20), QPointF(3, 4)}));
        break;
    }
    return image;
}

// The pictures 0 .. count - 1 of the kind, in order.
TCVPresetImageList PictureList(int32_t count, QImage (*picture)(int32_t index))
{
    TCVPresetImageList images {QSize(PictureSide, PictureSide), {}};
    // The position in the list is the index given to picture, so profile or controller n is found
    // at place n.
    for (int32_t i = 0; i < count; ++i)
        images.Images.push_back(picture(i));
    return images;
}

// Points into the library's own list, so the result is valid only while the library exists.
const TCVPresetImageList* LibraryPreviews(const TCVGenericPresetLibrary* library)
{
    return library != nullptr ? &library->PreviewImages() : nullptr;
}

// Asks the image lists first, then what the hook answered before.
void PutInFront(std::function<const TCVPresetImageList*(const QString&)>& hook)
{
    // The earlier hook is copied before the assignment and held by value. Calling hook itself
    // inside the new function would call that function again without end.
    auto previous = hook;
    hook = [previous](const QString& name) -> const TCVPresetImageList* {
        if (const TCVPresetImageList* list = MainFormImageList(name))
            return list;
        return previous ? previous(name) : nullptr;
    };
}

} // namespace

TCVPresetImageList& BrushProfilePreviewList()
{
    // Built on the first call and shared afterwards; the reference is not const, so a caller's
    // change is seen by later callers.
    static TCVPresetImageList list = PictureList(kProfileCount, ProfilePicture);
    return list;
}

TCVPresetImageList& BrushControllerPreviewList()
{
    static TCVPresetImageList list = PictureList(ControllerCount, ControllerPicture);
    return list;
}

// Names are compared exactly, including case. Null means either an unknown name or a library that
// does not exist yet, and in both cases the hook made by PutInFront goes on to the earlier one.
const TCVPresetImageList* MainFormImageList(const QString& name)
{
    if (name == QLatin1String("BrushTypePreviewList"))
        return &BrushTypePreviewList();
    if (name == QLatin1String("BrushVariantPreviewList"))
        return &BrushVariantPreviewList();
    if (name == QLatin1String("BrushProfilePreviewList"))
        return &BrushProfilePreviewList();
    if (name == QLatin1String("BrushControllerPreviewList"))
        return &BrushControllerPreviewList();
    if (name == QLatin1String("PaperPreviewList"))
        return LibraryPreviews(PaperLibrary);
    if (name == QLatin1String("ImagestampPreviewList"))
        return LibraryPreviews(ImageStampLibrary);
    if (name == QLatin1String("CapturedPreviewList"))
        return LibraryPreviews(CapturedLibrary);
    if (name == QLatin1String("GradientPreviewList"))
        return LibraryPreviews(GradientLibrary);
    if (name == QLatin1String("CustomShapePreviewList"))
        return LibraryPreviews(CustomShapeLibrary);
    return nullptr;
}

void InstallPreviewListWiring()
{
    // Each call wraps the hook once more, so one call at start-up is enough. A function assigned
    // to ImageList afterwards would replace these lists.
    PutInFront(ToolPropertiesHooks.ImageList);
}
