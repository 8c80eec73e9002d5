/*
 * Exercises the new image form much as a user would, by typing, arrow keys and clicks, and checks
 * the size, unit, preset, colour and playback rules behind its fields. SetUp writes a small
 * factory preset list, adds one user preset and replaces the form's services; a test then sets its
 * own service functions where needed, calls Open and works on the returned form. Windows that the
 * form opens modally are answered through RunWithModals. The locale and NewImageFormServices are
 * global, so TearDown puts them back.
 */
#include "dialogs/NewImageFormUnit.h"

#include "operations/PaintFormHelper.h"
#include "presets/ImageSizePresetManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "operations/PaintFormHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds this overload by argument-dependent lookup, so it must stand in the global
// namespace beside QString; a failed comparison then prints the text in quotes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Runs show() and acts on each modal window that opens during it, in turn;
// a window left open is closed after a while so that a failing test ends.
int RunWithModals(std::vector<std::function<void(QWidget*)>> acts, const std::function<int()>& show)
{
    QTimer poll;
    QWidget* last = nullptr;
    size_t next = 0;
    // show() blocks in a nested event loop, so the acts can only run from a timer. A window counts
    // once: last keeps the next ticks from acting on it again, and next is raised before the act
    // runs, because the act may itself spin the event loop. Ticks with no visible modal window, or
    // after the final act, do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == last || next >= acts.size())
            return;
        last = modal;
        acts[next++](modal);
    });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] {
        // After five seconds, done(-99) ends the modal loop of a dialog that no act has closed, so
        // that show() can return and the checks after it can run.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(-99);
    });
    poll.start(5);
    safety.start(5000);
    return show();
}

QPushButton* ButtonWithText(QWidget* window, const QString& text)
{
    // The mnemonic marker is removed before comparing, so "&OK" matches "OK". The first match
    // wins, and null comes back if there is none.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

class NewImageFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_SavedLocale = QLocale();
        // A fixed locale gives a decimal point in the edits; texts such as "2.54" and "209.97"
        // below depend on it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        NewImageFormServices = TNewImageFormServices {};
        NewImageFormServices.MakeUntitledName = [] { return QStringLiteral("Unbenannt1"); };
        QFile factory(m_Dir.filePath(QStringLiteral("factory.xml")));
        ASSERT_TRUE(factory.open(QIODevice::WriteOnly));
        // With the custom entry in front and the user preset added below, the box lists: 0 custom,
        // 1 clipboard, 2 A4, 3 Screen, 4 Mine. The tests choose presets by these positions, so a
        // change of order here shifts them.
        factory.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Corvenna New Document Presets -->\n"
                      "<Corvenna-NewDocument-Presets>\n"
                      "\t<!Zwischenablage!\n\t\tDynamicType=\"1\">\n\t</!Zwischenablage!>\n"
                      "\t<A4\n\t\tWidth=\"2480\"\n\t\tHeight=\"3508\"\n\t\tDPI=\"300\"\n\t\tFormat=\"MM\">\n\t</A4>\n"
                      "\t<Screen\n\t\tWidth=\"1024\"\n\t\tHeight=\"768\"\n\t\tDPI=\"72\">\n\t</Screen>\n"
                      "</Corvenna-NewDocument-Presets>\n");
        // Closing flushes the buffered text to disk; the manager opens the file by name and could
        // otherwise read it incomplete.
        factory.close();
        m_Presets = std::make_unique<TCVImageSizePresetManager>(factory.fileName(), QString());
        m_Presets->LoadPresets();
        m_Presets->AddPreset(QStringLiteral("Mine"), 300, 200, 100, isuCentimeters, 1, {255, 255, 255});
        m_Presets->ClipboardPictureSize = [](int32_t& w, int32_t& h) {
            w = 640;
            h = 480;
            return true;
        };
    }

    void TearDown() override
    {
        // The form was given a raw pointer to the preset manager, so it has to go first.
        m_Form.reset();
        m_Presets.reset();
        NewImageFormServices = TNewImageFormServices {};
        QLocale::setDefault(m_SavedLocale);
    }

    TNewImageForm& Open()
    {
        // A second call builds the new form and then destroys the previous one, so references from
        // the earlier call are no longer valid. Services that supply starting values must be set
        // before calling.
        m_Form = std::make_unique<TNewImageForm>(nullptr, m_Presets.get());
        m_Form->show();
        // Qt gives the keyboard focus only within the active window, which the setFocus calls in
        // Type and Choose need.
        QApplication::setActiveWindow(m_Form.get());
        return *m_Form;
    }

    static void Type(TCVSpinEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Without the selection the keys would be inserted into the old number instead of
        // replacing it. The edit passes through partial values on the way: typing 1000 goes
        // through 1, 10 and 100.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // Chooses the entry as the user does, with the arrow keys.
    static void Choose(QComboBox* box, int index)
    {
        box->setFocus();
        // One key press moves one entry, so the entries in between are selected on the way. The
        // index must be an existing entry, since the loop ends only when the box reaches it.
        while (box->currentIndex() < index)
            QTest::keyClick(box, Qt::Key_Down);
        while (box->currentIndex() > index)
            QTest::keyClick(box, Qt::Key_Up);
    }

    QTemporaryDir m_Dir;
    QLocale m_SavedLocale;
    std::unique_ptr<TCVImageSizePresetManager> m_Presets;
    std::unique_ptr<TNewImageForm> m_Form;
};

