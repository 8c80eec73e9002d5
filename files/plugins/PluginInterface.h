/*
 * Corvenna Studio plug-in interface (64-bit Linux, C ABI).
 *
 * A plug-in is a shared object with the extension ".PLG" that exports one
 * routine, "PLGMain". The host calls it with a command and a host record; the
 * plug-in calls back into the host only through block tables, which it fetches
 * by block id with HostGetBlock.
 *
 * Layout rules: every record here has a fixed layout with explicit padding and
 * natural alignment (pack 8); the sizes are checked below. A block table is an
 * 8-byte header (version, operation count) followed by pointer-sized operation
 * slots; operations are addressed by their slot number (1 = the first operation
 * of the block's table), never by byte offset. A handle record is the host
 * object reference followed by the handle's operations, again one pointer-sized
 * slot each.
 *
 * Texts: plug-in ids and texts to translate are zero-terminated 8-bit texts
 * (Windows-1252); every other text is zero-terminated UTF-16 (CVChar16). Texts
 * returned by the host stay valid until 500 further texts were returned; copy
 * what you keep. Handles live until the outermost plug-in call returns.
 *
 * Truth values returned: -1 true, 0 false; passed in: any non-zero is true.
 * Colours passed in: 0x00RRGGBB (blue in bits 0-7); colours returned: a 3-byte
 * record blue, green, red. Points and sizes: two int32 (x or width first);
 * rectangles: four int32 left, top, right, bottom (right and bottom outside).
 *
 * Where plug-ins are found. At every start the host loads the files whose
 * names end in ".PLG" (any letter case) in these folders and their
 * sub-folders, skipping files and folders whose names begin with "~":
 *   - "Plug-Ins" in the program folder;
 *   - the per-user folder "Corvenna Studio/2.0/Plug-Ins" in the user's data
 *     folder ($XDG_DATA_HOME, normally ~/.local/share);
 *   - the folder of the option PluginDirectory, when it is an absolute path.
 * A library is loaded only when it is a 64-bit ELF shared object for the
 * host's processor and it and every folder up to its plug-in folder belong to
 * the user or to root and are not writable by group or others. A library that
 * cannot be used is reported once for each version of its file. What a
 * library registers is kept in the plug-in cache and replayed at the next
 * start without loading it, until the file changes (path, date or size); a
 * library that must register anew every time sets CV_FLAG_NOT_CACHED.
 *
 * How a filter runs (CV_COMMAND_RUN from its menu item, CV_COMMAND_RUN_AGAIN
 * from Filter > Run Last Filter). The host opens an undo step named after the
 * filter; everything written through the data-access, pixel-fetcher and
 * area-iterator blocks is recorded into it before the first write. An active
 * text layer is turned into pixels first (the user is asked). After success
 * the pixels outside the selection are put back, the document is marked
 * modified and the views are refreshed. PLGMain returning anything but 0 is a
 * failure: the host puts back everything the run changed. A fault inside the
 * plug-in's code (a crash, an abort, a division by zero) or a write past the
 * end of a block buffer the host handed over ends the call as a failure as
 * well; the host reports it, puts the run back and does not call any plug-in
 * of that library again until the program is restarted.
 */
#ifndef CORVENNA_PLUGIN_INTERFACE_H
#define CORVENNA_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define CV_PLUGIN_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define CV_PLUGIN_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#define CV_PLUGIN_ENTRY_NAME "PLGMain"
#define CV_PLUGIN_HOST_VERSION 1
#define CV_PLUGIN_BLOCK_VERSION 1
/* Ids a plug-in may register its own tables under start here. */
#define CV_PLUGIN_FIRST_PLUGIN_BLOCK 5000

/* A plug-in that keeps data with documents registers a table under this id;
   the document files store what it hands over (at most 1 MiB a document).
   Slots: 3 has-data (document id) -> non-zero when it has data;
   4 set-data (document id, bytes, size) -> 0 when it took the data;
   5 get-data (document id, buffer, in: capacity / out: bytes written) -> 0
   on success. */
#define CV_PLUGIN_DATA_TABLE 9998
#define CV_PLUGIN_DATA_HAS 3
#define CV_PLUGIN_DATA_SET 4
#define CV_PLUGIN_DATA_GET 5
typedef int32_t (*CVPluginDataHasFunc)(int32_t documentId);
typedef int32_t (*CVPluginDataSetFunc)(int32_t documentId, const uint8_t* data, uint32_t size);
typedef int32_t (*CVPluginDataGetFunc)(int32_t documentId, uint8_t* buffer, uint32_t* size);

typedef uint16_t CVChar16;

/* Truth values returned by the host. */
#define CV_TRUE (-1)
#define CV_FALSE 0

/* Block ids. */
enum {
    CV_BLOCK_HOST = 1000,
    CV_BLOCK_REGISTRATION = 1001,
    CV_BLOCK_DIALOGS = 1002,
    CV_BLOCK_COLOR_SELECTOR = 1003,
    CV_BLOCK_LANGUAGE = 1004,
    CV_BLOCK_MEMORY = 1005,
    CV_BLOCK_MENU_ITEM = 1006,
    CV_BLOCK_DOCUMENT = 1007,
    CV_BLOCK_LAYER = 1008,
    CV_BLOCK_DATA_ACCESS = 1009,
    CV_BLOCK_SELECTION = 1010,
    CV_BLOCK_FILE = 1011,
    CV_BLOCK_GUIDES = 1012,
    CV_BLOCK_SELECTION_CHANNELS = 1013,
    CV_BLOCK_PRESETS = 1014,
    CV_BLOCK_AREA_ITERATOR = 4002,
    CV_BLOCK_NOTIFICATION_DIALOG = 4003,
    CV_BLOCK_SETTINGS_STORAGE = 4004,
    CV_BLOCK_NETWORK_SETTINGS = 4005,
    CV_BLOCK_PIXEL_FETCHER = 4006,
    CV_BLOCK_GUI_HANDLES = 4007,
    CV_BLOCK_HOST_HOOKS = 4008
};

