#pragma once

// Lists shared by the brushes palette and the brush variant editor: the tip
// profile names, the input-controller sources, a paint method's submethods
// and the clone colour mode's list index; and the greying of the setting
// groups by the paint core's capability masks, which both use.

#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class QWidget;
class TCVCustomResourceBtn;
class TCVPaintCoreGenericCategory;
class TCVPaintCoreGenericMethod;
struct TCVBrushTip;
struct TCVPresetImageList;
struct TFGETipImage;

// Setting groups: bit i of a capability mask names the controls whose name
// begins with "Brsh" followed by the group's name (ignoring case).
inline constexpr int32_t BrushSettingGroupCount = 26;
extern const std::array<const char*, BrushSettingGroupCount> BrushSettingGroupNames;
inline constexpr int32_t BrushGroupGrain = 3;
inline constexpr int32_t BrushGroupMethod = 17;
inline constexpr int32_t BrushGroupCloneSettings = 19;
inline constexpr int32_t BrushGroupImageStamp = 22;

// The group value of bit i for the category mask and the effective mask
// (the method's when the category delegates): bit 19 follows the effective
// mask alone; any other bit is on when the category lists it and the
// effective mask has it.
bool BrushGroupEnabled(int32_t bit, uint32_t categoryMask, uint32_t effectiveMask);

// The pair (category mask, effective mask) of a category and method: the
// effective mask is the category's own unless the category hands the choice
// to its method (bit 17), then the method's for that category (0 without a
// method). (0, 0) without a category.
struct TBrushCapabilityMasks
{
    uint32_t Category = 0;
    uint32_t Effective = 0;
    bool operator==(const TBrushCapabilityMasks&) const = default;
};
TBrushCapabilityMasks BrushCapabilityMasks(TCVPaintCoreGenericCategory* category, TCVPaintCoreGenericMethod* method);

// Greys the setting groups of the controls below a root by a mask pair and
// remembers the pair, so that the same pair again changes nothing. Speed
// buttons of a group are shown or hidden instead of greyed.
class TBrushSettingGroupCache
{
public:
    // True when the groups were set (the pair differed from the last one).
    bool Apply(QWidget* root, const TBrushCapabilityMasks& masks);
    // The next Apply sets every group again.
    void Reset() { m_Cached = false; }
    bool Cached() const { return m_Cached; }
    const TBrushCapabilityMasks& Masks() const { return m_Masks; }

    static void SetWidgetGroupValue(QWidget* widget, bool value);

private:
    TBrushCapabilityMasks m_Masks;
    bool m_Cached = false;
};

// Clears the list and adds the five profile names (profiles 0..4), translated.
void ListBrushProfileNames(QStringList& list);
// The eight input-controller sources (0 none .. 7 shrink), translated.
QStringList InputControllerNames();
// Items := the controller sources, images := the controller previews (may be
// nullptr), the hand cursor over the list, active item 0.
void InitInputControllerButton(TCVCustomResourceBtn& button, const TCVPresetImageList* images);
// When the paint core has a method at the index and a list is given: clears
// the list and fills it with the method's submethod captions. Returns whether
// it filled the list.
bool ListMethodSubmethods(int32_t methodIndex, QStringList* list);
// 0, 1 and 2 map to themselves, every other value to 3.
int32_t CloneColorModeToIndex(int32_t value);

// The coverage picture of a built tip for the previews: a mask tip as it is,
// an image-stamp tip (4 bytes a pixel) by its alpha, copied into storage.
// False when the tip holds no usable pixels.
bool TipCoverageImage(const TCVBrushTip& tip, std::vector<uint8_t>& storage, TFGETipImage& image);