TEST_F(NewImageFormTest, MemoryCaptionFollowsTheTypedSize)
{
    TNewImageForm& form = Open();
    // Three bytes a pixel: 1000 x 1000 x 3 = 3000000 bytes, and divided by 1048576 that is 2.86
    // MB; 500 x 500 x 3 = 750000, divided by 1024, is 732.42 KB.
    const struct
    {
        const char* width;
        const char* height;
        const char* caption;
    } cases[] = {{"1000", "1000", "Bildgröße: 2.86 MB"},
                 {"500", "500", "Bildgröße: 732.42 KB"},
                 {"20", "20", "Bildgröße: 1.17 KB"},
                 {"10", "10", "Bildgröße: 300 bytes"}};
    for (const auto& c : cases) {
        Type(form.ImgWidthEdit, QString::fromUtf8(c.width));
        Type(form.ImgHeightEdit, QString::fromUtf8(c.height));
        EXPECT_EQ(form.ImgSizeGroupBox->title(), QString::fromUtf8(c.caption));
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TNewImageForm::MemorySizeText(3000000), QStringLiteral("2,86 MB"));
    // A unit starts above its limit, not at it: exactly 1048576 is still shown as 1024 KB, and
    // exactly 1024 still in bytes.
    EXPECT_EQ(TNewImageForm::MemorySizeText(1048576), QStringLiteral("1024 KB"));
    EXPECT_EQ(TNewImageForm::MemorySizeText(1024), QStringLiteral("1024 bytes"));
}

TEST_F(NewImageFormTest, UnitsConvertThePixelSizeAndKeepItWhenTheResolutionChanges)
{
    TNewImageForm& form = Open();
    Type(form.ImgDpiEdit, QStringLiteral("300"));
    Type(form.ImgWidthEdit, QStringLiteral("2480"));
    Type(form.ImgHeightEdit, QStringLiteral("3508"));

    Choose(form.ImgWidthFormatBox, 3); // millimetres
    EXPECT_EQ(form.ImgHeightFormatBox->currentIndex(), 3);
    EXPECT_EQ(form.ImgWidthEdit->ValueFormat(), vfFloat);
    EXPECT_EQ(form.ImgWidthEdit->MaxLength(), 8);
    // 2480 / 300 x 25.4 = 209.973, shown with two decimals; the pixel count behind it stays 2480.
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("209.97"));
    EXPECT_EQ(form.ImgHeightEdit->text(), QStringLiteral("297.01"));
    EXPECT_EQ(form.ImageWidth(), 2480);

    Type(form.ImgWidthEdit, QStringLiteral("100"));
    EXPECT_EQ(form.ImageWidth(), 1181); // 100 mm at 300 ppi = 1181.1
    EXPECT_EQ(form.ImageHeight(), 3508);

    Choose(form.ImgHeightFormatBox, 1); // inches, from the other box
    EXPECT_EQ(form.ImgWidthFormatBox->currentIndex(), 1);
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("3.94"));

    // The pixel size is kept and the shown length follows: 1181 / 150 = 7.87 inches. Reading the
    // size back from the shown 3.94 inches would give 591 pixels instead.
    Type(form.ImgDpiEdit, QStringLiteral("150"));
    EXPECT_EQ(form.ImageWidth(), 1181);
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("7.87"));
    EXPECT_EQ(form.ImgHeightEdit->text(), QStringLiteral("23.39"));

    Choose(form.ImgWidthFormatBox, 2); // centimetres
    // 1181 / 150 x 2.54 = 19.998, which rounds to 20.00 and is shown without the trailing zeros.
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("20"));
    Type(form.ImgHeightEdit, QStringLiteral("2.54"));
    EXPECT_EQ(form.ImageHeight(), 150);

    Choose(form.ImgWidthFormatBox, 0);
    EXPECT_EQ(form.ImgWidthEdit->ValueFormat(), vfInteger);
    EXPECT_EQ(form.ImgWidthEdit->MaxLength(), 5);
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("1181"));
    EXPECT_EQ(form.ImgHeightEdit->text(), QStringLiteral("150"));
}

