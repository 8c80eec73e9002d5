/*
 * Covers the help commands, the naming of help pages, the links in the built help and the plugin
 * about box. HelpTest diverts file URLs to a catcher, so the menu commands run as far as
 * QDesktopServices and end in a list the test can read. The HelpPages tests need no shell: they
 * feed names and paths to the helper functions and scan the HTML files in the program folder. The
 * about box is tested by itself and then through ShowPluginAboutBox, where a timer acts inside the
 * modal loop.
 */
#include "ShellTestSupport.h"

#include "shell/HTMLHelpLib.h"
#include "shell/PluginAboutFormUnit.h"
#include "shell/ShellHelpers.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

// Takes the addresses the desktop would open, so no browser starts.
class TUrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of opening, so a test can tell the contents page from the index by
    // position.
    QList<QUrl> Urls;
public slots:
    // QDesktopServices calls this by its name through the meta-object system, so it has to be a
    // slot of a Q_OBJECT class, and the name must match the string given to setUrlHandler.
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
        // Just the path is built here; the folder is not created, because the first half of the
        // contents test needs it absent.
        m_HelpFolder = AppEnvironment.ProgramFolder + QStringLiteral("/Help/Corvenna_en");
    }
    void TearDown() override
    {
        // The registration is process-wide while the catcher belongs to this fixture, so it is
        // taken off before the fixture is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        ShellFixture::TearDown();
    }
    TUrlCatcher m_Catcher;
    QString m_HelpFolder;
};

TEST_F(HelpTest, ContentsAndIndexOpenTheHelpPagesOnlyWhenTheHelpExists)
{
    // No help: neither command opens anything.
    m_Form->MenuHelpContentClick();
    m_Form->MenuHelpIndexClick();
    EXPECT_TRUE(m_Catcher.Urls.isEmpty());

    QDir().mkpath(m_HelpFolder);
    QFile file(m_HelpFolder + QStringLiteral("/contents.html"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_Form->MenuHelpContentClick();
    m_Form->MenuHelpIndexClick();
    // Just contents.html was created, and empty at that, yet the index command opens index.html
    // too: the contents page is enough for both commands.
    ASSERT_EQ(m_Catcher.Urls.size(), 2);
    EXPECT_EQ(m_Catcher.Urls[0], QUrl::fromLocalFile(m_HelpFolder + QStringLiteral("/contents.html")));
    EXPECT_EQ(m_Catcher.Urls[1], QUrl::fromLocalFile(m_HelpFolder + QStringLiteral("/index.html")));
}

TEST(HelpPages, TheNameALanguageGivesStaysInsideTheHelpFolder)
{
    // The extension is dropped in upper or lower case, and of a path just the last component
    // counts, with slash and backslash both as separators: "../../etc/x.chm" leaves "x", which
    // gives "x/contents.html".
    const struct Case {
        const char* name;
        const char* page;
    } cases[] = {
        {"Corvenna_en.chm", "Corvenna_en/contents.html"},
        {"Corvenna_de.CHM", "Corvenna_de/contents.html"},
        {"Hilfe", "Hilfe/contents.html"},
        {"../../etc/x.chm", "x/contents.html"},
        {"..\\..\\x.chm", "x/contents.html"},
        {"", ""},
        {"..", ""},
        {".chm", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpContentsPageName(QString::fromLatin1(c.name)), QString::fromLatin1(c.page)) << c.name;
}

TEST(HelpPages, FileNamesWithBlanksAndHashesStayOneLocalFile)
{
    // In URL text a '#' starts the fragment, so the path would end before "#1 Hilfe" if it were
    // parsed as it stands. The round trip through toLocalFile() shows that it was encoded.
    const QString file = QStringLiteral("/opt/Corvenna Studio/Help/#1 Hilfe/contents.html");
    EXPECT_EQ(HelpContentsUrl(file).toLocalFile(), file);
    // The index function is given the contents path as well and exchanges the file name within the
    // same folder.
    EXPECT_EQ(HelpIndexUrl(file).toLocalFile(), QStringLiteral("/opt/Corvenna Studio/Help/#1 Hilfe/index.html"));
    EXPECT_TRUE(HelpContentsUrl(file).fragment().isEmpty());
}

// The help the build lays out: every link of every page leads to a page
// and a heading that exist, and every page is reached from the contents.
TEST(HelpPages, TheBuiltHelpHasNoBrokenLinks)
{
    // The helper returns a folder and a page; section() with 0, 0 keeps the part before the first
    // slash, which is the folder.
    const QString folder = QStringLiteral(CORVENNA_PROGRAM_DIR) + QStringLiteral("/Help/")
                           + HelpContentsPageName(QStringLiteral("Corvenna_en.chm")).section(QLatin1Char('/'), 0, 0);
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/contents.html"))) << folder.toStdString();
    ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/index.html")));
    // A page that cannot be opened reads as an empty string, so an anchor looked up in it is not
    // found.
    auto read = [&](const QString& page) {
        QFile file(folder + QLatin1Char('/') + page);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Group 1 is the file and group 2 the anchor after '#', if there is one. "a.html#top" gives
    // "a.html" and "top"; "#top" leaves group 1 empty, which is taken below as the page itself.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
    QSet<QString> reached = {QStringLiteral("contents.html")};
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
    for (const QString& page : pages) {
        const QString text = read(page);
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            // A web address is not among the pages either, so it fails here just like a misspelt
            // file.
            ASSERT_TRUE(pages.contains(target) || target == QLatin1String("help.css"))
                << page.toStdString() << " -> " << target.toStdString();
            if (!m.captured(2).isEmpty())
                EXPECT_TRUE(read(target).contains(QStringLiteral("id=\"") + m.captured(2) + QLatin1Char('"')))
                    << page.toStdString() << " -> " << m.captured(0).toStdString();
            // Reached means linked directly from the contents page; a page linked just from some
            // other page still fails the last check.
            if (page == QLatin1String("contents.html"))
                reached << target;
        }
    }
    for (const QString& page : pages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is not in the contents";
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
        // text() returns the same string in either format, so the format needs its own check:
        // under Qt's default, AutoText, the tags of the third case would be rendered instead of
        // shown.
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
        // A new box per case, because one already closed would make the next closing case pass by
        // itself.
        TPluginAboutForm form;
        form.SetTexts(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("M"));
        form.show();
        switch (c.action) {
        case 0: QTest::keyClick(&form, Qt::Key_Escape); break;
        case 1: QTest::keyClick(&form, Qt::Key_Return); break;
        case 2: QTest::keyClick(&form, Qt::Key_Enter); break;
        case 3: QTest::mouseClick(form.MiscLabel, Qt::LeftButton); break;
        // A point close to the corner hits the box itself and not one of its labels.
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
    // Queued before the call, because ShowPluginAboutBox does not return until the box is closed;
    // its modal loop is what fires the timer.
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TPluginAboutForm*>(PluginAboutForm);
        ASSERT_NE(form, nullptr);
        shownTitle = form->TitleLabel->text();
        wasModal = form->isModal() && form->isVisible();
        // Closes the box from inside, which ends the modal loop and lets the call below return.
        form->MainClickHandler();
    });
    ShowPluginAboutBox(QStringLiteral("Titel"), QStringLiteral("Copyright"), QStringLiteral("Sonstiges"));
    EXPECT_EQ(shownTitle, QStringLiteral("Titel"));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(PluginAboutForm, nullptr);
    // The factory is a global and would otherwise outlive this test.
    CreatePluginAboutForm = nullptr;
}

#include "HelpAboutTest.moc"