/* Commands of PLGMain. */
enum {
    CV_COMMAND_REGISTER = 0,
    CV_COMMAND_ABOUT = 1,
    CV_COMMAND_RUN = 2,
    CV_COMMAND_RUN_AGAIN = 3,
    CV_COMMAND_LOADED = 10,
    CV_COMMAND_SHUTDOWN = 11,
    CV_COMMAND_MENU_OPENING = 12,
    CV_COMMAND_DOCUMENT_ACTIVATED = 13,
    CV_COMMAND_NO_DOCUMENT = 14,
    CV_COMMAND_DOCUMENT_CHANGED = 15,
    CV_COMMAND_STARTUP_FINISHED = 16,
    CV_COMMAND_PREFERENCES_SHOWN = 17,
    CV_COMMAND_PREFERENCES_HIDDEN = 18,
    CV_COMMAND_PREFERENCES_OK = 19
};

/* Plug-in kinds. */
enum {
    CV_KIND_FILE_LOADER = 0,
    CV_KIND_FILE_SAVER = 1,
    CV_KIND_FILTER = 3,
    CV_KIND_DUMMY = 4,
    CV_KIND_COLOR_SELECTOR = 5
};

/* Plug-in flags. */
enum {
    CV_FLAG_RESIDENT = 1,
    CV_FLAG_NOT_CACHED = 2,
    CV_FLAG_KEPT = 4,
    CV_FLAG_NOTIFICATIONS = 8,
    CV_FLAG_INTERNAL = 16 /* host entries only */
};

/* Results of operations with a 32-bit status. */
enum {
    CV_STATUS_OK = 0,
    CV_STATUS_HOST_ERROR = -1,
    CV_STATUS_BAD_ARGUMENT = -2,
    CV_STATUS_UNSUPPORTED = -4
};

/* Results of operations with a byte status. */
enum {
    CV_BYTE_DONE = 0,
    CV_BYTE_NO_DIALOG = 252,
    CV_BYTE_CANCELLED = 253,
    CV_BYTE_REFUSED = 254,
    CV_BYTE_HOST_ERROR = 255
};

#pragma pack(push, 8)

/* Any operation slot; cast to the operation's own type before calling. */
typedef void (*CVPluginRoutine)(void);

/* Head of every block table; OperationCount pointer-sized slots follow. */
typedef struct CVPluginBlockHeader {
    int32_t Version;
    int32_t OperationCount;
} CVPluginBlockHeader;

/* Head of every handle record; the handle's operation slots follow. */
typedef struct CVPluginHandleHeader {
    void* Object;
} CVPluginHandleHeader;

typedef void* (*CVHostGetBlockFunc)(int32_t id);
typedef int32_t (*CVHostAddBlockFunc)(int32_t id, void* table);

/* Built afresh for every call of PLGMain and valid only during it. */
typedef struct CVPluginHostRecord {
    int32_t Version;  /* CV_PLUGIN_HOST_VERSION */
    int32_t Reserved; /* 0 */
    CVHostGetBlockFunc HostGetBlock;
    CVHostAddBlockFunc HostAddBlock;
    CVPluginBlockHeader* HostBlock;         /* block 1000 */
    CVPluginBlockHeader* RegistrationBlock; /* block 1001 */
    CVPluginBlockHeader* DialogBlock;       /* block 1002 */
} CVPluginHostRecord;

#pragma pack(pop)

CV_PLUGIN_STATIC_ASSERT(sizeof(void*) == 8, "the plug-in interface is defined for 64-bit processes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginBlockHeader) == 8, "block header: 8 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginHandleHeader) == 8, "handle header: 8 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginHostRecord) == 48, "host record: 48 bytes");

/* The exported entry: id is NULL for CV_COMMAND_REGISTER. 0 is success. */
typedef int32_t (*CVPluginMainFunc)(const char* id, int32_t command, const CVPluginHostRecord* host);

/* The operation in the given slot (1 = first) of a block table; NULL when the
   table is missing, of another version, or has no such slot. */
static inline CVPluginRoutine CVPluginBlockOperation(const void* table, int32_t slot)
{
    const CVPluginBlockHeader* header = (const CVPluginBlockHeader*)table;
    if (header == 0 || header->Version != CV_PLUGIN_BLOCK_VERSION || slot < 1 || slot > header->OperationCount)
        return 0;
    return ((const CVPluginRoutine*)(header + 1))[slot - 1];
}

/* The operation in the given slot (1 = first) of a handle record. */
static inline CVPluginRoutine CVPluginHandleOperation(const void* handle, int32_t slot)
{
    return handle != 0 && slot >= 1 ? ((const CVPluginRoutine*)((const CVPluginHandleHeader*)handle + 1))[slot - 1] : 0;
}

/* Block 1001, registration: slots and operation types. */
enum {
    CV_REGISTER_SET_FLAGS = 1,
    CV_REGISTER_FILTER = 2,
    CV_REGISTER_ABOUT = 3,
    CV_REGISTER_DUMMY = 4,
    CV_REGISTER_FILE_LOADER = 5,
    CV_REGISTER_FILE_SAVER = 6
};
/* Menu paths of CV_REGISTER_FILTER, UTF-16 texts compared exactly (case
   included). Each names where the filter's item goes; any other text makes
   (or joins) a submenu of that caption at the end of the Filter menu. The
   Filter menu paths (the Filter menu and its categories), the image
   adjustments and the layer menu run a filter with an undo step as described
   above; the Edit and Image menus run it without an undo step (the plug-in
   records nothing), File, Export, View and Help without an undo step and
   without recording the run; Import expects the plug-in to make a document;
   Select runs it as a selection command. */