// A size above the largest document side is not quietly cut to it: it stops
// one above, which the document check refuses with its message.
TEST_F(NewImageFormTest, SizeEditsStopAboveTheLargestDocumentSide)
{
    TNewImageForm& form = Open();
    Type(form.ImgWidthEdit, QStringLiteral("24999"));
    EXPECT_EQ(form.ImageWidth(), kMaxDocumentSide);
    Type(form.ImgWidthEdit, QStringLiteral("99999"));
    EXPECT_EQ(form.ImageWidth(), 25000);
    EXPECT_GT(form.ImageWidth(), kMaxDocumentSide);
    Type(form.ImgWidthEdit, QStringLiteral("123456"));
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("12345")); // at most 5 characters in pixels
}

TEST_F(NewImageFormTest, PresetsFillTheValuesAndAnyChangeFallsBackToTheCustomEntry)
{
    TNewImageForm& form = Open();
    ASSERT_EQ(form.ImgSizePresetBox->count(), 5);
    EXPECT_EQ(form.ImgSizePresetBox->itemText(0), QStringLiteral("Eigene"));
    EXPECT_EQ(form.ImgSizePresetBox->itemText(1), QStringLiteral("Zwischenablage"));

    Choose(form.ImgSizePresetBox, 2); // A4, in millimetres
    EXPECT_EQ(form.ImageWidth(), 2480);
    EXPECT_EQ(form.ImageHeight(), 3508);
    EXPECT_EQ(form.ImageResolution(), 300);
    EXPECT_EQ(form.ImgWidthFormatBox->currentIndex(), 3);
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("209.97"));
    EXPECT_FALSE(form.SaveBtn->isEnabled());
    EXPECT_FALSE(form.DeleteBtn->isEnabled()); // a factory preset

    Type(form.ImgHeightEdit, QStringLiteral("200"));
    // 200 mm no longer matches A4, so the box drops to the custom entry and saving becomes
    // possible.
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 0);
    EXPECT_TRUE(form.SaveBtn->isEnabled());

    // The clipboard preset: its size at 72 ppi, in the unit shown now.
    Choose(form.ImgWidthFormatBox, 2);
    // One step from entry 0 reaches the clipboard without passing A4, whose millimetres would
    // replace the centimetres just chosen.
    Choose(form.ImgSizePresetBox, 1);
    EXPECT_EQ(form.ImageWidth(), 640);
    EXPECT_EQ(form.ImageHeight(), 480);
    EXPECT_EQ(form.ImageResolution(), 72);
    EXPECT_EQ(form.ImgWidthFormatBox->currentIndex(), 2);
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("22.58"));

    Choose(form.ImgSizePresetBox, 4); // the user's own: transparent, deletable
    EXPECT_TRUE(form.DeleteBtn->isEnabled());
    EXPECT_EQ(form.ImgBackgroundBox->currentIndex(), 1);
    EXPECT_TRUE(form.PaperColorBackground->isHidden());
    EXPECT_EQ(form.GetBackgroundType(), 3);
    // Transparent images count four bytes a pixel, against three with a paper colour: 240000 here.
    EXPECT_EQ(form.GetMemorySize(), 300 * 200 * 4);

    // Typing a preset's values selects it again.
    Choose(form.ImgBackgroundBox, 0);
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 0);
    Choose(form.ImgWidthFormatBox, 0);
    Type(form.ImgDpiEdit, QStringLiteral("72"));
    Type(form.ImgWidthEdit, QStringLiteral("1024"));
    Type(form.ImgHeightEdit, QStringLiteral("768"));
    // Screen matches only once resolution, width and height all agree, which is after the last key
    // of 768.
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 3);
}

