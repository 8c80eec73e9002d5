#pragma once
// The program's shapes as paths for the rasteriser: lines, rectangles,
// rounded rectangles, ellipses and polygons, filled, stroked or both.

#include "operations/AggLib.h"

#include <QPoint>

#include <cstdint>

class TCVAggShapeRenderer : public TCVAggBaseRenderer {
public:
    TCVAggShapeRenderer();
    ~TCVAggShapeRenderer() override;

    // 0 fill, 1 stroke, 2 both; any other value draws both.
    uint8_t Mode() const { return FMode; }
    void SetMode(uint8_t value) { FMode = value; }
    float ApproximationScale() const { return FApproximationScale; }
    void SetApproximationScale(float value) { FApproximationScale = value; }

    // An open path; stroked this once with the given width.
    void DrawLine(double x1, double y1, double x2, double y2, double width);
    void DrawRectangle(double x1, double y1, double x2, double y2);
    void DrawRoundedRectangle(double x1, double y1, double x2, double y2, double radius);
    void DrawEllipse(double cx, double cy, double rx, double ry);
    // The points as a closed polygon.
    void DrawPolygon(const QPoint* points, int32_t count);

private:
    void DrawPath();

    uint8_t FMode = 2;
    float FApproximationScale = 2.0f;
};