#define CV_MENUPATH_FILE u"MENUPATH_FILE"                   /* the File menu */
#define CV_MENUPATH_IMPORT u"MENUPATH_IMPORT"               /* File > Import */
#define CV_MENUPATH_EXPORT u"MENUPATH_EXPORT"               /* File > Export */
#define CV_MENUPATH_EDIT u"MENUPATH_EDIT"                   /* the Edit menu */
#define CV_MENUPATH_IMAGE u"MENUPATH_IMAGE"                 /* the Image menu */
#define CV_MENUPATH_IMAGEADJUSTMENTS u"MENUPATH_IMAGEADJUSTMENTS" /* Image > Adjustments */
#define CV_MENUPATH_LAYER u"MENUPATH_LAYER"                 /* the Layer menu */
#define CV_MENUPATH_SELECT u"MENUPATH_SELECT"               /* the Select menu */
#define CV_MENUPATH_FILTER u"MENUPATH_FILTER"               /* the Filter menu itself */
#define CV_MENUPATH_FILTERRENDER u"MENUPATH_FILTERRENDER"   /* Filter > Render */
#define CV_MENUPATH_FILTERSHARPEN u"MENUPATH_FILTERSHARPEN" /* Filter > Sharpen */
#define CV_MENUPATH_FILTERSTYLIZE u"MENUPATH_FILTERSTYLIZE" /* Filter > Stylize */
#define CV_MENUPATH_FILTERNOISE u"MENUPATH_FILTERNOISE"     /* Filter > Noise */
#define CV_MENUPATH_FILTERTEXTURE u"MENUPATH_FILTERTEXTURE" /* Filter > Texture */
#define CV_MENUPATH_FILTERDISTORT u"MENUPATH_FILTERDISTORT" /* Filter > Distort */
#define CV_MENUPATH_FILTERBLUR u"MENUPATH_FILTERBLUR"       /* Filter > Blur */
#define CV_MENUPATH_FILTEROTHER u"MENUPATH_FILTEROTHER"     /* Filter > Other */
#define CV_MENUPATH_VIEW u"MENUPATH_VIEW"                   /* the View menu */
#define CV_MENUPATH_HELP u"MENUPATH_HELP"                   /* the Help menu */
/* Only for CV_REGISTER_ABOUT, which always goes to Help > About Plug-Ins. */
#define CV_MENUPATH_INTERNALABOUT u"MENUPATH_INTERNALABOUT"

/* Layer formats of CV_REGISTER_FILTER: the kinds of active layer the filter
   can work on (its item is disabled on the others). Layers of other formats
   (the mask of a selection, a group) always qualify. */
enum {
    CV_LAYER_FORMAT_RGB = 1,          /* RGB, 3 bytes a pixel, without relief */
    CV_LAYER_FORMAT_BGRA = 2,         /* BGRA, 4 bytes a pixel, without relief */
    CV_LAYER_FORMAT_RGB_RELIEF = 4,   /* RGB with relief data */
    CV_LAYER_FORMAT_BGRA_RELIEF = 8,  /* BGRA with relief data */
    CV_LAYER_FORMAT_ALL = 15
};

/* Save capabilities of CV_REGISTER_FILE_SAVER (the low 3 bits are kept). The
   host reads the value as a whole before it runs the saver on a document of
   more than one layer: 0, 2 or 4 tell the painter that a merged image is
   saved; 3 tells that text layers are saved as pixels (when the document has
   one); any other value tells nothing. The internal document writer
   registers 7. */
enum {
    CV_SAVE_MERGED = 0,             /* one merged image */
    CV_SAVE_LAYERS_WITHOUT_TEXT = 3,/* layers, text layers as pixels */
    CV_SAVE_EVERYTHING = 7          /* layers and text layers as they are */
};

typedef int32_t (*CVRegisterSetFlagsFunc)(int32_t flags);
typedef uint8_t (*CVRegisterFilterFunc)(const char* id, const CVChar16* menuPath, const CVChar16* name,
                                        int32_t layerFormats);
typedef uint8_t (*CVRegisterAboutFunc)(const char* id, const CVChar16* aboutCaption);
typedef uint8_t (*CVRegisterDummyFunc)(const char* id);
typedef uint8_t (*CVRegisterFileLoaderFunc)(const char* id, const CVChar16* formatName, const CVChar16* extensions);
typedef uint8_t (*CVRegisterFileSaverFunc)(const char* id, const CVChar16* formatName, const CVChar16* extensions,
                                           int32_t saveCapabilities);

/* Block 1003, colour selector: slots and operation types. */
enum {
    CV_COLOR_SELECTOR_REGISTER = 1,
    CV_COLOR_SELECTOR_GET_CURRENT_COLOR = 2,
    CV_COLOR_SELECTOR_SET_CURRENT_COLOR = 3,
    CV_COLOR_SELECTOR_GET_CAPTION = 4
};
typedef uint8_t (*CVColorSelectorRegisterFunc)(const char* id, const CVChar16* name);
typedef void (*CVColorSelectorGetCurrentColorFunc)(uint8_t* colorRecord);
typedef int32_t (*CVColorSelectorSetCurrentColorFunc)(int32_t color);
typedef const CVChar16* (*CVColorSelectorGetCaptionFunc)(void);


