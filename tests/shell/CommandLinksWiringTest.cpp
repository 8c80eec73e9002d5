// The main window's last command links: every command item runs a handler
// after start-up, the purge-all, impasto and online commands, the colour
// manager's colour-selector plug-in runs, the active tool's idle answer and
// the preferences pages handed to plug-ins.

#include "FactoryProgram.h"
#include "support/ModalDriver.h"

#include "dialogs/PreferencesFormUnit.h"
#include "dialogs/AboutFormUnit.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "files/ClipboardManager.h"
#include "files/plugins/PluginServices.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/UndoRedoManager.h"
#include "operations/SelectionLib.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "shell/CommandLinksWiring.h"
#include "shell/EditCommands.h"
#include "shell/SessionManager.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <set>

class TWebCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    void Open(const QUrl& url) { Urls.append(url); }
};

namespace {

// Reads whether an action's triggered or toggled signal reaches a handler of
// ours: the tools' context menus (pop-ups owned by the main window) listen to
// their items' triggered signal themselves.
class ActionProbe : public QAction
{
public:
    static bool Runs(const QWidget& form, const QAction* item)
    {
        // QObject's receivers through a member pointer formed here (the item
        // is a QAction of another class, so it is not cast to this one).
        int (QObject::*receivers)(const char*) const = &ActionProbe::receivers;
        int own = (item->*receivers)(SIGNAL(triggered(bool)));
        for (const QObject* holder : item->associatedObjects())
            if (qobject_cast<const QMenu*>(holder) != nullptr && holder->parent() == &form
                && holder->objectName().endsWith(QLatin1String("PopupMenu")))
                --own;
        return own > 0 || (item->*receivers)(SIGNAL(toggled(bool))) > 0;
    }
};

// The command items (no separators, no submenu items) without a handler.
QStringList UnconnectedCommands(const QWidget& form)
{
    QStringList missing;
    for (const QAction* item : form.findChildren<QAction*>()) {
        const QString name = item->objectName();
        if (!name.startsWith(QLatin1String("Menu")) || item->isSeparator() || item->menu() != nullptr)
            continue;
        if (!ActionProbe::Runs(form, item))
            missing.append(name);
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

void Trigger(TMainForm& form, const char* name)
{
    QAction* item = form.FindMenuItem(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    item->setEnabled(true);
    item->trigger();
}

class CommandLinksTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallEditCommands();
        ClipboardManager = &m_Clipboard;
    }
    void TearDown() override
    {
        ClipboardManager = nullptr;
        ShellFixture::TearDown();
    }
    // A document whose history holds a step and whose selection was copied
    // to the internal clipboard.
    TPaintForm* DocumentWithHistoryAndClipboard()
    {
        TPaintForm* window = NewDocument();
        SetSelectionRect(window->Context(), {4, 4, 20, 20}, 255);
        Trigger(*m_Form, "MenuCopy");
        AddGuide(window, 12, kGuideHorizontal);
        Trigger(*m_Form, "MenuClearGuides");
        return window;
    }
    void PurgeAll(int answer)
    {
        DriveModal([answer](QWidget* modal) { static_cast<QDialog*>(modal)->done(answer); },
                   [&] {
                       Trigger(*m_Form, "MenuPurgeAll");
                       return 0;
                   });
    }

    TCVClipboardManager m_Clipboard;
};

} // namespace

TEST(CommandLinksStartUp, EveryCommandItemRunsAHandlerAndTheStartUpHooksAreSet)
{
    QTemporaryDir home;
    FactoryProgram program(home.filePath(QStringLiteral("profile")));
    TMainForm& form = program.Start();
    // The crop tool connects its menu when crop mode first begins.
    QStringList missing = UnconnectedCommands(form);
    missing.removeAll(QStringLiteral("MenuCropApply"));
    missing.removeAll(QStringLiteral("MenuCropCancel"));
    EXPECT_EQ(missing.join(QLatin1Char(' ')), QString());

    // The shape tool's menu presses the tool options' shape button.
    ASSERT_NE(ToolPropertiesPaletteFrame, nullptr);
    const std::pair<const char*, int32_t> shapes[] = {{"MenuShapeEllipse", 3}, {"MenuShapeLine", 0}, {"MenuShapeCustom", 5}};
    for (const auto& [name, shape] : shapes) {
        Trigger(form, name);
        for (int32_t button = 0; button < 6; ++button)
            EXPECT_EQ(ShapeButtonDown(*ToolPropertiesPaletteFrame, button), button == shape ? 1 : 0) << name << button;
    }

    // Start-up step 3 gave the colour manager its colour-selector plug-in
    // runs: a run of a plug-in that is not there fails, reports one command
    // error and leaves no command open.
    ASSERT_NE(ColorManager, nullptr);
    ASSERT_TRUE(bool(ColorManager->OnSelectColorPlugin));
    int errors = 0;
    PluginServices.ShowCommandError = [&] { ++errors; };
    EXPECT_FALSE(ColorManager->OnSelectColorPlugin(100000));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(form.CommandNesting(), 0);

    // A document window may be resized while the active tool is idle, not
    // while a tool operation runs.
    ASSERT_NE(SessionManager, nullptr);
    for (bool busy : {false, true, false}) {
        SessionManager->SetToolOperationBusy(busy);
        EXPECT_EQ(ShellSeams.Tools.IsIdle(), !busy) << busy;
    }
    program.Finish();
    PluginServices = TCVPluginServices {};
}

TEST_F(CommandLinksTest, PurgeAllAsksThenClearsTheClipboardAndTheActiveHistory)
{
    TPaintForm* window = DocumentWithHistoryAndClipboard();
    TCVUndoRedoManager* history = window->UndoManager();
    ASSERT_TRUE(m_Clipboard.HasContent());
    const int32_t steps = history->StepCount();
    ASSERT_GT(steps, 1);

    PurgeAll(mrNo);
    EXPECT_TRUE(m_Clipboard.HasContent());
    EXPECT_EQ(history->StepCount(), steps);

    PurgeAll(mrYes);
    EXPECT_FALSE(m_Clipboard.HasContent());
    EXPECT_LT(history->StepCount(), steps);
    EXPECT_EQ(m_Form->CommandNesting(), 0);
}

TEST_F(CommandLinksTest, PurgeAllWithoutADocumentStillClearsTheClipboard)
{
    TPaintForm* window = DocumentWithHistoryAndClipboard();
    ClearDocumentModified(window);
    window->CloseDocument(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(GetActiveDocumentForm(), nullptr);
    ASSERT_TRUE(m_Clipboard.HasContent());
    PurgeAll(mrYes);
    EXPECT_FALSE(m_Clipboard.HasContent());
}

TEST_F(CommandLinksTest, ImpastoCommandSwitchesTheActiveViewsReliefDisplay)
{
    TPaintForm* window = NewDocument();
    TFGEImpasto* impasto = window->Viewer()->Impasto();
    ASSERT_NE(impasto, nullptr);
    const bool shown = impasto->Enabled;
    Trigger(*m_Form, "MenuShowHideImpasto");
    EXPECT_EQ(impasto->Enabled, !shown);
    Trigger(*m_Form, "MenuShowHideImpasto");
    EXPECT_EQ(impasto->Enabled, shown);
    EXPECT_EQ(m_Form->CommandNesting(), 0);
}

TEST_F(CommandLinksTest, OnlineCommandOpensTheMakersWebSite)
{
    TWebCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    Trigger(*m_Form, "MenuCorvennaOnline");
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.Urls, QList<QUrl> {QUrl(MakerWebAddress)});
}

// Plug-ins get the container of each page of the open preferences dialog,
// and nothing outside its lifetime or for another page number.
TEST_F(CommandLinksTest, PreferencesPagesAreHandedOutWhileTheDialogIsOpen)
{
    InstallCommandLinksWiring();
    ASSERT_TRUE(bool(PluginServices.PreferencesPage));
    EXPECT_EQ(PluginServices.PreferencesPage(3), 0u);
    {
        TPreferencesForm form(m_Form.get());
        std::set<uint64_t> pages;
        for (int32_t page = 0; page <= 8; ++page) {
            QWidget* container = PreferencesPageContainer(page);
            ASSERT_NE(container, nullptr) << page;
            EXPECT_EQ(container->parentWidget(), form.SelectorNotebook) << page;
            EXPECT_EQ(PluginServices.PreferencesPage(page), uint64_t(reinterpret_cast<uintptr_t>(container)));
            pages.insert(PluginServices.PreferencesPage(page));
        }
        EXPECT_EQ(pages.size(), 9u);
        // The network page holds the proxy fields; the language page its box.
        EXPECT_TRUE(PreferencesPageContainer(7)->isAncestorOf(form.NetworkProxyServerEdit));
        EXPECT_TRUE(PreferencesPageContainer(8)->isAncestorOf(form.LanguageSelectBox));
        for (int32_t page : {-1, 9})
            EXPECT_EQ(PluginServices.PreferencesPage(page), 0u) << page;
    }
    EXPECT_EQ(PluginServices.PreferencesPage(3), 0u);
    PluginServices = TCVPluginServices {};
}

#include "CommandLinksWiringTest.moc"
