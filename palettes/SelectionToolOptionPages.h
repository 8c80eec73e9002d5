#pragma once

// The option pages of the rectangle/ellipse selection tool, the lasso and the
// magic wand. Every control writes straight into the tool's options; a sync
// presses the buttons of the stored codes and shows the stored values.

#include <memory>

class TToolOptionPage;

std::unique_ptr<TToolOptionPage> NewShapeSelectionOptionPage();
std::unique_ptr<TToolOptionPage> NewLassoOptionPage();
std::unique_ptr<TToolOptionPage> NewMagicWandOptionPage();
