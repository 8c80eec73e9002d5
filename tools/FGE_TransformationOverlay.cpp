#include "tools/FGE_TransformationOverlay.h"

#include "engine/viewer/FGE_ImageViewer.h"
#include "tools/CursorLib.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;

int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// The angle of the vector (dx, dy) in degrees, in (-180, 180].
double VectorAngle(double dx, double dy) { return std::atan2(dy, dx) * kDegrees; }

TFGEFloatPair MapPoint(const TFGEMatrix& m, double x, double y)
{
    return {float(x * m[0][0] + y * m[1][0] + m[2][0]), float(x * m[0][1] + y * m[1][1] + m[2][1])};
}

} // namespace

void BuildLayerTransformation(TFGEAffineTransformation& t, const TFGETransformationLayer* layer, bool withTranslation)
{
    t.Clear();
    if (layer == nullptr)
        return;
    const TFGEFloatPair p = layer->Pivot(), s = layer->Scale(), k = layer->Skew();
    const TFGEFloatPair d = withTranslation ? layer->Translation() : TFGEFloatPair {0.0f, 0.0f};
    t.Translate(-p.x, -p.y);
    t.Scale(s.x, s.y);
    t.Skew(k.x, k.y);
    t.Rotate(0.0f, 0.0f, layer->Rotation());
    t.Translate(d.x + p.x, d.y + p.y);
}

TFGECustomOverlay* TFGETransformationOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TFGETransformationOverlay>(collection);
}

TFGETransformationOverlay* TFGETransformationOverlay::CreateForLayer(TFGEOverlayCollection* collection,
                                                                     TFGETransformationLayer* layer,
                                                                     TFGEOverlayClass overlayClass)
{
    auto* overlay = static_cast<TFGETransformationOverlay*>(overlayClass(collection));
    overlay->SetLayer(layer);
    return overlay;
}

TFGETransformationOverlay::~TFGETransformationOverlay()
{
    BeginDestruction();
    if (FLayer != nullptr) {
        FLayer->SetTransformed(false);
        FLayer->Changed();
    }
}

void TFGETransformationOverlay::SetLayer(TFGETransformationLayer* layer)
{
    if (FLayer == layer)
        return;
    if (FLayer != nullptr)
        FLayer->SetTransformed(false);
    FLayer = layer;
    FWidth = 1;
    FHeight = 1;
    if (FLayer != nullptr) {
        FLayer->GetSourceSize(FWidth, FHeight);
        FLayer->SetTransformed(true);
        FLayer->Changed();
    }
    UpdateFrameBox();
}

TFGECustomImage* TFGETransformationOverlay::Viewer() const
{
    return Collection() != nullptr ? Collection()->Owner() : nullptr;
}

double TFGETransformationOverlay::ViewScale() const
{
    TFGECustomImage* view = Viewer();
    return view != nullptr ? double(view->Scale()) : 1.0;
}

TFGEFloatPair TFGETransformationOverlay::PivotInImage() const
{
    TFGEAffineTransformation t;
    BuildLayerTransformation(t, FLayer, true);
    const TFGEFloatPair p = FLayer->Pivot();
    return MapPoint(t.Matrix(), p.x, p.y);
}

TFGEFloatPair TFGETransformationOverlay::ViewToImagePoint(int32_t x, int32_t y) const
{
    TFGECustomImage* view = Viewer();
    if (view == nullptr)
        return {float(x), float(y)};
    const QPoint p = view->ControlToImage(QPoint(x, y));
    return {float(p.x()), float(p.y())};
}