/* Sizes and colours handed back through a result record. */
#pragma pack(push, 8)
typedef struct CVPluginSize {
    int32_t Width;
    int32_t Height;
} CVPluginSize;
typedef struct CVPluginColor {
    uint8_t Blue;
    uint8_t Green;
    uint8_t Red;
} CVPluginColor;
typedef struct CVPluginPoint {
    int32_t X;
    int32_t Y;
} CVPluginPoint;
typedef struct CVPluginRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
} CVPluginRect;
#pragma pack(pop)
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginPoint) == 8, "point record: 8 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginRect) == 16, "rectangle record: 16 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginSize) == 8, "size record: 8 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginColor) == 3, "colour record: 3 bytes");

/* Block 1000, host services. Besides the operation slots it carries the
   host's fixed values, at fixed offsets behind the slots. The host's window
   is the X11 window id of the main window (0 when it has none). */
enum {
    CV_HOST_GET_FG_COLOR = 1,
    CV_HOST_GET_BG_COLOR,
    CV_HOST_SET_CURSOR,
    CV_HOST_GET_FILTER_NAME,
    CV_HOST_SET_FILTER_NAME,
    CV_HOST_GET_FILTER_DATA,
    CV_HOST_SET_FILTER_DATA,
    CV_HOST_UPDATE_PROGRESS_BAR,
    CV_HOST_SHOW_COLOR_SELECTOR,
    CV_HOST_GET_FULL_NAME,
    CV_HOST_OPERATIONS = 10
};
#define CV_HOST_SIGNATURE 0x5643 /* "CV" */
#define CV_HOST_PROGRAM_VERSION 2040
#define CV_FILTER_DATA_LIMIT 4095
#pragma pack(push, 8)
typedef struct CVPluginHostBlock {
    CVPluginBlockHeader Header; /* version 1, CV_HOST_OPERATIONS */
    CVPluginRoutine Operations[CV_HOST_OPERATIONS];
    int32_t HostVersion;   /* CV_HOST_PROGRAM_VERSION */
    uint16_t Signature;    /* CV_HOST_SIGNATURE */
    uint16_t BlockWidth;   /* 64: the pixel block of iterators and fetchers */
    uint16_t BlockHeight;  /* 64 */
    uint16_t Reserved0;
    uint32_t Reserved1;
    uint64_t MainWindow;
} CVPluginHostBlock;
#pragma pack(pop)
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginHostBlock) == 112, "host block: 112 bytes");
typedef void (*CVHostGetColorFunc)(CVPluginColor* result);
typedef int32_t (*CVHostSetCursorFunc)(int32_t mode); /* 0 normal, 1 wait */
typedef const CVChar16* (*CVHostGetFilterNameFunc)(void);
typedef int32_t (*CVHostSetFilterNameFunc)(const CVChar16* name);
/* The running plug-in's stored parameters: size must equal the stored size
   (at most CV_FILTER_DATA_LIMIT); SetFilterData takes 0 to CV_FILTER_DATA_LIMIT. */
typedef int32_t (*CVHostGetFilterDataFunc)(void* buffer, int32_t size);
typedef int32_t (*CVHostSetFilterDataFunc)(const void* data, int32_t size);
typedef int32_t (*CVHostUpdateProgressBarFunc)(const void* document, int32_t percent);
/* 0 chosen (the record holds it), 253 cancelled, 255 error. */
typedef uint8_t (*CVHostShowColorSelectorFunc)(CVPluginColor* colour, const CVChar16* caption);
typedef const CVChar16* (*CVHostGetFullNameFunc)(void);

/* Block 1004, language: the language id of the loaded language file (1031
   German without one) follows the header; the one operation comes after it. */
#pragma pack(push, 8)
typedef struct CVPluginLanguageBlock {
    CVPluginBlockHeader Header; /* version 1, 1 operation */
    CVPluginRoutine Translate;  /* slot 1 */
    int32_t LanguageId;
    int32_t Reserved;
} CVPluginLanguageBlock;
#pragma pack(pop)
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginLanguageBlock) == 24, "language block: 24 bytes");
enum { CV_LANGUAGE_TRANSLATE = 1 };
typedef const CVChar16* (*CVLanguageTranslateFunc)(const char* text);

/* Block 1005, memory. Only blocks handed out by Alloc or ReAlloc may be
   passed to ReAlloc and Release. 0 on success, -1 on an error (the variable
   is then NULL). */
enum { CV_MEMORY_ALLOC = 1, CV_MEMORY_REALLOC, CV_MEMORY_RELEASE, CV_MEMORY_RESERVE, CV_MEMORY_AVAILABLE };
typedef int32_t (*CVMemoryAllocFunc)(void** variable, int64_t size);
typedef int32_t (*CVMemoryReAllocFunc)(void** variable, int64_t size);
typedef int32_t (*CVMemoryReleaseFunc)(void** variable);
typedef int32_t (*CVMemoryReserveFunc)(int64_t bytes);
typedef int64_t (*CVMemoryAvailableFunc)(void);

/* Block 1006, the plug-in's own menu item, found by the plug-in's id. */
enum { CV_MENU_SET_ITEM_ENABLED = 1, CV_MENU_GET_ITEM_ENABLED, CV_MENU_SET_ITEM_CAPTION, CV_MENU_GET_ITEM_CAPTION };
typedef uint8_t (*CVMenuSetItemEnabledFunc)(const char* id, int32_t enabled);
typedef int32_t (*CVMenuGetItemEnabledFunc)(const char* id);
typedef uint8_t (*CVMenuSetItemCaptionFunc)(const char* id, const CVChar16* caption);
typedef const CVChar16* (*CVMenuGetItemCaptionFunc)(const char* id);