TEST_F(NewImageFormTest, PaperColourIsChosenThroughTheColourSelection)
{
    TNewImageForm& form = Open();
    QString caption;
    NewImageFormServices.SelectColor = [&](const QString& text, TRGBTriple& colour) {
        caption = text;
        colour = {10, 20, 30};
        return true;
    };
    // Only the size is typed, so the match with Screen also shows that the form opens at 72 ppi
    // with the paper that preset has.
    Type(form.ImgWidthEdit, QStringLiteral("1024"));
    Type(form.ImgHeightEdit, QStringLiteral("768"));
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 3);
    QTest::mouseClick(form.PaperColorPanel, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Papierfarbe wählen:"));
    const TRGBTriple paper = form.GetPaperColor();
    EXPECT_EQ(paper.Blue, 10);
    EXPECT_EQ(paper.Green, 20);
    EXPECT_EQ(paper.Red, 30);
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 0); // no preset has this paper
}

TEST_F(NewImageFormTest, SavingAndDeletingUserPresets)
{
    TNewImageForm& form = Open();
    Type(form.ImgWidthEdit, QStringLiteral("800"));
    Type(form.ImgHeightEdit, QStringLiteral("600"));
    QString proposed;
    // Clicking the save button blocks until the name window closes, so the act that answers it is
    // handed over beforehand.
    RunWithModals({[&](QWidget* modal) {
                      auto* edit = modal->findChild<QLineEdit*>();
                      // A failed ASSERT leaves only this lambda; the window then stays open until
                      // the safety timer closes it.
                      ASSERT_NE(edit, nullptr);
                      proposed = edit->text();
                      edit->setText(QStringLiteral("  Sketch: A  "));
                      ButtonWithText(modal, QStringLiteral("OK"))->click();
                  }},
                  [&] {
                      form.SaveBtn->click();
                      return 0;
                  });
    EXPECT_EQ(proposed, QStringLiteral("800x600 Pixel"));
    ASSERT_EQ(m_Presets->GetCount(), 6);
    EXPECT_EQ(m_Presets->GetPreset(5).Name, QStringLiteral("Sketch A"));
    EXPECT_EQ(m_Presets->GetPreset(5).Origin, 1);
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 5);
    EXPECT_EQ(form.ImgSizePresetBox->count(), 6);
    EXPECT_TRUE(form.DeleteBtn->isEnabled());

    // A taken name (ignoring case) is refused with a warning.
    Choose(form.ImgWidthFormatBox, 0);
    Type(form.ImgWidthEdit, QStringLiteral("801"));
    QString warning;
    // Two windows follow each other here, the name window and then the warning, and the acts are
    // used in that order.
    RunWithModals({[&](QWidget* modal) {
                       modal->findChild<QLineEdit*>()->setText(QStringLiteral("sketch a"));
                       ButtonWithText(modal, QStringLiteral("OK"))->click();
                   },
                   [&](QWidget* modal) {
                       for (QLabel* label : modal->findChildren<QLabel*>())
                           warning += label->text();
                       ButtonWithText(modal, QStringLiteral("OK"))->click();
                   }},
                  [&] {
                      form.SaveBtn->click();
                      return 0;
                  });
    EXPECT_TRUE(warning.contains(QStringLiteral("Eine Vorgabe mit diesem Namen ist schon vorhanden.")));
    EXPECT_EQ(m_Presets->GetCount(), 6);

    // Deleting the user preset "Mine" (entry 4) after a Yes.
    Choose(form.ImgSizePresetBox, 4);
    QString question;
    RunWithModals({[&](QWidget* modal) {
                      for (QLabel* label : modal->findChildren<QLabel*>())
                          question += label->text();
                      ButtonWithText(modal, QStringLiteral("Ja"))->click();
                  }},
                  [&] {
                      form.DeleteBtn->click();
                      return 0;
                  });
    EXPECT_TRUE(question.contains(QStringLiteral("Möchten Sie die Vorgabe \"Mine\" löschen?")));
    // Index 0 is the custom entry and also the answer for a name that is not found.
    EXPECT_EQ(m_Presets->IndexOfName(QStringLiteral("Mine")), 0);
    EXPECT_EQ(form.ImgSizePresetBox->count(), 5);
    EXPECT_EQ(form.ImgSizePresetBox->currentIndex(), 3); // the entry before, applied
    EXPECT_EQ(form.ImageWidth(), 1024);
}

