#pragma once

// The layer-properties dialog: name and colour label of a layer or group.
// During event playback it fills itself from the layer-properties event
// being replayed and answers OK unseen.

#include "dialogs/LayerColorLabelControls.h"
#include "CVControls/CVLayerPaletteTables.h"

#include <cstdint>
#include <functional>

struct TLayerPropertiesFormServices
{
    // Whether recorded events play back: false.
    std::function<bool()> PlaybackActive;
    // The layer-properties event being played back; nullptr (none).
    std::function<const TCVLayerPropertiesEventData*()> PlayedLayerPropertiesEvent;
};

extern TLayerPropertiesFormServices LayerPropertiesFormServices;

class TLayerPropertiesForm : public TLayerNameColorForm
{
    Q_OBJECT

public:
    explicit TLayerPropertiesForm(QWidget* owner = nullptr);
    ~TLayerPropertiesForm() override;

    void SetColorLabel(uint32_t label);
    // The event filled when the dialog closed with OK.
    const TCVLayerPropertiesEventData& Event() const { return m_Event; }

    int ShowModal();
    void done(int result) override;

private:
    TCVLayerPropertiesEventData m_Event;
};
