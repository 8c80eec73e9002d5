/*
 * A sample filter plug-in for Corvenna Studio, written against
 * PluginInterface.h alone. It registers "Invert Colours" in Filter > Other and
 * inverts the colour of the active layer row by row through the data-access
 * block. Build it as a shared object with the extension ".PLG":
 *
 *   cc -std=c11 -O2 -fPIC -shared -fvisibility=hidden -I<folder of PluginInterface.h> \
 *       SampleFilter.c -o SampleFilter.PLG
 *
 * and place it in a plug-in folder (see PluginGuide.md).
 */
#include "PluginInterface.h"

#include <stdlib.h>

#define SAMPLE_ID "CVSAMPLE_INVERT_COLOURS"

static CVPluginRoutine Operation(const CVPluginHostRecord* host, int32_t block, int32_t slot)
{
    return CVPluginBlockOperation(host->HostGetBlock(block), slot);
}

static int32_t Register(const CVPluginHostRecord* host)
{
    CVRegisterFilterFunc filter =
        (CVRegisterFilterFunc)CVPluginBlockOperation(host->RegistrationBlock, CV_REGISTER_FILTER);
    if (filter == NULL)
        return 1;
    /* 254 means the id is registered already: no failure. */
    const uint8_t status = filter(SAMPLE_ID, (const CVChar16*)CV_MENUPATH_FILTEROTHER,
                                  (const CVChar16*)u"Invert Colours", CV_LAYER_FORMAT_ALL);
    return status == CV_BYTE_DONE || status == CV_BYTE_REFUSED ? 0 : 1;
}

/* Inverts blue, green and red of every pixel; alpha stays. */
static void InvertRow(uint8_t* row, int32_t width, int32_t bytesPerPixel, int32_t colours)
{
    for (int32_t x = 0; x < width; ++x)
        for (int32_t c = 0; c < colours; ++c)
            row[x * bytesPerPixel + c] = (uint8_t)(255 - row[x * bytesPerPixel + c]);
}

static int32_t Run(const CVPluginHostRecord* host)
{
    CVDocumentGetActiveFunc activeDocument =
        (CVDocumentGetActiveFunc)Operation(host, CV_BLOCK_DOCUMENT, CV_DOCUMENT_GET_ACTIVE);
    CVLayerGetActiveFunc activeLayer = (CVLayerGetActiveFunc)Operation(host, CV_BLOCK_LAYER, CV_LAYER_GET_ACTIVE);
    CVDataGetLayerDataFunc layerData =
        (CVDataGetLayerDataFunc)Operation(host, CV_BLOCK_DATA_ACCESS, CV_DATA_GET_LAYER_DATA);
    if (activeDocument == NULL || activeLayer == NULL || layerData == NULL)
        return 1;
    void* document = activeDocument();
    void* layer = document != NULL ? activeLayer(document) : NULL;
    /* which 0: the layer's colour pixels, writable. */
    void* pixels = layer != NULL ? layerData(layer, 0) : NULL;
    if (pixels == NULL)
        return 1;
    CVDataGetSizeFunc getSize = (CVDataGetSizeFunc)CVPluginHandleOperation(pixels, CV_DATA_HANDLE_GET_SIZE);
    CVDataGetIntFunc getFormat = (CVDataGetIntFunc)CVPluginHandleOperation(pixels, CV_DATA_HANDLE_GET_COLOR_FORMAT);
    CVDataGetIntFunc getBpp = (CVDataGetIntFunc)CVPluginHandleOperation(pixels, CV_DATA_HANDLE_GET_BPP);
    CVDataLineFunc getRow = (CVDataLineFunc)CVPluginHandleOperation(pixels, CV_DATA_HANDLE_GET_ROW);
    CVDataLineFunc setRow = (CVDataLineFunc)CVPluginHandleOperation(pixels, CV_DATA_HANDLE_SET_ROW);

    CVPluginSize size = {0, 0};
    getSize(&size, pixels);
    const int32_t format = getFormat(pixels); /* 0 grey, 1 RGB, 2 BGRA, 3 relief */
    const int32_t bytesPerPixel = getBpp(pixels);
    if (size.Width < 1 || size.Height < 1 || bytesPerPixel < 1 || format == 3)
        return 1;
    const int32_t colours = format == 0 ? 1 : 3;
    uint8_t* row = (uint8_t*)malloc((size_t)size.Width * (size_t)bytesPerPixel);
    if (row == NULL)
        return 1;
    int32_t result = 0;
    for (int32_t y = 0; y < size.Height && result == 0; ++y) {
        if (getRow(pixels, y, row) != 0 || (InvertRow(row, size.Width, bytesPerPixel, colours), setRow(pixels, y, row)) != 0)
            result = 1; /* the host puts back what was written */
    }
    free(row);
    return result;
}

__attribute__((visibility("default"))) int32_t PLGMain(const char* id, int32_t command, const CVPluginHostRecord* host)
{
    (void)id; /* this library registers one plug-in only */
    if (host == NULL || host->Version != CV_PLUGIN_HOST_VERSION || host->HostGetBlock == NULL)
        return 1;
    switch (command) {
    case CV_COMMAND_REGISTER:
        return Register(host);
    case CV_COMMAND_RUN:
    case CV_COMMAND_RUN_AGAIN: /* no parameters to ask for */
        return Run(host);
    default:
        return 1;
    }
}
