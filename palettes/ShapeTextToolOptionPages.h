#pragma once

// The option pages of the shape tool (with the custom-shape picker and its
// commands) and of the text tool.
//
// The shape page lays out its variable groups (corner radius, polygon
// points, stroke width, custom-shape picker) after every shape button and
// the filled box. The text page keeps the text size edit flag: focusing the
// size edit sets it, so that the first size change of a burst records one
// undo step and the following ones of the same burst none.

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class TCVLayer;
class TToolPropertiesPaletteFrame;
struct TTextEditorToolOptions;

// What the two pages need above them; each entry does nothing (or answers
// the value noted) while empty.
struct TShapeTextPageHooks
{
    // The active document window's active layer is a text layer (false; also
    // false without an active window).
    std::function<bool()> ActiveLayerIsText;
    // Runs the text editor dialog for the active document window, owned by
    // the bar; nothing without an active window.
    std::function<void(QWidget* owner)> RunTextEditor;
};
extern TShapeTextPageHooks ShapeTextPageHooks;

// ---- Shape page

// The shape buttons in shape-code order (0 line .. 5 custom).
inline constexpr const char* ShapeButtonNames[6] = {"ShapeLineBtn",    "ShapeRectBtn",    "ShapeRoundRectBtn",
                                                    "ShapeEllipseBtn", "ShapePolygonBtn", "ShapeCustomBtn"};

// Stores the shape code of the button in the shape tool and lays the page out
// again (the buttons' click handler; the main window's shape menu presses the
// button first: ShapeButtonClick does both).
void ShapeButtonClicked(TToolPropertiesPaletteFrame& frame, int32_t shape);
void ShapeButtonClick(TToolPropertiesPaletteFrame& frame, int32_t shape);
// 1 when the button of the shape is down, 0 when not, -1 for no such button.
int32_t ShapeButtonDown(const TToolPropertiesPaletteFrame& frame, int32_t shape);
void LayoutShapeOptions(TToolPropertiesPaletteFrame& frame);

// The custom shapes: the picker follows the library; the commands run in the
// command bracket and close the pickers first.
void FillCustomShapeList(TToolPropertiesPaletteFrame& frame);
void CustomShapeSelected(TToolPropertiesPaletteFrame& frame);
void RenameCustomShape(TToolPropertiesPaletteFrame& frame, int32_t index);
void DeleteCustomShape(TToolPropertiesPaletteFrame& frame, int32_t index);
void MenuImportCustomShapeClick(TToolPropertiesPaletteFrame& frame);

// ---- Text page

// Shows the text tool's font, style, size, anti-aliasing and colour.
void UpdateTextValues(TToolPropertiesPaletteFrame& frame);
void ShowTextButtons(TToolPropertiesPaletteFrame& frame, bool visible);
// The text colour follows the foreground colour unless the active layer is a
// text layer.
void TakeTextColorFromForeground(TToolPropertiesPaletteFrame& frame);
// A text layer became active: the text tool takes its format and the page
// shows it.
void TakeTextFormatFromLayer(TToolPropertiesPaletteFrame& frame, const TCVLayer* layer);
// The page's values as the text editor dialog starts with them (false
// without the page).
bool TextEditorToolOptions(const TToolPropertiesPaletteFrame& frame, TTextEditorToolOptions& options);
bool TextSizeEditFlag(const TToolPropertiesPaletteFrame& frame);
void TextApplyBtnClick(TToolPropertiesPaletteFrame& frame);
void TextCancelBtnClick(TToolPropertiesPaletteFrame& frame);
void TextEditorBtnClick(TToolPropertiesPaletteFrame& frame);

// Registers the shape (9) and text (10) pages.
void RegisterShapeTextToolOptionPages();
