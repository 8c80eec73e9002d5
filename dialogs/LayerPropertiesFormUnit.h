#pragma once

// The layer-properties dialog: name and colour label of a layer or group.
// During event playback it fills itself from the layer-properties event
// being replayed and answers OK unseen.

#include "palettes/LayerPaletteFrameUnit.h"

#include <QDialog>

#include <cstdint>
#include <functional>

class QLineEdit;
class TLayerColorLabelControls;

struct TLayerPropertiesFormServices
{
    // Whether recorded events play back: false.
    std::function<bool()> PlaybackActive;
    // The layer-properties event being played back; nullptr (none) until
    // event playback knows the event.
    std::function<const TCVLayerPropertiesEventData*()> PlayedLayerPropertiesEvent;
};

extern TLayerPropertiesFormServices LayerPropertiesFormServices;

class TLayerPropertiesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLayerPropertiesForm(QWidget* owner = nullptr);
    ~TLayerPropertiesForm() override;

    void SetLayerName(const QString& name);
    QString GetLayerName() const;
    uint32_t GetColorLabel() const;
    void SetColorLabel(uint32_t label);
    // The event filled when the dialog closed with OK.
    const TCVLayerPropertiesEventData& Event() const { return m_Event; }

    int ShowModal();
    void done(int result) override;

    QLineEdit* LayerNameEdit() const { return m_LayerNameEdit; }
    TLayerColorLabelControls* ColorLabel() const { return m_ColorLabel; }

private:
    QLineEdit* m_LayerNameEdit;
    TLayerColorLabelControls* m_ColorLabel;
    TCVLayerPropertiesEventData m_Event;
};