/* Block 1002, dialogs. Error keys: "ERRORMESSAGE_UNKNOWNERROR",
   "ERRORMESSAGE_READERROR", "ERRORMESSAGE_WRITEERROR",
   "ERRORMESSAGE_SAVELAYERWARNING"; any other text is shown as it is. */
enum { CV_DIALOG_ABOUT = 1, CV_DIALOG_ERROR = 2 };
typedef int32_t (*CVDialogAboutFunc)(const CVChar16* title, const CVChar16* notice, const CVChar16* text);
typedef int32_t (*CVDialogErrorFunc)(const CVChar16* text);

/* Block 1007, documents, and the document handle. */
enum { CV_DOCUMENT_GET = 1, CV_DOCUMENT_GET_ACTIVE = 2, CV_DOCUMENT_CREATE_NEW = 3, CV_DOCUMENT_GET_COUNT = 4 };
/* CreateNew types: 0 an opaque document with a background, 1 and 2 a
   transparent first layer. */
typedef void* (*CVDocumentGetFunc)(int32_t index);
typedef void* (*CVDocumentGetActiveFunc)(void);
typedef void* (*CVDocumentCreateNewFunc)(const CVChar16* name, int32_t width, int32_t height, int32_t type);
typedef int32_t (*CVDocumentGetCountFunc)(void);
enum {
    CV_DOCUMENT_HANDLE_GET_SIZE = 1,
    CV_DOCUMENT_HANDLE_GET_FILE_NAME,
    CV_DOCUMENT_HANDLE_SET_FILE_NAME,
    CV_DOCUMENT_HANDLE_GET_MODIFIED,
    CV_DOCUMENT_HANDLE_SET_MODIFIED,
    CV_DOCUMENT_HANDLE_GET_PAPER_COLOR,
    CV_DOCUMENT_HANDLE_SET_PAPER_COLOR,
    CV_DOCUMENT_HANDLE_GET_DPI,
    CV_DOCUMENT_HANDLE_SET_DPI,
    CV_DOCUMENT_HANDLE_REPAINT,
    CV_DOCUMENT_HANDLE_CLOSE,
    CV_DOCUMENT_HANDLE_GET_IDENT_ID,
    CV_DOCUMENT_HANDLE_OPERATIONS = 12
};
typedef void (*CVDocumentGetSizeFunc)(CVPluginSize* result, const void* handle);
typedef const CVChar16* (*CVDocumentGetFileNameFunc)(const void* handle);
typedef uint8_t (*CVDocumentSetFileNameFunc)(const void* handle, const CVChar16* name);
typedef int32_t (*CVDocumentGetIntFunc)(const void* handle);
typedef int32_t (*CVDocumentSetIntFunc)(const void* handle, int32_t value);
typedef void (*CVDocumentGetPaperColorFunc)(CVPluginColor* result, const void* handle);

/* Block 1011, files: the file the running loader reads or saver writes. */
enum { CV_FILE_GET_FILE_NAME = 1 };
typedef const CVChar16* (*CVFileGetFileNameFunc)(void);

/* Block 1008, layers, and the layer handle. Layer indexes count from the
   bottom of the stack (0). CreateNew types: 1 bitmap, 2 group, 3 text. */
enum { CV_LAYER_GET = 1, CV_LAYER_GET_ACTIVE = 2, CV_LAYER_SET_ACTIVE = 3, CV_LAYER_CREATE_NEW = 4, CV_LAYER_GET_COUNT = 5 };
typedef void* (*CVLayerGetFunc)(const void* document, int32_t index);
typedef void* (*CVLayerGetActiveFunc)(const void* document);
typedef int32_t (*CVLayerSetActiveFunc)(const void* document, const void* layer);
typedef void* (*CVLayerCreateNewFunc)(const void* document, const CVChar16* name, int32_t width, int32_t height,
                                      int32_t type);
typedef int32_t (*CVLayerGetCountFunc)(const void* document);
enum {
    CV_LAYER_HANDLE_GET_NAME = 1,
    CV_LAYER_HANDLE_SET_NAME,
    CV_LAYER_HANDLE_GET_OPACITY,
    CV_LAYER_HANDLE_SET_OPACITY,
    CV_LAYER_HANDLE_GET_BLEND_MODE,
    CV_LAYER_HANDLE_SET_BLEND_MODE,
    CV_LAYER_HANDLE_GET_COLOR,
    CV_LAYER_HANDLE_SET_COLOR,
    CV_LAYER_HANDLE_GET_POSITION,
    CV_LAYER_HANDLE_SET_POSITION,
    CV_LAYER_HANDLE_GET_PROPERTIES,
    CV_LAYER_HANDLE_SET_PROPERTIES,
    CV_LAYER_HANDLE_GET_STYLE,
    CV_LAYER_HANDLE_SET_GROUPING,
    CV_LAYER_HANDLE_GET_TEXT_FONT_NAME,
    CV_LAYER_HANDLE_SET_TEXT_FONT_NAME,
    CV_LAYER_HANDLE_GET_TEXT_FONT_STYLE,
    CV_LAYER_HANDLE_SET_TEXT_FONT_STYLE,
    CV_LAYER_HANDLE_GET_TEXT_FONT_SIZE,
    CV_LAYER_HANDLE_SET_TEXT_FONT_SIZE,
    CV_LAYER_HANDLE_GET_TEXT_FONT_COLOR,
    CV_LAYER_HANDLE_SET_TEXT_FONT_COLOR,
    CV_LAYER_HANDLE_GET_TEXT_ANTI_ALIAS,
    CV_LAYER_HANDLE_SET_TEXT_ANTI_ALIAS,
    CV_LAYER_HANDLE_GET_TEXT_CONTENT,
    CV_LAYER_HANDLE_SET_TEXT_CONTENT,
    CV_LAYER_HANDLE_TEXT_RENDER_CONTENT,
    CV_LAYER_HANDLE_OPERATIONS = 27
};
/* Properties: 1 visible, 2 position locked, 4 transparency locked, 8 all
   locked, 16 colour label, 32 inside a group, 64 group expanded, 128 relief.
   Styles: 0 background, 1 bitmap layer, 2 group, 3 text layer. A group's
   position is (2147483647, 2147483647). Font styles: 0 regular, 1 italic,
   2 bold, 3 bold italic. Text content: the lines joined by CR LF; CR LF, CR
   or LF separate the lines passed in. */
