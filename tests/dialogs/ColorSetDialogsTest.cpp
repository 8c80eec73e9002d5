/*
 * Checks three small colour set dialogs through their public controls and getters, without running
 * them modally. Tables of values feed a setter or an edit and compare what the getter hands back,
 * with a new form for each row so that no state carries over. The click and key tests show the
 * form first and then send real events to it.
 */
#include "dialogs/CaptureColorSetFormUnit.h"
#include "dialogs/ColorSetPaletteOptionsUnit.h"
#include "dialogs/SortColorSetFormUnit.h"

#include "CVControls/CVSpinEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(ColorSetPaletteOptionsForm, SwatchSizeMapsToTheThreeButtons)
{
    const struct
    {
        // 10, 13 and 16 come back as given; a size between, above or below them falls to the
        // middle button, so 12, 17 and -10 read back as 13.
        int32_t Given;
        int32_t Returned;
    } cases[] = {{10, 10}, {13, 13}, {16, 16}, {12, 13}, {0, 13}, {11, 13}, {15, 13}, {17, 13}, {-10, 13}};
    for (const auto& c : cases) {
        TColorSetPaletteOptionsForm form;
        form.SetSwatchSize(c.Given);
        EXPECT_EQ(form.GetSwatchSize(), c.Returned) << c.Given;
    }
    // Going back to the middle size from another.
    TColorSetPaletteOptionsForm form;
    // Starting from 16 makes the fallback move the check from RadioBtn3 to RadioBtn2; a new form
    // could pass just by its default.
    form.SetSwatchSize(16);
    form.SetSwatchSize(12);
    EXPECT_TRUE(form.RadioBtn2->isChecked());
    EXPECT_FALSE(form.RadioBtn3->isChecked());
}

TEST(ColorSetPaletteOptionsForm, ClickOnAPreviewChecksItsButton)
{
    TColorSetPaletteOptionsForm form;
    form.show();
    QTest::mouseClick(form.PrevImg1, Qt::LeftButton);
    EXPECT_EQ(form.GetSwatchSize(), 10);
    QTest::mouseClick(form.PrevImg3, Qt::LeftButton);
    EXPECT_EQ(form.GetSwatchSize(), 16);
    QTest::mouseClick(form.PrevImg2, Qt::LeftButton);
    EXPECT_EQ(form.GetSwatchSize(), 13);
}

TEST(SortColorSetForm, SortKeyAndDirection)
{
    const struct
    {
        int32_t Index;
        // Index -1, no item chosen, reads back as -1 but still sorts by key 2.
        int32_t Key;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {-1, 2}};
    for (const auto& c : cases) {
        TSortColorSetForm form;
        form.SetSortByItemIndex(c.Index);
        EXPECT_EQ(form.SortByItemIndex(), c.Index);
        EXPECT_EQ(form.GetSortBy(), c.Key) << c.Index;
    }
    TSortColorSetForm form;
    EXPECT_FALSE(form.GetAscending());
    form.SortASCCheckBox->setChecked(true);
    EXPECT_TRUE(form.GetAscending());
}

TEST(CaptureColorSetForm, ToleranceIsAWholePercentageRoundedToEven)
{
    const struct
    {
        double Typed;
        // 12.5 lies between two percents and goes to the even 12, so 0.12; 13.5 goes to 14, so
        // 0.14. 250 ends at 1.0.
        float Tolerance;
    } cases[] = {{12.5, 0.12f}, {13.5, 0.14f}, {12.4, 0.12f}, {12.6, 0.13f}, {0, 0.0f}, {100, 1.0f}, {250, 1.0f}};
    for (const auto& c : cases) {
        TCaptureColorSetForm form;
        form.ToleranceEdit->SetValue(c.Typed);
        EXPECT_FLOAT_EQ(form.GetTolerance(), c.Tolerance) << c.Typed;
    }
}

TEST(CaptureColorSetForm, EditStandsRightOfItsLabelAndKeysClose)
{
    TCaptureColorSetForm form;
    EXPECT_GE(form.ToleranceEdit->x(), form.Label1->x() + 4);
    EXPECT_LT(form.ToleranceEdit->x(), form.Label2->x());
    for (const auto& [key, expected] : {std::pair {Qt::Key_Return, int(QDialog::Accepted)},
                                        std::pair {Qt::Key_Escape, int(QDialog::Rejected)}}) {
        // The first key hides the form, so it has to be shown again for the second.
        form.show();
        QTest::keyClick(&form, key);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), expected);
    }
}