TEST_F(NewImageFormTest, LastSettingsComeBackAndOkStoresThem)
{
    TCVNewDocumentSettings settings;
    settings.Width = 1234;
    settings.Height = 567;
    settings.Resolution = 150;
    settings.Unit = 2;
    settings.BackgroundKind = 1;
    NewImageFormServices.NewDocumentSettings = [&] { return &settings; };
    TNewImageForm& form = Open();
    EXPECT_EQ(form.ImgNameEdit->text(), QStringLiteral("Unbenannt1"));
    EXPECT_EQ(form.ImageWidth(), 1234);
    EXPECT_EQ(form.ImgWidthFormatBox->currentIndex(), 2);
    EXPECT_EQ(form.ImgHeightFormatBox->currentIndex(), 2);
    EXPECT_EQ(form.ImgWidthEdit->text(), QStringLiteral("20.9")); // 1234 / 150 x 2.54
    EXPECT_EQ(form.ImgDpiEdit->text(), QStringLiteral("150"));
    EXPECT_EQ(form.ImgBackgroundBox->currentIndex(), 1);
    EXPECT_TRUE(form.PaperColorBackground->isHidden());

    form.ImgNameEdit->setText(QStringLiteral("Bild: <neu>"));
    Choose(form.ImgBackgroundBox, 0);
    Choose(form.ImgWidthFormatBox, 1);
    Type(form.ImgDpiEdit, QStringLiteral("200"));
    form.OKBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Changing the unit and the resolution leaves the 1234 pixels alone, so that is what gets
    // stored.
    EXPECT_EQ(settings.Width, 1234);
    EXPECT_EQ(settings.Resolution, 200u);
    EXPECT_EQ(settings.Unit, 1);
    EXPECT_EQ(settings.BackgroundKind, 0);
    const TCVNewImageEventData& event = form.NewImageEvent();
    EXPECT_EQ(event.Name, QStringLiteral("Bild neu"));
    EXPECT_EQ(event.Width, 1234);
    EXPECT_EQ(event.Height, 567);
    // The event numbers backgrounds differently from the settings: kind 0 is type 2 here, and kind
    // 1 is type 3 in the playback test.
    EXPECT_EQ(event.BackgroundType, 2);

    // Cancel stores nothing.
    settings.Width = 99;
    // Open destroys the first form, so form and event must not be used from here on.
    TNewImageForm& second = Open();
    Type(second.ImgWidthEdit, QStringLiteral("42"));
    second.CancelBtn->click();
    EXPECT_EQ(settings.Width, 99);
}

TEST_F(NewImageFormTest, PlaybackFillsTheFormFromTheEventWithoutShowingIt)
{
    TCVNewDocumentSettings settings;
    settings.Unit = 3;
    TCVNewImageEventData played;
    played.Name = QStringLiteral("Replay");
    played.Width = 320;
    played.Height = 200;
    played.Resolution = 96;
    played.BackgroundType = 3;
    played.PaperColor = {1, 2, 3};
    NewImageFormServices.NewDocumentSettings = [&] { return &settings; };
    NewImageFormServices.PlayedNewImageEvent = [&] { return &played; };
    // Open is not used because it shows the form, and the check below expects it to stay hidden.
    TNewImageForm form(nullptr, m_Presets.get());
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.GetImageName(), QStringLiteral("Replay"));
    EXPECT_EQ(form.ImageWidth(), 320);
    EXPECT_EQ(form.GetBackgroundType(), 3);
    EXPECT_EQ(settings.Width, 320);
    EXPECT_EQ(settings.Resolution, 96u);
    // The event carries its size in pixels, so the stored unit goes from millimetres back to
    // pixels.
    EXPECT_EQ(settings.Unit, 0);
    EXPECT_EQ(settings.BackgroundKind, 1);
    EXPECT_EQ(settings.PaperColor.Red, 3);
}

} // namespace