typedef const CVChar16* (*CVLayerGetTextFunc)(const void* handle);
typedef int32_t (*CVLayerSetTextFunc)(const void* handle, const CVChar16* text);
typedef uint8_t (*CVLayerSetTextByteFunc)(const void* handle, const CVChar16* text);
typedef int32_t (*CVLayerGetIntFunc)(const void* handle);
typedef int32_t (*CVLayerSetIntFunc)(const void* handle, int32_t value);
typedef void (*CVLayerGetColorFunc)(CVPluginColor* result, const void* handle);
typedef void (*CVLayerGetPositionFunc)(CVPluginPoint* result, const void* handle);
typedef int32_t (*CVLayerSetPositionFunc)(const void* handle, int32_t x, int32_t y);
typedef int32_t (*CVLayerSetGroupingFunc)(const void* handle, const void* group);
typedef const CVChar16* (*CVLayerGetNameFunc)(const void* handle);
typedef int32_t (*CVLayerGetStyleFunc)(const void* handle);

/* Block 1009, pixel data, and the data-access handle. Colour formats: 0 grey
   or mask (1 byte), 1 RGB (3 bytes blue, green, red), 2 BGRA (4 bytes), 3
   relief (3 bytes). Buffers hold whole rows, columns or rectangles without
   padding. */
enum {
    CV_DATA_GET_LAYER_DATA = 1,
    CV_DATA_GET_SELECTION_DATA = 2,
    CV_DATA_GET_IMAGE_DATA = 3,
    CV_DATA_GET_SELECTION_CHANNEL_DATA = 4
};
/* GetImageData flags: bit 0 the view's own projection, bit 1 BGRA on
   transparency (else RGB on the paper colour). */
typedef void* (*CVDataGetLayerDataFunc)(const void* layer, int32_t which);
typedef void* (*CVDataGetSelectionDataFunc)(const void* document);
typedef void* (*CVDataGetImageDataFunc)(const void* document, int32_t flags);
typedef void* (*CVDataGetSelectionChannelDataFunc)(const void* channel);
enum {
    CV_DATA_HANDLE_GET_SIZE = 1,
    CV_DATA_HANDLE_GET_COLOR_FORMAT,
    CV_DATA_HANDLE_GET_BPP,
    CV_DATA_HANDLE_GET_ROW,
    CV_DATA_HANDLE_SET_ROW,
    CV_DATA_HANDLE_GET_COL,
    CV_DATA_HANDLE_SET_COL,
    CV_DATA_HANDLE_GET_AREA,
    CV_DATA_HANDLE_SET_AREA,
    CV_DATA_HANDLE_OPERATIONS = 9
};
typedef void (*CVDataGetSizeFunc)(CVPluginSize* result, const void* handle);
typedef int32_t (*CVDataGetIntFunc)(const void* handle);
typedef int32_t (*CVDataLineFunc)(const void* handle, int32_t position, void* buffer);
typedef int32_t (*CVDataAreaFunc)(const void* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  void* buffer);

/* Block 1010, the selection. CreateNew replaces the selection by the
   rectangle filled with the coverage (0..255). */
enum {
    CV_SELECTION_IS_PRESENT = 1,
    CV_SELECTION_GET_SIZE = 2,
    CV_SELECTION_GET_BOUNDS = 3,
    CV_SELECTION_CREATE_NEW = 6,
    CV_SELECTION_OPERATIONS = 7
};
typedef int32_t (*CVSelectionIsPresentFunc)(const void* document);
typedef void (*CVSelectionGetSizeFunc)(CVPluginSize* result, const void* document);
typedef void (*CVSelectionGetBoundsFunc)(CVPluginRect* result, const void* layer);
typedef int32_t (*CVSelectionCreateNewFunc)(const void* document, int32_t left, int32_t top, int32_t right,
                                            int32_t bottom, int32_t coverage);

/* Block 1012, guide lines: orientation 0 vertical, 1 horizontal; positions
   in image pixels. */
enum {
    CV_GUIDES_GET_COUNT = 1,
    CV_GUIDES_GET_POSITION,
    CV_GUIDES_SET_POSITION,
    CV_GUIDES_GET_ORIENTATION,
    CV_GUIDES_SET_ORIENTATION,
    CV_GUIDES_CREATE_NEW,
    CV_GUIDES_REMOVE_ALL
};
typedef int32_t (*CVGuidesGetCountFunc)(const void* document);
typedef int32_t (*CVGuidesGetFunc)(const void* document, int32_t index);
typedef int32_t (*CVGuidesSetFunc)(const void* document, int32_t index, int32_t value);
typedef int32_t (*CVGuidesCreateNewFunc)(const void* document, int32_t orientation, int32_t position);
typedef int32_t (*CVGuidesRemoveAllFunc)(const void* document);

