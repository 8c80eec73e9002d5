#pragma once
// The document's layers: bitmap layers with a name, locks, a colour label
// and an id; text layers that keep their text editable until rasterised;
// and groups that show, hide, label and fold their children together.
//
// A text layer draws its text through a renderer that lives above the
// engine (it needs the vector rasteriser). The engine only knows the
// renderer's interface below; the layer asks the installed factory for one
// when it creates its text data.

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Transformation.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCVGroupLayer;
class TCVTextLayer;

// Layer kinds (one byte in files and undo data).
inline constexpr uint8_t kLayerKindBitmap = 0;
inline constexpr uint8_t kLayerKindText = 1;
inline constexpr uint8_t kLayerKindGroup = 2;

// Lock bits.
inline constexpr uint8_t kLayerLockPosition = 1;
inline constexpr uint8_t kLayerLockTransparency = 2;
inline constexpr uint8_t kLayerLockAll = 4;

// Group flag bits.
inline constexpr uint8_t kGroupFlagChild = 1;     // the layer is a child of a group
inline constexpr uint8_t kGroupFlagExpanded = 2;  // and that group is expanded

// What a text layer needs of its renderer.
class TCVTextLayerRenderer {
public:
    virtual ~TCVTextLayerRenderer() = default;
    // Sizes the layer's bitmap and location to the text and draws it.
    virtual void Render() = 0;
    virtual float GetFontHeight() const = 0;
    virtual float GetLineOffset() const = 0;
    virtual float GetTextWidth(const QString& text) = 0;
};

// Makes the renderer of a text layer. Installed once at start-up by the
// library that implements the renderer; without one, text layers keep their
// text but cannot draw it.
using TCVTextRendererFactory = std::function<std::unique_ptr<TCVTextLayerRenderer>(TCVTextLayer* layer)>;
void SetTextRendererFactory(TCVTextRendererFactory factory);
bool HasTextRendererFactory();

class TCVLayer : public TFGEBitmapLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);
    // Leaves the parent group, then fires OnDestroy and leaves the collection.
    ~TCVLayer() override;

    const char* ClassName() const override { return "TCVLayer"; }
    TFGELayerClass LayerClass() const override { return &TCVLayer::Create; }

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    uint8_t Locks() const { return FLocks; }
    void SetLocks(uint8_t value) { FLocks = value; }
    uint8_t Kind() const { return FKind; }
    void SetKind(uint8_t value) { FKind = value; }
    uint8_t GroupFlags() const { return FGroupFlags; }
    void SetGroupFlags(uint8_t value) { FGroupFlags = value; }
    uint8_t NeedsRender() const { return FNeedsRender; }
    void SetNeedsRender(uint8_t value) { FNeedsRender = value; }
    // Byte 0 non-zero when a label is set; bytes 1..3 red, green, blue.
    uint32_t ColorLabel() const { return FColorLabel; }
    virtual void SetColorLabel(uint32_t value);
    // The engine layer's visibility: one flag for both.
    bool Visible() const { return TFGECustomLayer::Visible(); }
    virtual void SetVisible(bool value);
    int32_t Id() const { return FId; }
    void SetId(int32_t value) { FId = value; }
    TCVGroupLayer* ParentGroup() const { return FParentGroup; }
    uint8_t CreatedKind() const { return FCreatedKind; }
    void SetCreatedKind(uint8_t value) { FCreatedKind = value; }
    // The mark the layer list shows on the layer's thumbnail (for example a
    // text layer whose font is missing).
    bool WarningMark() const { return FWarningMark; }
    void SetWarningMark(bool value) { FWarningMark = value; }

protected:
    TCVLayer() = default;
    friend class TFGECustomLayer;
    friend class TCVGroupLayer;
    // Every destructor calls it before the layer leaves its collection, so
    // that nobody told of the removal finds the layer still in a group.
    void LeaveParentGroup();

    QString FName;
    uint8_t FLocks = 0;
    uint8_t FKind = kLayerKindBitmap;
    uint8_t FGroupFlags = 0;
    uint8_t FNeedsRender = 0;
    uint32_t FColorLabel = 0;
    int32_t FId = -1;
    TCVGroupLayer* FParentGroup = nullptr;
    uint8_t FCreatedKind = kLayerKindBitmap;
    bool FWarningMark = false;
};

