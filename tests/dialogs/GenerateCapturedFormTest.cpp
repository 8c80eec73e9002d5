/*
 * Tests the form that generates a brush tip from number values: how it names and stores the tip,
 * when it redraws the preview, how the preview is drawn and how keys close it. The fixture puts
 * its own library behind the global CapturedLibrary pointer on top of the folders set up by
 * PresetFolders, so names are checked against tips stored by the test itself. The drawing function
 * is tested on its own with small hand-made tips, whose pixels can be worked out.
 */
#include "dialogs/GenerateCapturedFormUnit.h"

#include "CVControls/CVTrackbarEdit.h"
#include "paintcore/PaintCore_Types.h"
#include "presets/CapturedLib.h"
#include "presets/PresetTestSupport.h"

#include <QLineEdit>
#include <QTest>
#include "support/ModalDriver.h"
#include <gtest/gtest.h>

namespace {

class GenerateCaptured : public PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        // Set after the base class has prepared its folders, and cleared before it removes them.
        // The pointer refers to a member of the fixture and must not outlive it.
        CapturedLibrary = &Library;
    }
    void TearDown() override
    {
        CapturedLibrary = nullptr;
        PresetFolders::TearDown();
    }
    TCVCapturedLibrary Library;
};

TEST_F(GenerateCaptured, NamesAreCleanedAndMadeUnique)
{
    TGenerateCapturedForm form;
    QString name;
    struct TCase
    {
        const char* Typed;
        const char* Expected;
    };
    // Blanks at the ends are cut and the characters /, : and * dropped; a name with nothing left
    // gets the default.
    for (const TCase c : {TCase {"", "Neuer Bildteil"}, TCase {"   ", "Neuer Bildteil"}, TCase {" Tip ", "Tip"},
                          TCase {"a/b:c*", "abc"}}) {
        form.NameEdit->setText(QString::fromUtf8(c.Typed));
        form.GetTipName(name);
        EXPECT_EQ(name, QString::fromUtf8(c.Expected)) << c.Typed;
    }
    // The first tip takes the plain name, the next ones get copy numbers.
    form.NameEdit->setText(QString());
    // Each add is followed by Reload before the name is asked for again, so the copy number is
    // worked out against the tips as read back from storage.
    ASSERT_TRUE(form.AddToLibrary());
    Library.Reload();
    form.GetTipName(name);
    EXPECT_EQ(name, QStringLiteral("Neuer Bildteil (Kopie-1)"));
    ASSERT_TRUE(form.AddToLibrary());
    Library.Reload();
    form.GetTipName(name);
    EXPECT_EQ(name, QStringLiteral("Neuer Bildteil (Kopie-2)"));
    ASSERT_EQ(Library.GetCount(), 2);
    // The tip stored is the one the values build.
    const TCVCapturedItem* item = Library.GetCapturedItem(Library.IndexOfName(QStringLiteral("Neuer Bildteil")));
    ASSERT_NE(item, nullptr);
    TCVBrushTip tip;
    // These four values stand for the ones a new form starts with. Just the size is compared, not
    // the pixels.
    BuildGeneratedTip(tip, 100, 1000, 10, 50);
    EXPECT_EQ(item->Width, tip.Width);
    EXPECT_EQ(item->Height, tip.Height);
}

TEST_F(GenerateCaptured, PreviewIsDrawnAtCreationAndOncePerChange)
{
    TGenerateCapturedForm form;
    EXPECT_EQ(form.PreviewDrawCount(), 1);
    form.NewSizeBar->SetValue(40);
    EXPECT_EQ(form.PreviewDrawCount(), 2);
    form.ClumpinessBar->SetValue(10);
    form.SizeBar->SetValue(5);
    form.CountBar->SetValue(200);
    // Two draws so far plus one for each of the three bars set above.
    EXPECT_EQ(form.PreviewDrawCount(), 5);
    // The frame stays grey 129, paint shows dark.
    const QImage& preview = form.PreviewBitmap();
    EXPECT_EQ(preview.format(), QImage::Format_Indexed8);
    EXPECT_EQ(preview.pixelIndex(0, 0), 129);
    EXPECT_EQ(preview.pixelIndex(preview.width() - 1, 100), 129);
    EXPECT_LT(preview.pixelIndex(101, 101), 255);
}

TEST(GeneratedTipPreview, TipIsCentredInvertedAndClampedIntoTheInterior)
{
    // The interior runs from 1 to 200 in both directions. Filling with 0 first tells the two
    // apart: the interior turns 255 where no tip is drawn, the frame stays 0.
    QImage preview(202, 202, QImage::Format_Indexed8);
    preview.fill(0);
    TCVBrushTip tip;
    tip.Width = 3;
    tip.Height = 2;
    tip.BytesPerPixel = 1;
    // Two rows of three, shown as 255 less the value. The last, 40, lands at 99 + 2 = 101 and 100
    // + 1 = 101 and shows as 215.
    tip.Pixels = {255, 0, 10, 20, 30, 40};
    DrawGeneratedTipPreview(preview, tip);
    // left = round(197 / 2) + 1 = 99 (ties to even: 98.5 -> 98), top = 99 + 1 = 100.
    EXPECT_EQ(preview.pixelIndex(99, 100), 0);
    EXPECT_EQ(preview.pixelIndex(100, 100), 255);
    EXPECT_EQ(preview.pixelIndex(101, 101), 255 - 40);
    EXPECT_EQ(preview.pixelIndex(1, 1), 255);
    EXPECT_EQ(preview.pixelIndex(0, 0), 0);  // the frame is left alone
    // A tip larger than the area is clamped into the interior (top =
    // round(199 / 2) + 1 = 101).
    tip.Width = 300;
    // Centring a width of 300 would start far left of the image, so the drawn row is held to
    // columns 1 to 200.
    tip.Height = 1;
    tip.Pixels.assign(300, 255);
    DrawGeneratedTipPreview(preview, tip);
    EXPECT_EQ(preview.pixelIndex(1, 101), 0);
    EXPECT_EQ(preview.pixelIndex(200, 101), 0);
    EXPECT_EQ(preview.pixelIndex(1, 100), 255);
    EXPECT_EQ(preview.pixelIndex(201, 101), 0);
    EXPECT_EQ(preview.pixelIndex(0, 101), 0);
}

} // namespace

namespace {

// Enter and Escape typed while the caret is in one of the form's number
// edits close the form as OK and Cancel.
TEST_F(GenerateCaptured, EnterAndEscapeInANumberEditCloseTheForm)
{
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, int(QDialog::Accepted)},
                                        std::pair{Qt::Key_Enter, int(QDialog::Accepted)},
                                        std::pair{Qt::Key_Escape, int(QDialog::Rejected)}}) {
        TGenerateCapturedForm form;
        const int result = DriveModal(
            [&](QWidget*) {
                QLineEdit* edit = form.CountBar->Edit();
                edit->setFocus();
                // A digit is typed first, so the closing key arrives while the edit holds fresh
                // input. Key_Enter is the one on the number pad and must act like Return.
                QTest::keyClick(edit, Qt::Key_5);
                QTest::keyClick(edit, key);
            },
            [&] { return form.exec(); });
        EXPECT_EQ(result, expected) << key;
    }
}

} // namespace