/* Block 1013, stored selections (selection channels), and their handle. */
enum {
    CV_CHANNEL_GET = 1,
    CV_CHANNEL_GET_ACTIVE,
    CV_CHANNEL_SET_ACTIVE,
    CV_CHANNEL_CREATE_NEW,
    CV_CHANNEL_GET_COUNT
};
typedef void* (*CVChannelGetFunc)(const void* document, int32_t index);
typedef void* (*CVChannelGetActiveFunc)(const void* document);
typedef int32_t (*CVChannelSetActiveFunc)(const void* document, const void* channel);
typedef void* (*CVChannelCreateNewFunc)(const void* document, const CVChar16* name, int32_t width, int32_t height);
typedef int32_t (*CVChannelGetCountFunc)(const void* document);
enum {
    CV_CHANNEL_HANDLE_GET_NAME = 1,
    CV_CHANNEL_HANDLE_SET_NAME,
    CV_CHANNEL_HANDLE_GET_POSITION,
    CV_CHANNEL_HANDLE_SET_POSITION,
    CV_CHANNEL_HANDLE_OPERATIONS = 4
};
typedef const CVChar16* (*CVChannelGetNameFunc)(const void* handle);
typedef int32_t (*CVChannelSetNameFunc)(const void* handle, const CVChar16* name);
typedef void (*CVChannelGetPositionFunc)(CVPluginPoint* result, const void* handle);
typedef int32_t (*CVChannelSetPositionFunc)(const void* handle, int32_t x, int32_t y);

/* Block 4006, pixel fetchers over a data-access handle's map. Edge modes
   (SetEdgeMode): 1 none (reads outside leave the buffer), 2 wrap, 3 clamp,
   4 zero, 5 the background value's low bytes. Writes outside the map do
   nothing. */
enum { CV_FETCHER_CREATE_NEW = 1 };
typedef void* (*CVFetcherCreateNewFunc)(const void* dataAccess, int32_t readOnly);
enum {
    CV_FETCHER_HANDLE_GET_PIXEL = 1,
    CV_FETCHER_HANDLE_SET_PIXEL,
    CV_FETCHER_HANDLE_SET_EDGE_MODE,
    CV_FETCHER_HANDLE_SET_BG_COLOR,
    CV_FETCHER_HANDLE_OPERATIONS = 4
};
typedef int32_t (*CVFetcherPixelFunc)(const void* handle, int32_t x, int32_t y, void* pixel);
typedef int32_t (*CVFetcherSetIntFunc)(const void* handle, int32_t value);

/* Block 4002, area iterators. The block routine gets the block rectangle
   (left, top, right, bottom; at most 64 x 64), the block's pixels row after
   row without padding, the map format (1 grey or mask, 2 RGB, 3 BGRA, 4
   relief) and the caller's data. It may run on worker threads, several at
   once, and may call no host operation but StepProgress.
   Flags: 1 several threads, 2 the colour bitmap, 4 the relief bitmap, 8 do
   not read the block first, 16 do not write it back, 32 two progress steps a
   block, 64 record nothing for undo, 128 work on a flattened copy. */
enum { CV_ITERATOR_PROCESS_NO_SEL = 1, CV_ITERATOR_PROCESS_WITH_SEL = 2, CV_ITERATOR_STEP_PROGRESS = 3 };
typedef void (*CVIteratorBlockFunc)(const int32_t* block, void* buffer, int32_t format, void* userData);
typedef int32_t (*CVIteratorProcessFunc)(const void* layer, int32_t flags, CVIteratorBlockFunc routine,
                                         void* userData);
typedef int32_t (*CVIteratorStepProgressFunc)(void);

/* Block 1014, presets: the active item of a preset library. Kinds: 1 paper,
   2 captured brush tip, 3 image stamp, 4 gradient, 5 custom shape. The data
   is the host's own record, read-only and valid during the call. */
enum { CV_PRESET_GET_ACTIVE = 2, CV_PRESET_GET_COUNT = 3 };
#pragma pack(push, 8)
typedef struct CVPluginPreset {
    int32_t Kind;
    int32_t Index;        /* the item's position in its library */
    const CVChar16* Name; /* in the string ring */
    const void* Data;
    int64_t Size;         /* of Data in bytes */
} CVPluginPreset;
#pragma pack(pop)
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginPreset) == 32, "preset record: 32 bytes");
/* What Data points at, by kind: 1 paper and 2 captured tip a
   CVPluginPresetPixels (8-bit pixels row after row); 3 image stamp a
   CVPluginPresetSheet (red, green, blue, alpha); 4 gradient the first
   CVPluginGradientSegment of the active gradient (Next leads on); 5 custom
   shape a pointer to the shape's points (x, y pairs of floats, -1 .. 1),
   Size being the points' bytes. */
#pragma pack(push, 8)
typedef struct CVPluginPresetPixels {
    const uint8_t* Pixels;
    int32_t Width;
    int32_t Height;
} CVPluginPresetPixels;
typedef struct CVPluginPresetSheet {
    const uint8_t* Pixels;
    int32_t Width;
    int32_t Height;
    int32_t FrameWidth;
    int32_t FrameHeight;
    int32_t FrameCount;
    int32_t Reserved;
} CVPluginPresetSheet;
typedef struct CVPluginGradientSegment {
    float Start, Middle, End;    /* positions 0 .. 1 */
    float LeftColor[4];          /* red, green, blue, alpha 0 .. 1 */
    float RightColor[4];
    uint8_t Blend;               /* 0 linear, 1 curved, 2 sine, 3 and 4 spherical */
    const struct CVPluginGradientSegment* Previous;
    const struct CVPluginGradientSegment* Next;
} CVPluginGradientSegment;
#pragma pack(pop)
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginPresetPixels) == 16, "preset pixels: 16 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginPresetSheet) == 32, "preset sheet: 32 bytes");
CV_PLUGIN_STATIC_ASSERT(sizeof(CVPluginGradientSegment) == 64, "gradient segment: 64 bytes");
typedef const CVPluginPreset* (*CVPresetGetActiveFunc)(int32_t kind);
typedef int32_t (*CVPresetGetCountFunc)(int32_t kind);