// A text colour as the layer keeps it: blue, green, red.
struct TCVTextColor {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    friend bool operator==(const TCVTextColor&, const TCVTextColor&) = default;
};

class TCVTextLayer : public TCVLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);
    ~TCVTextLayer() override;

    const char* ClassName() const override { return "TCVTextLayer"; }
    TFGELayerClass LayerClass() const override { return &TCVTextLayer::Create; }

    // Present while the layer is editable text, absent once rasterised.
    bool HasTextData() const { return FTextData != nullptr; }
    // The renderer, or none (rasterised, or no renderer installed).
    TCVTextLayerRenderer* Renderer() const { return FTextData ? FTextData->Renderer.get() : nullptr; }

    // The text data; reads give empty values and writes do nothing while the
    // layer holds no text data.
    QString FontName() const { return FTextData ? FTextData->FontName : QString(); }
    void SetFontName(const QString& value);
    int32_t FontSize() const { return FTextData ? FTextData->FontSize : 0; }
    void SetFontSize(int32_t value);
    // 0 regular, 1 bold, 2 italic, 3 bold and italic.
    uint8_t FontStyle() const { return FTextData ? FTextData->FontStyle : 0; }
    void SetFontStyle(uint8_t value);
    uint8_t AntiAliased() const { return FTextData ? FTextData->AntiAliased : 0; }
    void SetAntiAliased(uint8_t value);
    TCVTextColor TextColor() const { return FTextData ? FTextData->TextColor : TCVTextColor{}; }
    void SetTextColor(const TCVTextColor& value);
    QStringList Lines() const { return FTextData ? FTextData->Lines : QStringList(); }
    void SetLines(const QStringList& value);

    // Draws the text into the bitmap and clears NeedsRender.
    void RenderText();
    // 0 rasterises, 1 makes the layer editable text again; other values do nothing.
    void SetTextState(uint8_t value);
    // Names the layer after the beginning of its text.
    void CaptionFromText();

    static constexpr int kCaptionLength = 25;

protected:
    TCVTextLayer();
    friend class TFGECustomLayer;

private:
    struct TTextData {
        QString FontName;
        int32_t FontSize = 8;
        uint8_t FontStyle = 0;
        uint8_t AntiAliased = 1;
        TCVTextColor TextColor;
        QStringList Lines;
        std::unique_ptr<TCVTextLayerRenderer> Renderer;
    };
    void CreateTextData();
    void FreeTextData();

    std::unique_ptr<TTextData> FTextData;
};

class TCVGroupLayer : public TCVLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);
    // Detaches every child (last first; the children stay in the collection)
    // and leaves its own parent group before it leaves the collection.
    ~TCVGroupLayer() override;

    const char* ClassName() const override { return "TCVGroupLayer"; }
    TFGELayerClass LayerClass() const override { return &TCVGroupLayer::Create; }

    void SetVisible(bool value) override;
    void SetColorLabel(uint32_t value) override;

    // Topmost child first: child p sits at collection position (group - p - 1).
    const std::vector<TCVLayer*>& Children() const { return FChildren; }
    int32_t ChildCount() const { return static_cast<int32_t>(FChildren.size()); }
    const std::vector<bool>& SavedVisibility() const { return FSavedVisibility; }
    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value);

    // Adding does not move the layer in the collection: callers place it and
    // then call SyncChildOrder.
    void AddLayer(TCVLayer* layer);
    void RemoveLayer(TCVLayer* layer);
    int32_t IndexOfLayer(const TCVLayer* layer) const;
    void MoveLayer(TCVLayer* layer, int32_t newPosition);
    void SyncChildOrder(TCVLayer* layer);
    void OffsetChildIndices(int32_t delta);
    int32_t LowestIndex() const;
    TFGEFloatRect GetChildrenBounds() const;

protected:
    TCVGroupLayer();
    friend class TFGECustomLayer;

private:
    void MoveEntry(int32_t from, int32_t to);

    std::vector<TCVLayer*> FChildren;
    std::vector<bool> FSavedVisibility;
    bool FExpanded = true;
};