uint8_t TFGETransformationOverlay::HitTest(TFGEFloatPair image, TCVShiftSet shift) const
{
    if (FLayer == nullptr)
        return hkNone;
    TFGEAffineTransformation t;
    BuildLayerTransformation(t, FLayer, true);
    TFGEMatrix inverse = t.Matrix();
    InvertMatrix(inverse);
    const TFGEFloatPair local = MapPoint(inverse, image.x, image.y);
    const double x = local.x, y = local.y;
    const double scale = ViewScale();
    const TFGEFloatPair s = FLayer->Scale();
    const int32_t ex = s.x == 0.0f || scale == 0.0 ? 0 : Nearest(HitTolerance / std::abs(double(s.x)) / scale);
    const int32_t ey = s.y == 0.0f || scale == 0.0 ? 0 : Nearest(HitTolerance / std::abs(double(s.y)) / scale);
    const TFGEFloatPair p = FLayer->Pivot();
    int32_t dx = Nearest(x - p.x), dy = Nearest(y - p.y);
    if (std::abs(dx) < ex)
        dx = 0;
    if (std::abs(dy) < ey)
        dy = 0;
    if (dx == 0 && dy == 0 && (FFlags & tofPivot) != 0)
        return hkPivot;
    if (-ex <= x && x <= FWidth + ex && -ey <= y && y <= FHeight + ey) {
        uint8_t kind = hkInside;
        const bool top = std::abs(y) <= ey, bottom = std::abs(FHeight - y) <= ey;
        const bool left = std::abs(x) <= ex, right = std::abs(FWidth - x) <= ex;
        if ((FFlags & tofCorners) != 0) {
            if (top && right)
                kind = hkTopRight;
            else if (top && left)
                kind = hkTopLeft;
            else if (bottom && right)
                kind = hkBottomRight;
            else if (bottom && left)
                kind = hkBottomLeft;
        }
        const bool skewOnly = (FFlags & tofSkew) != 0 && (FFlags & tofEdges) == 0;
        if (kind == hkInside && ((FFlags & tofEdges) != 0 || skewOnly)) {
            if (top)
                kind = hkTop;
            else if (bottom)
                kind = hkBottom;
            else if (right)
                kind = hkRight;
            else if (left)
                kind = hkLeft;
        }
        const bool edge = kind == hkTop || kind == hkRight || kind == hkBottom || kind == hkLeft;
        if (edge && (FFlags & tofSkew) != 0 && (skewOnly || (shift & ssCtrl) != 0))
            kind = uint8_t(hkSkewTop + (kind - hkTop) / 2);
        return kind;
    }
    return (FFlags & tofRotate) != 0 ? hkRotate : hkNone;
}

int32_t TFGETransformationOverlay::TransformOverlayCursorIndex(uint8_t kind, TFGEFloatPair image) const
{
    if (kind >= hkTop && kind <= hkTopLeft) {
        const int32_t b = FLayer != nullptr ? Nearest(FLayer->Rotation()) % 180 : 0;
        int32_t offset = 5;
        if (b > 15 && b <= 75)
            offset = 4;
        else if (b > 75 && b <= 105)
            offset = 3;
        else if (b > 105 && b <= 165)
            offset = 2;
        else if (b >= -75 && b < -15)
            offset = 6;
        else if (b >= -105 && b < -75)
            offset = 7;
        else if (b >= -165 && b < -105)
            offset = 8;
        return (kind + offset) % 8 + 1;
    }
    if (kind >= hkSkewTop && kind <= hkSkewLeft)
        return 1 + 2 * (kind - hkSkewTop);
    if (kind == hkRotate && FLayer != nullptr) {
        const TFGEFloatPair P = PivotInImage();
        const double dx = double(image.x) - P.x, dy = double(image.y) - P.y;
        if (dx == 0)
            return dy < 0 ? 1 : 5;
        if (dy == 0)
            return dx < 0 ? 7 : 3;
        const int32_t a = Nearest(VectorAngle(dx, dy));
        if (a < -165)
            return 7;
        if (a < -105)
            return 8;
        if (a < -75)
            return 1;
        if (a < -15)
            return 2;
        if (a < 15)
            return 3;
        if (a < 75)
            return 4;
        if (a < 105)
            return 5;
        if (a < 165)
            return 6;
        if (a <= 179)
            return 7;
        return 0;
    }
    return 0;
}

void TFGETransformationOverlay::UpdateCursor(uint8_t kind, TFGEFloatPair image)
{
    const TCursor id = OnGetCursor ? OnGetCursor(kind, TransformOverlayCursorIndex(kind, image)) : TCursor(0);
    if (TFGECustomImage* view = Viewer())
        SetControlCursor(view, id);
}

