#pragma once

// The one program-wide owner of the eighteen tools: creates them in a fixed
// order, knows the active one, switches between them and carries the input a
// document window passes on to the active tool (including the temporary tools
// that keys and the middle button lend out).

#include "tools/GenericTool.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCVDocumentWindow;
class TGenericXMLParserUTF8;

// Tool indexes: the order of creation, of the session sections and of the
// temporary-key search.
enum : int32_t {
    tiBrush = 0,
    tiMove,
    tiShapeSelection,
    tiHand,
    tiZoom,
    tiDropper,
    tiPerspectiveGrid,
    tiGradient,
    tiShape,
    tiText,
    tiLasso,
    tiBucketFill,
    tiMagicWand,
    tiCrop,
    tiEraser,
    tiStamp,
    tiTransform,
    tiRotateCanvas,
    ToolCount
};

struct TCVToolDescription
{
    const char* ClassName;
    const char* ToolName;
    const char* Caption; // German source text
    int32_t ToolId;      // page of the options bar
    int32_t IconId;      // number of the tool's icon bitmap
    uint8_t Flags;
};

extern const std::array<TCVToolDescription, ToolCount> ToolTable;

// The option "UseThirdMouseButton": the middle button drags with the hand tool.
bool UseThirdMouseButton();

// Makes the tool of one index (its class's constructor).
using TCVToolFactory = std::unique_ptr<TCVGenericTool> (*)();

// Each tool class registers its factory for its index before the tools are
// created. An index without a registered class gets a tool of the base class
// that carries that index's names, id and flags (and so cannot act).
void RegisterToolClass(int32_t index, TCVToolFactory factory);
TCVToolFactory ToolClass(int32_t index);

class TCVToolManager
{
public:
    TCVToolManager();
    ~TCVToolManager();
    TCVToolManager(const TCVToolManager&) = delete;
    TCVToolManager& operator=(const TCVToolManager&) = delete;

    TCVGenericTool* ActiveTool() const { return FActiveTool; }
    int32_t ActiveIndex() const { return FActiveIndex; }
    int32_t Count() const { return int32_t(FTools.size()); }
    TCVGenericTool* Tool(int32_t index) const { return FTools.at(size_t(index)).get(); }

    // Fired after a switch when FireChangeEvent is set.
    std::function<void(TCVToolManager* sender)> OnChange;
    bool FireChangeEvent() const { return FFireChangeEvent; }
    void SetFireChangeEvent(bool value) { FFireChangeEvent = value; }

    // Creates the eighteen tools in index order, then selects the brush tool.
    void CreateTools();
    // Makes the tool at the index (0 to 17) active; nothing for the active index.
    void SelectTool(int32_t index);
    // SelectTool with the change event suppressed, its previous value restored.
    void SelectToolSilently(int32_t index);
    // The first tool whose ToolName has the hash (HashWideString); -1 when none.
    int32_t IndexOfToolHash(uint32_t hash) const;
    // Exact, letter case included.
    int32_t IndexOfTool(const QString& name) const;
    // Gives the active window's view the active tool's cursor, or the
    // no-action cursor when the tool cannot act; false (and nothing changed)
    // without a window or tool or while the program is not ready.
    bool UpdateCursor();
    bool CanActiveToolAct();
    void ClearTools();

    // When the active tool does not allow a rotated view, the active
    // document's view turns back to 0 degrees. The main window calls it from
    // its change handler.
    void ResetViewRotationForActiveTool();

    // Session file: "ActiveTool" in the section "General"; each tool's own section.
    void SaveActiveTool(TGenericXMLParserUTF8& writer) const;
    void SaveToolSettings(TGenericXMLParserUTF8& writer);
    void LoadToolSettings(TGenericXMLParserUTF8& reader);
    // Selects the stored "ActiveTool" when it names a tool exactly.
    void SelectSavedTool(TGenericXMLParserUTF8& reader);

    // Input of a document window, passed on to the active tool.
    // Press: the middle button (with "UseThirdMouseButton" on and nothing but
    // the pointer bit in the shift set) first goes through the temporary-tool
    // search as the middle-button key; then the tool gets the press when
    // UpdateCursor and its memory check agree.
    void PointerDown(TCVDocumentWindow* window, const TCVToolInput& input);
    void PointerMove(TCVDocumentWindow* window, const TCVToolInput& input);
    // The tool's release, then the temporary tool is given back.
    void PointerUp(TCVDocumentWindow* window, const TCVToolInput& input);
    // The temporary-tool search, then the active tool's KeyDown.
    void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift);
    // The active tool's KeyUp, then the temporary tool is given back.
    void KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift);
    void KeyPress(TCVDocumentWindow* window, QChar& key);
    // Asks every tool in index order whether the key selects it temporarily.
    void SelectTemporaryTool(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift);
    // Gives the lent-out tool back, unless a tool operation is busy.
    void RestoreTemporaryTool(TCVDocumentWindow* window);

private:
    std::vector<std::unique_ptr<TCVGenericTool>> FTools;
    TCVGenericTool* FActiveTool = nullptr;
    int32_t FActiveIndex = -1;
    bool FFireChangeEvent = true;
};

// The one instance (nil until the start-up creates it).
extern TCVToolManager* ToolManager;

// The tool at the index when it is of the class T; nil without a tool
// manager, for an index it does not have, or a tool of another class.
template <class T>
T* ToolOfClass(int32_t index)
{
    if (ToolManager == nullptr || index < 0 || index >= ToolManager->Count())
        return nullptr;
    return dynamic_cast<T*>(ToolManager->Tool(index));
}
