/*
 * Each shape is built as a path in the one path storage that PathState() hands out, and DrawPath
 * then renders it by the current mode. Every draw method therefore empties that storage first, or
 * the previous shape would be drawn again with the new one.
 */
#include "operations/AggShapeLib.h"

#include "operations/AggLibPrivate.h"

#include <agg_arc.h>
#include <agg_rounded_rect.h>

TCVAggShapeRenderer::TCVAggShapeRenderer() = default;

TCVAggShapeRenderer::~TCVAggShapeRenderer() = default;

void TCVAggShapeRenderer::DrawPath() { Draw(FMode <= 2 ? FMode : 2); }

void TCVAggShapeRenderer::DrawLine(double x1, double y1, double x2, double y2, double width)
{
    agg::path_storage& path = PathState().Path;
    path.remove_all();
    path.move_to(x1, y1);
    path.line_to(x2, y2);
    SetStrokeWidth(width);
    DrawPath();
    // Goes back to the renderer's own line width, so the width passed in doesn't carry over to
    // later shapes.
    SetStrokeWidth(LineWidth());
}

void TCVAggShapeRenderer::DrawRectangle(double x1, double y1, double x2, double y2)
{
    agg::path_storage& path = PathState().Path;
    path.remove_all();
    path.move_to(x1, y1);
    path.line_to(x2, y1);
    path.line_to(x2, y2);
    path.line_to(x1, y2);
    path.close_polygon();
    DrawPath();
}

void TCVAggShapeRenderer::DrawRoundedRectangle(double x1, double y1, double x2, double y2, double radius)
{
    agg::path_storage& path = PathState().Path;
    path.remove_all();
    agg::rounded_rect shape(x1, y1, x2, y2, radius);
    // Shrinks radii that are too large for the sides; otherwise neighbouring corner arcs would
    // overlap.
    shape.normalize_radius();
    shape.approximation_scale(FApproximationScale);
    path.concat_path(shape);
    path.close_polygon();
    DrawPath();
}

void TCVAggShapeRenderer::DrawEllipse(double cx, double cy, double rx, double ry)
{
    agg::path_storage& path = PathState().Path;
    path.remove_all();
    agg::arc shape(cx, cy, rx, ry, 0.0, 2.0 * agg::pi);
    path.concat_path(shape);
    path.close_polygon();
    DrawPath();
}

void TCVAggShapeRenderer::DrawPolygon(const QPoint* points, int32_t count)
{
    agg::path_storage& path = PathState().Path;
    path.remove_all();
    // The path is already emptied here, so a null or empty list draws nothing and leaves no old
    // shape behind.
    if (!points || count <= 0)
        return;
    path.move_to(points[0].x(), points[0].y());
    for (int32_t i = 1; i < count; ++i)
        path.line_to(points[i].x(), points[i].y());
    path.close_polygon();
    DrawPath();
}
