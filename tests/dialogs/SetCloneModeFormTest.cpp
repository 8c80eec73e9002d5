/*
 * Checks that the clone mode dialog turns two brush setting bytes into list entries and reads them
 * back.
 */
#include "dialogs/SetCloneModeFormUnit.h"

#include "paintcore/PaintCore_Settings.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

TEST(SetCloneModeForm, ValuesMapToEntriesAndBack)
{
    TSetCloneModeForm form;
    TCVBrushSettings settings;
    InitBrushSettings(settings);
    struct TCase
    {
        uint8_t Value;
        int Entry;
    };
    // Values without an entry, here 7 and 255, show entry 0.
    for (const TCase c : {TCase {0, 0}, TCase {1, 1}, TCase {2, 2}, TCase {7, 0}, TCase {255, 0}}) {
        settings.CloneMode = c.Value;
        settings.CloneColorMode = c.Value;
        form.LoadFromBrushSettings(settings);
        EXPECT_EQ(form.CloneModeBox->currentIndex(), c.Entry) << int(c.Value);
        EXPECT_EQ(form.CloneColorModeBox->currentIndex(), c.Entry) << int(c.Value);
    }
    form.CloneModeBox->setCurrentIndex(2);
    form.CloneColorModeBox->setCurrentIndex(1);
    EXPECT_EQ(form.GetModeValue(0), 2);
    EXPECT_EQ(form.GetModeValue(1), 1);
    // An empty choice does not fall back to 0 as loading does: GetModeValue(0) still gives 2.
    form.CloneModeBox->setCurrentIndex(-1);
    EXPECT_EQ(form.GetModeValue(0), 2);
    EXPECT_EQ(form.CloneModeBox->count(), 3);
}

} // namespace
