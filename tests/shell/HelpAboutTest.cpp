#include "ShellTestSupport.h"

#include "shell/HTMLHelpLib.h"
#include "shell/PluginAboutFormUnit.h"
#include "shell/ShellHelpers.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>

// Takes the addresses the desktop would open, so no browser starts.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls << url; }
};

class HelpTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_Catcher, "Open");
        InstallHTMLHelp();
        m_HelpFile = AppEnvironment.ProgramFolder + QStringLiteral("/Help/Corvenna_en.chm");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ShellFixture::TearDown();
    }
    TUrlCatcher m_Catcher;
    QString m_HelpFile;
};

TEST_F(HelpTest, ContentsAndIndexOpenTheHelpFileOnlyWhenItExists)
{
    // No help file: neither command opens anything.
    m_Form->MenuHelpContentClick();
    m_Form->MenuHelpIndexClick();
    EXPECT_TRUE(m_Catcher.Urls.isEmpty());

    QDir().mkpath(AppEnvironment.ProgramFolder + QStringLiteral("/Help"));
    QFile file(m_HelpFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_Form->MenuHelpContentClick();
    m_Form->MenuHelpIndexClick();
    ASSERT_EQ(m_Catcher.Urls.size(), 2);
    EXPECT_EQ(m_Catcher.Urls[0], QUrl::fromLocalFile(m_HelpFile));
    EXPECT_EQ(m_Catcher.Urls[1].adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(m_HelpFile));
    EXPECT_EQ(m_Catcher.Urls[1].fragment(), QStringLiteral("index"));
}

TEST(HelpUrls, FileNamesWithBlanksAndHashesStayOneLocalFile)
{
    const QString file = QStringLiteral("/opt/Corvenna Studio/Help/#1 Hilfe.chm");
    EXPECT_EQ(HelpContentsUrl(file).toLocalFile(), file);
    EXPECT_EQ(HelpIndexUrl(file).toLocalFile(), file);
    EXPECT_TRUE(HelpContentsUrl(file).fragment().isEmpty());
}

TEST(PluginAboutForm, ShowsThePluginTextsAsPlainText)
{
    struct Case { QString title, copyright, other; };
    const Case cases[] = {
        {QStringLiteral("Filter"), QStringLiteral("(c) 2011"), QStringLiteral("Version 1.0")},
        {QString(), QString(), QString()},
        {QStringLiteral("<b>fett</b>"), QStringLiteral("a & b"), QStringLiteral("<img src=x>")},
    };
    for (const Case& c : cases) {
        TPluginAboutForm form;
        form.SetTexts(c.title, c.copyright, c.other);
        EXPECT_EQ(form.TitleLabel->text(), c.title);
        EXPECT_EQ(form.CopyrightLabel->text(), c.copyright);
        EXPECT_EQ(form.MiscLabel->text(), c.other);
        for (QLabel* label : {form.TitleLabel, form.CopyrightLabel, form.MiscLabel})
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
}

TEST(PluginAboutForm, KeysAndClicksCloseTheBox)
{
    // action: 0 Escape, 1 Return, 2 Enter, 3 click on a label, 4 click on the box, 5 a letter key
    struct Case { int action; bool closes; };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        TPluginAboutForm form;
        form.SetTexts(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("M"));
        form.show();
        switch (c.action) {
        case 0: QTest::keyClick(&form, Qt::Key_Escape); break;
        case 1: QTest::keyClick(&form, Qt::Key_Return); break;
        case 2: QTest::keyClick(&form, Qt::Key_Enter); break;
        case 3: QTest::mouseClick(form.MiscLabel, Qt::LeftButton); break;
        case 4: QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(2, 2)); break;
        case 5: QTest::keyClick(&form, Qt::Key_A); break;
        }
        EXPECT_EQ(!form.isVisible(), c.closes) << c.action;
    }
}

TEST_F(HelpTest, PluginAboutBoxRunsModallyThroughTheShell)
{
    InstallPluginAboutForm();
    QString shownTitle;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TPluginAboutForm*>(PluginAboutForm);
        ASSERT_NE(form, nullptr);
        shownTitle = form->TitleLabel->text();
        wasModal = form->isModal() && form->isVisible();
        form->MainClickHandler();
    });
    ShowPluginAboutBox(QStringLiteral("Titel"), QStringLiteral("Copyright"), QStringLiteral("Sonstiges"));
    EXPECT_EQ(shownTitle, QStringLiteral("Titel"));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(PluginAboutForm, nullptr);
    CreatePluginAboutForm = nullptr;
}

#include "HelpAboutTest.moc"