/* Block 4003, the program's message dialog. The dialog pointer lives until
   the outermost plug-in call returns. Icons: 0 none, 1 information, 2
   warning, 3 error. */
enum {
    CV_NOTIFY_CREATE_DIALOG = 1,
    CV_NOTIFY_SET_CHECK_BOX,
    CV_NOTIFY_ADD_MESSAGE_LINE,
    CV_NOTIFY_GET_CHECK_BOX_CHECKED,
    CV_NOTIFY_SHOW_MODAL
};
typedef void* (*CVNotifyCreateDialogFunc)(const CVChar16* caption, int32_t icon);
typedef uint8_t (*CVNotifySetCheckBoxFunc)(void* dialog, const CVChar16* text, int32_t above, int32_t ticked);
typedef uint8_t (*CVNotifyAddMessageLineFunc)(void* dialog, const CVChar16* text);
typedef int32_t (*CVNotifyDialogFunc)(void* dialog); /* GetCheckBoxChecked, ShowModal (0 OK, -4 not) */

/* Block 4004, the plug-in's own settings, kept in the options store in a
   section of the calling plug-in's own ("Plugins\<id>"). Value names: 1 to
   255 characters, no backslash, slash or control character. */
enum {
    CV_SETTINGS_GET_INTEGER = 1,
    CV_SETTINGS_SET_INTEGER,
    CV_SETTINGS_GET_STRING,
    CV_SETTINGS_SET_STRING,
    CV_SETTINGS_GET_BOOL,
    CV_SETTINGS_SET_BOOL
};
typedef int32_t (*CVSettingsGetIntFunc)(const CVChar16* name, int32_t def);
typedef int32_t (*CVSettingsSetIntFunc)(const CVChar16* name, int32_t value);
typedef const CVChar16* (*CVSettingsGetStringFunc)(const CVChar16* name, const CVChar16* def);
typedef int32_t (*CVSettingsSetStringFunc)(const CVChar16* name, const CVChar16* value);

/* Block 4005, the program's proxy settings. */
enum {
    CV_NETWORK_GET_USE_PROXY = 1,
    CV_NETWORK_SET_USE_PROXY,
    CV_NETWORK_GET_PROXY_SERVER,
    CV_NETWORK_SET_PROXY_SERVER,
    CV_NETWORK_GET_PROXY_PORT,
    CV_NETWORK_SET_PROXY_PORT,
    CV_NETWORK_GET_PROXY_USER,
    CV_NETWORK_SET_PROXY_USER,
    CV_NETWORK_GET_PROXY_PASSWORD,
    CV_NETWORK_SET_PROXY_PASSWORD
};
typedef int32_t (*CVNetworkGetIntFunc)(void);
typedef int32_t (*CVNetworkSetIntFunc)(int32_t value);
typedef const CVChar16* (*CVNetworkGetTextFunc)(void);
typedef int32_t (*CVNetworkSetTextFunc)(const CVChar16* text);

/* Block 4007, the open preferences dialog's pages (0 general, 1 painting, 2
   tablet calibration, 3 file handling, 4 speed, 5 units, 6 guides and grid,
   7 network, 8 language): the X11 window id of the page's container, as a
   pointer-sized value; NULL while the dialog is not open. */
enum { CV_GUI_GET_PREFERENCES_PAGE = 1 };
typedef void* (*CVGuiGetPreferencesPageFunc)(int32_t page);

/* Block 4008, the replaceable fast routines. Accepted only from resident
   plug-ins while they handle command 10 or 16; every thread calls them, so a
   replacement must be thread-safe. Each is put back when the plug-ins are
   unloaded. Program-wide kinds (Set/GetRoutine), C calling convention:
   0 move (const void* src, void* dst, int64_t count), 1 fill (void* buffer,
   int64_t count, uint8_t value), 2 ceiling and 3 floor (float -> int32_t),
   4 int maximum and 6 int minimum (int32_t, int32_t -> int32_t), 5 float
   maximum and 7 float minimum (float, float -> float), 8 square root and 9
   radians to degrees and 13 arc cosine (float -> float), 10 hypotenuse, 11
   remainder, 12 power and 14 arc tangent of y, x (float, float -> float).
   Engine kinds (Set/GetEngineRoutine): 50 move (const void* src, void* dst,
   ptrdiff_t count), 51 fill 32-bit words (void* dst, ptrdiff_t count,
   uint32_t value), 52 int maximum, 53 float maximum, 54 int minimum, 55 float
   minimum, 56 floor, 57 ceiling, 58 (x1 * x2 + y1 * y2 + 1) * 100 of two
   float pairs (const float* a, const float* b -> float). */
enum { CV_HOOK_SET_ROUTINE = 1, CV_HOOK_GET_ROUTINE, CV_HOOK_SET_ENGINE_ROUTINE, CV_HOOK_GET_ENGINE_ROUTINE };
typedef int32_t (*CVHookSetRoutineFunc)(int32_t kind, CVPluginRoutine routine);
typedef CVPluginRoutine (*CVHookGetRoutineFunc)(int32_t kind);

#ifdef __cplusplus
}
#endif

#endif