void TFGETransformationOverlay::BeginDrag(int32_t viewX, int32_t viewY)
{
    BeginDragAt(ViewToImagePoint(viewX, viewY));
}

void TFGETransformationOverlay::Drag(TCVShiftSet shift, int32_t viewX, int32_t viewY)
{
    DragAt(shift, ViewToImagePoint(viewX, viewY));
}

void TFGETransformationOverlay::EndDrag() { FDragging = false; }

void TFGETransformationOverlay::BeginDragAt(TFGEFloatPair image)
{
    FDragging = FHandleKind != hkNone && FLayer != nullptr;
    if (!FDragging)
        return;
    FStartTranslation = FLayer->Translation();
    FStartScale = FLayer->Scale();
    FStartPivot = FLayer->Pivot();
    FStartSkew = FLayer->Skew();
    FStartRotation = FLayer->Rotation();
    FStartPoint = image;
}

void TFGETransformationOverlay::DragAt(TCVShiftSet shift, TFGEFloatPair image)
{
    if (FLayer == nullptr)
        return;
    if (!FDragging) {
        FHandleKind = HitTest(image, shift);
        UpdateCursor(FHandleKind, image);
        return;
    }
    const double dx = double(image.x) - FStartPoint.x, dy = double(image.y) - FStartPoint.y;
    const double r = double(FLayer->Rotation()) / kDegrees;
    const double cr = std::cos(r), sr = std::sin(r);
    double t = dx * cr - dy * sr;
    double o = dx * sr + dy * cr;
    const double w = FWidth, h = FHeight;
    const double fx = FStartPivot.x / w, fy = FStartPivot.y / h;
    const bool alt = (shift & ssAlt) != 0;
    if (alt)
        FLayer->SetTranslation(FStartTranslation);
    const auto translated = [this](double x, double y) {
        return TFGEFloatPair {float(FStartTranslation.x + x), float(FStartTranslation.y + y)};
    };

    switch (FHandleKind) {
    case hkInside: FLayer->SetTranslation(translated(dx, dy)); break;
    case hkPivot: FLayer->SetPivot({float(FStartPivot.x + dx), float(FStartPivot.y + dy)}); break;
    case hkRotate: {
        const TFGEFloatPair P = PivotInImage();
        // Angles grow clockwise on the y-down screen, rotations counter-clockwise.
        double rotation = FStartRotation + (VectorAngle(double(FStartPoint.x) - P.x, double(FStartPoint.y) - P.y) -
                                            VectorAngle(double(image.x) - P.x, double(image.y) - P.y));
        if ((shift & ssShift) != 0)
            rotation = 15.0 * std::nearbyint(rotation / 15.0);
        if (rotation <= -180.0)
            rotation += 360.0;
        else if (rotation >= 180.0)
            rotation -= 360.0;
        FLayer->SetRotation(float(rotation));
        UpdateCursor(FHandleKind, image);
        break;
    }
    case hkSkewTop:
    case hkSkewBottom: {
        const double s = FHandleKind == hkSkewTop ? -1.0 : 1.0;
        FLayer->SetSkew({float(s * t / w + FStartSkew.x), FLayer->Skew().y});
        if (!alt)
            FLayer->SetTranslation(translated(fx * t * cr, -fx * t * sr));
        break;
    }
    case hkSkewRight:
    case hkSkewLeft: {
        const double s = FHandleKind == hkSkewLeft ? -1.0 : 1.0;
        FLayer->SetSkew({FLayer->Skew().x, float(s * o / h + FStartSkew.y)});
        if (!alt)
            FLayer->SetTranslation(translated(fy * o * sr, fy * o * cr));
        break;
    }
    case hkTop:
    case hkTopRight:
    case hkRight:
    case hkBottomRight:
    case hkBottom:
    case hkBottomLeft:
    case hkLeft:
    case hkTopLeft: {
        double cx = 1, cy = 1, wx = fx, wy = fy;
        const uint8_t k = FHandleKind;
        if (k == hkTop || k == hkTopRight || k == hkTopLeft) {
            cy = -1;
            wy = 1 - fy;
        }
        if (k == hkBottomLeft || k == hkLeft || k == hkTopLeft) {
            cx = -1;
            wx = 1 - fx;
        }
        if (k == hkTop || k == hkBottom)
            t = 0;
        if (k == hkRight || k == hkLeft)
            o = 0;
        const bool corner = k == hkTopRight || k == hkBottomRight || k == hkBottomLeft || k == hkTopLeft;
        if (corner && (shift & ssShift) != 0) {
            const double q = (cx * t * w + cy * o * h) / (w * w + h * h);
            t = cx * q * w;
            o = cy * q * h;
        }
        if (!alt) {
            FLayer->SetTranslation(translated(cr * t * wx + sr * o * wy, -sr * t * wx + cr * o * wy));
            FLayer->SetScale({float(cx * t / w + FStartScale.x), float(cy * o / h + FStartScale.y)});
        } else {
            if (wx < 1)
                FLayer->SetScale({float(cx * t / w / (1 - wx) + FStartScale.x), FLayer->Scale().y});
            if (wy < 1)
                FLayer->SetScale({FLayer->Scale().x, float(cy * o / h / (1 - wy) + FStartScale.y)});
        }
        break;
    }
    default: break;
    }
    UpdateFrameBox();
}

