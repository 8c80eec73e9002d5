/*
 * Puts five number boxes and the apply and cancel buttons on an option page and ties them to the
 * transform tool. A confirmed number passes through TransformValueOfShown into the tool, and
 * UpdateTransformValues carries the tool's values back through ShownTransformValue into the boxes.
 * Both directions run between the frame's BeginUpdate and EndUpdate. The kind, 0 to 4, indexes the
 * box names, the table in Build and the tool's values alike, so these orders must agree.
 */
#include "palettes/TransformToolOptionPage.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "palettes/ToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "tools/ToolManager.h"
#include "tools/TransformTool.h"

#include <QLabel>

#include <cmath>

namespace {

// The five boxes by kind.
constexpr const char* TransformBoxNames[5] = {"TransformScaleXBox", "TransformScaleYBox", "TransformRotateBox",
                                              "TransformSkewXBox", "TransformSkewYBox"};

// Looked up anew for each use and may be null, so the callers test it first.
TCVTransformTool* TransformTool()
{
    return ToolAt<TCVTransformTool>(tiTransform);
}

class TTransformOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        struct TBox
        {
            const char* Label;
            const char* Caption;
            int32_t Minimum;
            int32_t Maximum;
        };
        // Labels before each box; the ones after a box close its group.
        constexpr int32_t P = kTransformPercentLimit, D = kTransformDegreeLimit;
        // A percent sign belongs to the box before it and so opens the next caption: "% Höhe:"
        // ends the width box and names the height box. Rotation has no such sign.
        const TBox boxes[5] = {{"TransformLabel1", "Breite:", -P, P},
                               {"TransformLabel2", "% Höhe:", -P, P},
                               {"TransformLabel4", "Drehen:", -D, D},
                               {"TransformLabel5", "Neigen H:", -P, P},
                               {"TransformLabel6", "% V:", -P, P}};
        for (int32_t kind = 0; kind < 5; ++kind) {
            NewOptionLabel(page, QString::fromLatin1(boxes[kind].Label), QString::fromUtf8(boxes[kind].Caption));
            TCVSpinEditEx* box = NewOptionEdit(frame, page, QString::fromLatin1(TransformBoxNames[kind]),
                                               boxes[kind].Minimum, boxes[kind].Maximum);
            // kind is copied into the handler, but frame is held by reference and must outlive the
            // box.
            OnConfirmedValue(frame, box, [&frame, kind](int32_t value) {
                TCVTransformTool* tool = TransformTool();
                // Leaves before BeginUpdate, so that the pair of calls below stays balanced.
                if (tool == nullptr)
                    return;
                frame.BeginUpdate();
                tool->SetTransformValue(kind, TransformValueOfShown(kind, value));
                frame.EndUpdate();
            });
            if (kind == 1) {
                NewOptionLabel(page, QStringLiteral("TransformLabel3"), QStringLiteral("%"));
                NewOptionBevel(page, QStringLiteral("TransformBevel1"));
            } else if (kind == 2) {
                NewOptionBevel(page, QStringLiteral("TransformBevel2"));
            } else if (kind == 4) {
                NewOptionLabel(page, QStringLiteral("TransformLabel7"), QStringLiteral("%"));
                NewOptionBevel(page, QStringLiteral("TransformBevel3"));
            }
        }
        TCVSpeedButton* apply =
            NewOptionButton(page, QStringLiteral("TransformApplyBtn"), QStringLiteral("Anwenden"), 80);
        apply->setText(QStringLiteral("Anwenden"));
        TCVSpeedButton* cancel =
            NewOptionButton(page, QStringLiteral("TransformCancelBtn"), QStringLiteral("Abbrechen"), 80);
        cancel->setText(QStringLiteral("Abbrechen"));
        NewOptionBevel(page, QStringLiteral("TransformBevel4"));
        // The button is also the context object, so the connection ends with it.
        QObject::connect(apply, &QToolButton::clicked, apply, [&frame] { TransformApplyBtnClick(frame); });
        QObject::connect(cancel, &QToolButton::clicked, cancel, [&frame] { TransformCancelBtnClick(frame); });
    }
};

} // namespace

int32_t ShownTransformValue(int32_t kind, float value)
{
    // Kind 2 is held in degrees and needs no scaling. With the default rounding mode 0.125 becomes
    // 12.5 and shows 12, while 0.375 becomes 37.5 and shows 38.
    const double scaled = kind == 2 ? double(value) : double(value) * 100.0;
    return int32_t(std::lrint(scaled));
}

float TransformValueOfShown(int32_t kind, int32_t shown)
{
    // Not a full inverse: 0.125 is shown as 12, and 12 gives back 0.12.
    return kind == 2 ? float(shown) : float(shown) / 100.0f;
}

void UpdateTransformValues(TToolPropertiesPaletteFrame& frame)
{
    TCVTransformTool* tool = TransformTool();
    if (tool == nullptr)
        return;
    // The boxes are found by the names Build gave them, so a renamed box must be changed in
    // TransformBoxNames, which both use.
    frame.BeginUpdate();
    for (int32_t kind = 0; kind < 5; ++kind)
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QString::fromLatin1(TransformBoxNames[kind])),
                                                   ShownTransformValue(kind, tool->GetTransformValue(kind)));
    frame.EndUpdate();
}

void TransformApplyBtnClick(TToolPropertiesPaletteFrame&)
{
    // Captures nothing and fetches the tool when the handler runs; without a tool the click does
    // nothing.
    RunBarHandler([] {
        if (TCVTransformTool* tool = TransformTool())
            tool->Apply();
    });
}

void TransformCancelBtnClick(TToolPropertiesPaletteFrame&)
{
    RunBarHandler([] {
        if (TCVTransformTool* tool = TransformTool())
            tool->Cancel();
    });
}

void RegisterTransformToolOptionPage()
{
    RegisterToolOptionPage(17, osrNone, PageOf<TTransformOptionPage>());
}
