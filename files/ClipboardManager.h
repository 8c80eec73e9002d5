#pragma once
// The program's own clipboard: the copied area in 32-bit colour with alpha,
// its relief data and where it came from, none of which the system
// clipboard can carry. The content is mirrored to the system clipboard as a
// 24-bit image (composited over the active document's paper colour, shaded
// by its relief), and an image another program puts on the system
// clipboard becomes the content. The program's own export is recognised by
// the clipboard's ownership or by a private marker format carrying this
// process's token, so it never comes back as an import.
//
// Options: ExportClipboard switches both directions of the mirroring;
// MaxExportClipboardSize is the largest width x height x 3 exported.
// Main thread only.

#include <QByteArray>
#include <QMetaObject>

#include <cstdint>
#include <memory>

class TFGEBitmap;
struct TCVPaperColor;

// Where a copied area came from: its left and top in the source document
// and that document's width and height. All zero for content from the
// system clipboard.
struct TCVClipboardPlacement {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    friend bool operator==(const TCVClipboardPlacement&, const TCVClipboardPlacement&) = default;
};
static_assert(sizeof(TCVClipboardPlacement) == 16);

TCVClipboardPlacement MakeClipboardPlacement(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

// The bytes an export of a picture of the size takes (3 a pixel), in 64 bits:
// what is compared with MaxExportClipboardSize.
int64_t ClipboardExportBytes(int32_t Width, int32_t Height);

class TCVClipboardManager {
public:
    // The format of the marker put beside every export.
    static constexpr const char* ExportMarkerFormat = "application/x-corvenna-clipboard-export";

    TCVClipboardManager();
    ~TCVClipboardManager();
    TCVClipboardManager(const TCVClipboardManager&) = delete;
    TCVClipboardManager& operator=(const TCVClipboardManager&) = delete;

    // An empty colour bitmap changes nothing. Otherwise the content becomes
    // the placement and the two bitmaps (sharing their tiles; Relief may be
    // null) and is exported.
    void SetContent(const TCVClipboardPlacement& Placement, TFGEBitmap* Colour, TFGEBitmap* Relief);
    // Only with content: the placement, the colour bitmap into Colour and a
    // non-empty relief bitmap into Relief (each when given). False without
    // content, when nothing is written.
    bool GetContent(TCVClipboardPlacement& Placement, TFGEBitmap* Colour, TFGEBitmap* Relief) const;
    // No content, zero placement, both bitmaps 0 x 0.
    void Clear();
    bool HasContent() const { return FPresent[0] == 1 && FPresent[1] == 1; }
    const TCVClipboardPlacement& Placement() const { return FPlacement; }
    TFGEBitmap* ColorBitmap() const { return FColorBitmap.get(); }
    TFGEBitmap* ReliefBitmap() const { return FReliefBitmap.get(); }

    // Starts and stops following the system clipboard.
    void StartViewer();
    void StopViewer();
    bool ViewerJoined() const { return static_cast<bool>(FViewer); }

    // Export after a change of the content (unless the program is changing a
    // clipboard already).
    void ContentChanged();
    // With ExportClipboard on and content: ExportBitmap over the active
    // document's paper colour (white without one); any failure empties the
    // system clipboard.
    void ExportIfEnabled();
    // Puts the content on the system clipboard unless it is larger than
    // MaxExportClipboardSize, which leaves the system clipboard as it was.
    // True when something was put there.
    bool ExportBitmap(const TCVPaperColor& Background);

    // The system clipboard changed (also called by the viewer).
    void ClipboardChanged();
    // With ExportClipboard on and an image from another program on the
    // system clipboard: PasteFromSystem; a failure clears the content.
    void ImportIfEnabled();
    // Takes the system clipboard's image as content (placement zero, no
    // relief) when its size passes the checks; otherwise nothing changes.
    bool PasteFromSystem();
    // Whether the system clipboard holds this process's own export.
    bool SystemHoldsOwnExport() const;

private:
    // Both set to 1 together with content.
    uint8_t FPresent[2] = {0, 0};
    TCVClipboardPlacement FPlacement;
    std::unique_ptr<TFGEBitmap> FColorBitmap;
    std::unique_ptr<TFGEBitmap> FReliefBitmap;
    QMetaObject::Connection FViewer;
    // Above 0 while the program itself changes either clipboard.
    int32_t FReentry = 0;
    // This process's token in the export marker.
    QByteArray FToken;
};

// The application's clipboard manager; null outside the application's
// lifetime.
extern TCVClipboardManager* ClipboardManager;