void TFGETransformationOverlay::ViewCorners(QPoint (&corners)[4], QPoint (&middles)[4]) const
{
    TFGEAffineTransformation t;
    BuildLayerTransformation(t, FLayer, true);
    const double w = FWidth, h = FHeight;
    const double local[8][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
    TFGECustomImage* view = Viewer();
    for (int i = 0; i < 8; ++i) {
        const TFGEFloatPair p = MapPoint(t.Matrix(), local[i][0], local[i][1]);
        // Through 16.16 fixed point into whole image pixels, then into the view.
        const int64_t fx = int64_t(std::llround(double(p.x) * 65536.0));
        const int64_t fy = int64_t(std::llround(double(p.y) * 65536.0));
        QPoint q(int(fx >> 16), int(fy >> 16));
        if (view != nullptr)
            q = view->ImageToControl(q);
        (i < 4 ? corners[i] : middles[i - 4]) = q;
    }
}

void TFGETransformationOverlay::UpdateFrameBox()
{
    if (FLayer == nullptr) {
        FFrameBox = {0, 0, 0, 0};
        return;
    }
    QPoint corners[4], middles[4];
    ViewCorners(corners, middles);
    TFGERect box {corners[0].x(), corners[0].y(), corners[0].x(), corners[0].y()};
    for (const QPoint& c : corners) {
        box.Left = std::min(box.Left, c.x());
        box.Top = std::min(box.Top, c.y());
        box.Right = std::max(box.Right, c.x());
        box.Bottom = std::max(box.Bottom, c.y());
    }
    FFrameBox = box;
}

void TFGETransformationOverlay::DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect)
{
    if (FLayer == nullptr || Viewer == nullptr)
        return;
    const TFGERect image = Viewer->GetImageRect();
    if (std::max(image.Left, Rect.Left) >= std::min(image.Right, Rect.Right) ||
        std::max(image.Top, Rect.Top) >= std::min(image.Bottom, Rect.Bottom))
        return;
    UpdateFrameBox();
    QPoint corners[4], middles[4];
    ViewCorners(corners, middles);
    Canvas.save();
    Canvas.setClipRect(QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
    Canvas.setPen(QPen(Qt::black, 0));
    Canvas.setBrush(Qt::NoBrush);
    if ((FFlags & tofFrame) != 0)
        Canvas.drawPolygon(QPolygon({corners[0], corners[1], corners[2], corners[3]}));
    if ((FFlags & tofHandles) != 0) {
        for (const QPoint* points : {corners, middles})
            for (int i = 0; i < 4; ++i)
                Canvas.drawRect(QRect(points[i].x() - HandleSize, points[i].y() - HandleSize, 2 * HandleSize,
                                      2 * HandleSize));
    }
    Canvas.restore();
}
