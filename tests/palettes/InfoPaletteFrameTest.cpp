/*
 * Checks how the info palette turns pixel lengths into text for the chosen unit, hides its values
 * again and keeps the unit in the preferences. Lengths depend on the resolution last given to
 * ShowImageSize, so that call has to come before the cursor or selection is shown. The fixture
 * supplies the global PreferencesManager the frame works with.
 */
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "palettes/InfoPaletteFrameUnit.h"

#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

class InfoPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The C locale fixes the decimal point; under a German locale 3.53 would read 3,53 and the
        // comparisons would fail.
        QLocale::setDefault(QLocale::c());
        PreferencesManager = &m_Preferences;
    }
    void TearDown() override
    {
        // The global points at a member of the fixture, so it is cleared before that member is
        // destroyed.
        PreferencesManager = nullptr;
        QLocale::setDefault(QLocale::system());
    }
    TCVPreferencesManager m_Preferences;
};

TEST_F(InfoPaletteTest, LengthsInEveryUnit)
{
    struct Case
    {
        int32_t format, defaultUnit, resolution, pixels;
        const char* text;
    };
    // Worked through: 600 pixels at 300 dpi are 2 inches, 100 at 72 dpi are 3.53 cm or 35.28 mm.
    // Format 4 defers to the default unit, so 118 pixels at 300 dpi show as 9.99 mm or plain 118.
    // A resolution of 0 counts as 72, hence 144 gives 2; formats outside the known range give an
    // empty text.
    const Case cases[] = {
        {0, 0, 300, 600, "600"},  {1, 0, 300, 600, "2"},    {2, 0, 72, 100, "3.53"},
        {3, 0, 72, 100, "35.28"}, {4, 3, 300, 118, "9.99"}, {4, 0, 300, 118, "118"},
        {4, 1, 0, 144, "2"},      {7, 0, 72, 100, ""},      {-1, 0, 72, 100, ""},
    };
    for (const Case& c : cases) {
        TInfoPaletteFrame frame;
        m_Preferences.GetPreferences()->DefaultUnit = c.defaultUnit;
        frame.SetFormat(c.format);
        frame.ShowImageSize(1000, 1000, c.resolution, true);
        frame.ShowSelectionSize(c.pixels, 1, true);
        EXPECT_EQ(frame.ValueLabel("SelWidthLabel")->text(), QString::fromLatin1(c.text))
            << c.format << " " << c.defaultUnit << " " << c.pixels;
    }
}

TEST_F(InfoPaletteTest, HidingTheImageSizeFallsBackTo72Dpi)
{
    TInfoPaletteFrame frame;
    frame.SetFormat(1);
    EXPECT_EQ(frame.Resolution(), 72);
    frame.ShowImageSize(600, 300, 300, true);
    EXPECT_EQ(frame.ValueLabel("ImgWidthLabel")->text(), QStringLiteral("2"));
    EXPECT_EQ(frame.ValueLabel("ImgDpiLabel")->text(), QStringLiteral("300"));
    // 150 pixels at 300 dpi are half an inch; once the image size is hidden below, 144 pixels at
    // 72 dpi are 2 inches.
    frame.ShowCursorPosition(150, 30, true);
    EXPECT_EQ(frame.ValueLabel("PositionXLabel")->text(), QStringLiteral("0.5"));
    frame.ShowImageSize(0, 0, 0, false);
    EXPECT_EQ(frame.Resolution(), 72);
    EXPECT_TRUE(frame.ValueLabel("ImgWidthLabel")->isHidden());
    frame.ShowCursorPosition(144, 36, true);
    EXPECT_EQ(frame.ValueLabel("PositionXLabel")->text(), QStringLiteral("2"));
    EXPECT_EQ(frame.ValueLabel("PositionYLabel")->text(), QStringLiteral("0.5"));

    frame.ShowColorValues(1, 128, 255, true);
    EXPECT_EQ(frame.ValueLabel("GValueLabel")->text(), QStringLiteral("128"));
    // Shown once more so that ClearInfo has a resolution other than 72 to reset and visible labels
    // to hide.
    frame.ShowImageSize(600, 300, 300, true);
    frame.ClearInfo();
    EXPECT_EQ(frame.Resolution(), 72);
    for (const char* name : {"PositionXLabel", "PositionYLabel", "RValueLabel", "GValueLabel", "BValueLabel",
                             "ImgWidthLabel", "ImgHeightLabel", "ImgDpiLabel", "SelWidthLabel", "SelHeightLabel"})
        EXPECT_TRUE(frame.ValueLabel(name)->isHidden()) << name;
}

TEST_F(InfoPaletteTest, TheFormatIsKeptInTheOptions)
{
    m_Preferences.WriteInteger(QStringLiteral("PalettesWindow"), QStringLiteral("InfoFormat"), 3);
    EXPECT_EQ(TInfoPaletteFrame().Format(), 3);
    {
        // The frame is gone before the option is read, and a new frame then starts with the stored
        // format.
        TInfoPaletteFrame frame;
        frame.SetFormat(2);
    }
    EXPECT_EQ(m_Preferences.ReadInteger(QStringLiteral("PalettesWindow"), QStringLiteral("InfoFormat"), -1), 2);
    EXPECT_EQ(TInfoPaletteFrame().Format(), 2);
}

} // namespace
