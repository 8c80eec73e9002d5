#pragma once
// What the brush engine asks of the program above it: the open document
// windows (for the clone source) and the colour libraries (foreground colour,
// colour set, active gradient). Both live above the brush engine; the shell
// installs them when it starts. Until then the clone source finds no
// document and the colour sources give black (white for the background), an empty colour set and no
// gradient.
//
// Main thread only.

#include <cstdint>

#include "foundation/ColorConversionLib.h"

class TCVLayer;

class TCVPaintCoreDocuments {
public:
    virtual ~TCVPaintCoreDocuments() = default;
    // True while a document window with the id is open (its close handler
    // not begun).
    virtual bool DocumentExists(int32_t id) const = 0;
    // The active document window's id, or -1 without one.
    virtual int32_t ActiveDocumentId() const = 0;
    // The document's active layer, its layer 0 when none is active, or null.
    virtual TCVLayer* SourceLayer(int32_t id) const = 0;
};

class TCVPaintCoreColorSources {
public:
    virtual ~TCVPaintCoreColorSources() = default;
    // The program colour manager's foreground colour, and the same as hue
    // (degrees), saturation and lightness (0..1) as the manager keeps them.
    virtual TRGBTriple Foreground() const = 0;
    virtual void ForegroundHSL(float& hue, float& saturation, float& lightness) const = 0;
    // The program colour manager's background colour.
    virtual TRGBTriple Background() const = 0;
    // The colours of the colour-set library.
    virtual int32_t ColorSetCount() const = 0;
    virtual TRGBTriple ColorSetColor(int32_t index) const = 0;
    // Renders the active gradient (or, while events are played back, the
    // gradient the playback holds) into width 3-byte pixels; false when
    // there is no gradient to render.
    virtual bool RenderGradient(uint8_t* pixels, int32_t width, bool playback) = 0;
};

TCVPaintCoreDocuments* PaintCoreDocuments();
void SetPaintCoreDocuments(TCVPaintCoreDocuments* documents);
TCVPaintCoreColorSources* PaintCoreColorSources();
void SetPaintCoreColorSources(TCVPaintCoreColorSources* sources);
