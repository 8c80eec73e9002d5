/*
 * Saves documents through the main window's menu commands, opens them again and compares layers,
 * pixels, names and the modified state. A test puts a path in m_Chosen, the replaced file dialogs
 * hand it to the command, and whatever error the program would show lands in m_Messages. A window
 * has to be closed before its file is opened again, because a file that is still open is brought
 * to the front and not read. The last tests add the event wiring and follow recorded events
 * through document and event files.
 */
#include "ShellTestSupport.h"

#include "history/EventHolder.h"
#include "history/DocumentEventServices.h"
#include "history/EventLoadImageEvent.h"
#include "history/EventManager.h"
#include "history/EventsLoadSaveLib.h"
#include "dialogs/EventSaveOptionsFormUnit.h"
#include "shell/DocumentEventWiring.h"
#include "history/EventMouseEvent.h"
#include "history/EventPaperColorEvent.h"
#include "history/EventServices.h"
#include "shell/EventWiring.h"
#include "shell/FatalErrorFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_TileTypes.h"
#include "dialogs/FillLayerFormUnit.h"
#include "files/CVDWriters.h"
#include "history/UndoRedoManager.h"
#include "files/plugins/FileOpenSaveLib.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "operations/PaintFormHelper.h"
#include "shell/FileWiring.h"
#include "shell/PluginWiring.h"
#include "shell/ShellWiring.h"
#include "foundation/ui/MessageDialogs.h"
#include "support/ModalDriver.h"

#include "support/FullDisk.h"

#include <QButtonGroup>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

// The main window with the real plug-in host and the two built libraries:
// files are opened and saved through the File menu's commands.
class DocumentFilesTest : public ShellFixture
{
protected:
    // The plug-in wiring goes in first and the handlers below replace parts of it. The libraries
    // have to be in the program folder before the host is initialised.
    void SetUp() override
    {
        ShellFixture::SetUp();
        CreateStringBufferManager();
        PluginManager = new TCVPluginManager();
        InstallPluginWiring();
        // Errors are kept as code and name, such as "10009 missing.cvd", so a test can check them
        // as text.
        PluginServices.ShowFileError = [this](int32_t code, const QString& name) {
            m_Messages << QStringLiteral("%1 %2").arg(code).arg(name);
        };
        PluginServices.ShowErrorMessage = [this](const QString& text) { m_Messages << text; };
        // The native writer's question that an earlier whole-program start
        // of this test program may have left is not asked here.
        CVDSaveHooks.AskCompatibility = nullptr;
        // The native writer reports through a hook of its own; giving it the same handler puts its
        // errors in the same list.
        CVDSaveHooks.ShowFileError = PluginServices.ShowFileError;
        // Stands for the user accepting the dialog. The path is read when the dialog would open,
        // so a test can set m_Chosen at any time before the command.
        ShellSeams.Files.RunSaveDialog = [this](QString& name, int32_t, const QString&) {
            name = m_Chosen;
            return true;
        };
        ShellSeams.Files.RunOpenDialog = [this](QStringList& names, const QString&) {
            names = {m_Chosen};
            return true;
        };
        // QFile::copy does not create folders, so the target folder is made first.
        QDir().mkpath(AppEnvironment.ProgramFolder);
        for (const QString& name : {DialogManagerLibraryName, StandardPluginLibraryName})
            ASSERT_TRUE(QFile::copy(QStringLiteral(CORVENNA_PROGRAM_DIR "/") + name,
                                    AppEnvironment.ProgramFolder + QLatin1Char('/') + name));
        InitPluginHost(m_Form.get());
        // Ends with a slash so that the tests can append a bare file name.
        m_Files = m_Home.filePath(QStringLiteral("files")) + QLatin1Char('/');
        QDir().mkpath(m_Files);
    }
    // Windows go first, while the plug-ins are still loaded, then the plug-ins, the manager and
    // the string buffers, the reverse of SetUp. The services and hooks hold lambdas that capture
    // this fixture and are therefore emptied before it ends.
    void TearDown() override
    {
        // The tests pass true to close changed documents without the save question, which would
        // wait for an answer here.
        for (TPaintForm* window : m_Form->DocumentWindows())
            window->CloseDocument(true);
        QCoreApplication::processEvents();
        PluginManager->UnloadPlugins();
        delete PluginManager;
        PluginManager = nullptr;
        FreeStringBufferManager();
        PluginServices = TCVPluginServices {};
        CVDSaveHooks = TCVDSaveHooks {};
        ActiveCVDDocumentHook = nullptr;
        ShellFixture::TearDown();
    }

    // A document with a transparent layer over the background; the layer
    // holds a half-transparent red square.
    TPaintForm* PaintedDocument()
    {
        TPaintForm* window = NewDocument(40, 30);
        TCVDocumentContext* context = window->Context();
        AddBitmapLayer(context, QStringLiteral("Farbe"), 40, 30, pfRGBA, 0, -1, 255, 0, bmBlend, false);
        // Blue, green, red, alpha: full red at alpha 128.
        const uint8_t pixel[4] = {0, 0, 255, 128};
        std::vector<uint8_t> square(10 * 10 * 4);
        for (size_t i = 0; i < square.size(); i += 4)
            std::memcpy(&square[i], pixel, 4);
        // The corners are inclusive, so 5 to 14 is 10 pixels a side, and the row stride is 10 * 4
        // = 40 bytes.
        TileManagerWriteRect(GetLayer(context, 1)->Bitmap()->TileManager(), 5, 5, 14, 14, square.data(), 40);
        // Writing tiles directly bypasses the commands, so the document is marked as changed by
        // hand; a successful save must then bring the state back to 0.
        MarkDocumentModified(window, 3);
        return window;
    }
    // Packs one pixel with blue in the low byte and alpha in the high one: {0, 0, 255, 128} gives
    // 0x80FF0000. A layer with other than 4 bytes a pixel counts as opaque, so a white background
    // pixel reads 0xFFFFFFFF.
    uint32_t PixelOf(TPaintForm* window, int32_t layer, int32_t x, int32_t y)
    {
        uint8_t bytes[4] = {0, 0, 0, 0};
        TFGEBitmap* bitmap = GetLayer(window->Context(), layer)->Bitmap();
        TileManagerReadRect(bitmap->TileManager(), x, y, x, y, bytes, bitmap->BytesPerPixel());
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
               | uint32_t(bitmap->BytesPerPixel() == 4 ? bytes[3] : 255) << 24;
    }
    // Gives no result; a caller learns of success from the file, the modified state or m_Messages.
    void SaveAs(const QString& name)
    {
        m_Chosen = name;
        m_Form->MenuSaveAsClick();
    }
    // Returns the active window, whichever that is. After a failed open it is the one that was
    // active before, so a test that expects failure has to count the windows instead.
    TPaintForm* Open(const QString& name)
    {
        m_Chosen = name;
        m_Form->MenuOpenClick();
        return GetActiveDocumentForm();
    }

    QString m_Files;
    QString m_Chosen;
    QStringList m_Messages;
};

TEST_F(DocumentFilesTest, ALayeredDocumentSavedAsCvdOpensAgainWithItsLayersAndRecentFiles)
{
    TPaintForm* original = PaintedDocument();
    SaveAs(m_Files + QStringLiteral("Bild.CVD"));
    // The extension is lower-cased (UseLowerFileExt) and the window carries the name.
    const QString saved = m_Files + QStringLiteral("Bild.cvd");
    ASSERT_TRUE(QFileInfo::exists(saved)) << m_Messages.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(original->FileName(), saved);
    EXPECT_EQ(IsDocumentModified(original), 0);
    // With the window still open, the next Open would return it unread and the comparison would
    // prove nothing about the file.
    original->CloseDocument(true);
    QCoreApplication::processEvents();

    TPaintForm* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(m_Form->DocumentWindows().size(), 1);
    EXPECT_EQ(reopened->FileName(), saved);
    ASSERT_EQ(GetLayerCount(reopened->Context()), 2);
    EXPECT_EQ(GetLayer(reopened->Context(), 1)->Name(), QStringLiteral("Farbe"));
    EXPECT_EQ(PixelOf(reopened, 1, 7, 7), 0x80FF0000u);
    // Outside the square just the alpha is compared, as the colour under full transparency is of
    // no interest here.
    EXPECT_EQ(PixelOf(reopened, 1, 20, 20) >> 24, 0u);
    EXPECT_EQ(PixelOf(reopened, 0, 20, 20), 0xFFFFFFFFu);
    EXPECT_EQ(IsDocumentModified(reopened), 0);
    ASSERT_GE(SessionManager->FileMRU()->Count(), 1);
    // The newest entry of the recent files is the last one, not the first.
    EXPECT_EQ(SessionManager->FileMRU()->Item(SessionManager->FileMRU()->Count() - 1), saved);
    EXPECT_TRUE(m_Messages.isEmpty()) << m_Messages.join(QLatin1Char(';')).toStdString();
}

TEST_F(DocumentFilesTest, PngKeepsTransparencyThroughTheStandardLibrary)
{
    // A document without background: the PNG keeps the alpha channel.
    TPaintForm* window = CreateDocumentWindow(m_Form.get(), MakeUntitledName(), 40, false, QStringLiteral("Neu"),
                                              WhitePaperColor, 3, 72, 30);
    const uint8_t pixel[4] = {0, 0, 255, 128};
    TileManagerWriteRect(GetLayer(window->Context(), 0)->Bitmap()->TileManager(), 5, 5, 5, 5, pixel, 4);
    MarkDocumentModified(window, 3);
    SaveAs(m_Files + QStringLiteral("alpha.png"));
    const QString saved = m_Files + QStringLiteral("alpha.png");
    // Qt reads the file here without the program's own loader, so an error made alike in saving
    // and loading cannot hide.
    const QImage written(saved);
    ASSERT_FALSE(written.isNull()) << m_Messages.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(written.size(), QSize(40, 30));
    EXPECT_EQ(written.pixel(5, 5), qRgba(255, 0, 0, 128));
    EXPECT_EQ(qAlpha(written.pixel(20, 20)), 0);
    EXPECT_EQ(IsDocumentModified(window), 0);
    window->CloseDocument(true);
    QCoreApplication::processEvents();

    TPaintForm* reopened = Open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->FileName(), saved);
    ASSERT_EQ(GetLayerCount(reopened->Context()), 1);
    // The alpha channel must come back as a four-channel layer and not be flattened on a
    // background.
    EXPECT_EQ(GetLayer(reopened->Context(), 0)->Bitmap()->Format(), pfRGBA);
    EXPECT_EQ(PixelOf(reopened, 0, 5, 5), 0x80FF0000u);
    // The undo history of an opened file begins with the opening itself.
    EXPECT_EQ(reopened->UndoManager()->GetStep(0)->Caption, QStringLiteral("Öffnen"));
    EXPECT_EQ(IsDocumentModified(reopened), 0);
}

// Colours under partial alpha survive a save and an open exactly where the
// format keeps unassociated alpha (PNG, TIFF); an opaque document is written
// without an alpha channel.
TEST_F(DocumentFilesTest, PartlyTransparentColoursComeBackExactly)
{
    struct TCase
    {
        const char* File;
        const char* Format;
    };
    const TCase cases[] = {{"alpha.png", "png"}, {"alpha.tif", "tiff"}};
    // Blue, green, red, alpha (the engine's byte order).
    const uint8_t pixels[][4] = {{50, 100, 200, 1},  {50, 100, 200, 2},   {77, 250, 13, 128},
                                 {3, 2, 1, 254},     {255, 255, 255, 17}, {0, 0, 0, 0},
                                 {90, 91, 92, 255}};
    // Seven pixels, and also the width of the document, so each sample has a column of its own.
    constexpr int32_t count = int32_t(sizeof pixels / sizeof pixels[0]);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TPaintForm* window = CreateDocumentWindow(m_Form.get(), MakeUntitledName(), count, false, QStringLiteral("Neu"),
                                                  WhitePaperColor, 3, 72, 2);
        TFGEBitmap* layer = GetLayer(window->Context(), 0)->Bitmap();
        // The samples go in row 1. Row 0 stays transparent and is checked later, which would show
        // rows that were swapped or shifted.
        for (int32_t x = 0; x < count; ++x)
            TileManagerWriteRect(layer->TileManager(), x, 1, x, 1, pixels[x], 4);
        MarkDocumentModified(window, 3);
        const QString saved = m_Files + QString::fromLatin1(c.File);
        SaveAs(saved);
        QImageReader reader(saved, c.Format);
        ASSERT_TRUE(reader.canRead()) << m_Messages.join(QLatin1Char(';')).toStdString();
        window->CloseDocument(true);
        QCoreApplication::processEvents();

        TPaintForm* reopened = Open(saved);
        ASSERT_NE(reopened, nullptr) << m_Messages.join(QLatin1Char(';')).toStdString();
        for (int32_t x = 0; x < count; ++x) {
            // With alpha 0 the colour is gone and the whole pixel is 0. Otherwise the bytes come
            // back unchanged: {50, 100, 200, 1} is expected as 0x01C86432.
            const uint32_t expected = pixels[x][3] == 0 ? 0u
                                                        : uint32_t(pixels[x][0]) | uint32_t(pixels[x][1]) << 8
                                                              | uint32_t(pixels[x][2]) << 16
                                                              | uint32_t(pixels[x][3]) << 24;
            EXPECT_EQ(PixelOf(reopened, 0, x, 1), expected) << x;
            EXPECT_EQ(PixelOf(reopened, 0, x, 0), 0u) << x;
        }
        reopened->CloseDocument(true);
        QCoreApplication::processEvents();
    }
}

TEST_F(DocumentFilesTest, AnOpaqueDocumentIsWrittenWithoutAlpha)
{
    for (const char* name : {"opaque.png", "opaque.tif"}) {
        SCOPED_TRACE(name);
        TPaintForm* window = NewDocument(20, 10);
        MarkDocumentModified(window, 3);
        const QString saved = m_Files + QString::fromLatin1(name);
        SaveAs(saved);
        const QImage written(saved);
        ASSERT_FALSE(written.isNull()) << m_Messages.join(QLatin1Char(';')).toStdString();
        // Looks at the image's format, not its pixels: a file with an alpha channel full of 255
        // would look the same but fail here.
        EXPECT_FALSE(written.hasAlphaChannel());
        EXPECT_EQ(written.pixel(3, 3), qRgb(255, 255, 255));
        window->CloseDocument(true);
        QCoreApplication::processEvents();
    }
}

TEST_F(DocumentFilesTest, AnOpaqueJpegOpensOnABackgroundLayer)
{
    // Written by Qt, so the test depends on the program's loader alone.
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    ASSERT_TRUE(image.save(m_Files + QStringLiteral("blue.jpg"), "jpeg", 100));
    TPaintForm* window = Open(m_Files + QStringLiteral("blue.jpg"));
    ASSERT_NE(window, nullptr);
    // JPEG has no alpha, so the picture has to land on a background layer.
    ASSERT_TRUE(HasBackgroundLayer(window->Context()));
    // Blue in the low byte of the engine's packing; JPEG leaves a little noise.
    const uint32_t pixel = PixelOf(window, 0, 8, 6);
    EXPECT_GE(pixel & 0xFFu, 0xF0u);
    EXPECT_LE((pixel >> 8) & 0xFFu, 8u);
    EXPECT_LE((pixel >> 16) & 0xFFu, 8u);
}

TEST_F(DocumentFilesTest, AnOpenFileComesToTheFrontAndIsNotReadAgain)
{
    TPaintForm* first = PaintedDocument();
    SaveAs(m_Files + QStringLiteral("a.cvd"));
    TPaintForm* second = NewDocument();
    // The second document must be in front beforehand, or getting the first one back would not
    // show that it was raised.
    ASSERT_EQ(GetActiveDocumentForm(), second);
    // Changed on disk: still not read again.
    QFile::resize(m_Files + QStringLiteral("a.cvd"), 10);
    // The file is now cut to 10 bytes. Reading it again would have failed with a message, so the
    // same window and an empty message list show that the disk was not consulted.
    EXPECT_EQ(Open(m_Files + QStringLiteral("a.cvd")), first);
    EXPECT_EQ(m_Form->DocumentWindows().size(), 2);
    EXPECT_TRUE(m_Messages.isEmpty());
}

TEST_F(DocumentFilesTest, FilesAreMatchedByTheirLastExtensionOnly)
{
    TPaintForm* window = PaintedDocument();
    SaveAs(m_Files + QStringLiteral("picture.tar.cvd"));
    window->CloseDocument(true);
    QCoreApplication::processEvents();
    struct Case
    {
        const char* name;
        bool opens;
        const char* message;
    };
    // The copies have the bytes of a valid document, so a refusal can come just from the name.
    QFile::copy(m_Files + QStringLiteral("picture.tar.cvd"), m_Files + QStringLiteral("noextension"));
    QFile::copy(m_Files + QStringLiteral("picture.tar.cvd"), m_Files + QStringLiteral("dotted.dir/file"));
    // The folder has the native extension but the file in it has none; a search for the last dot
    // in the whole path would wrongly find "cvd".
    QDir().mkpath(m_Files + QStringLiteral("dotted.cvd"));
    QFile::copy(m_Files + QStringLiteral("picture.tar.cvd"), m_Files + QStringLiteral("dotted.cvd/plain"));
    // An unknown extension is refused with a message that has the file name. missing.cvd passes
    // the extension check and fails later, on reading, hence the file error 10009.
    const Case cases[] = {
        {"picture.tar.cvd", true, ""},
        {"noextension", false, "noextension"},
        {"dotted.cvd/plain", false, "plain"},
        {"missing.cvd", false, "10009 missing.cvd"},
    };
    for (const Case& c : cases) {
        m_Messages.clear();
        // Windows opened by earlier cases stay open, so the count is compared with the one before
        // the case and not with a fixed number.
        const int before = int(m_Form->DocumentWindows().size());
        m_Chosen = m_Files + QString::fromLatin1(c.name);
        m_Form->MenuOpenClick();
        EXPECT_EQ(int(m_Form->DocumentWindows().size()), before + (c.opens ? 1 : 0)) << c.name;
        // An empty text means that the case makes no claim about messages.
        if (*c.message != 0) {
            ASSERT_EQ(m_Messages.size(), 1) << c.name;
            EXPECT_TRUE(m_Messages.first().contains(QString::fromLatin1(c.message))) << c.name;
        }
    }
    EXPECT_EQ(FileExtensionKey(QStringLiteral("/a.b/c")), QString());
    // The key has no dot and is upper case, so "TiF" and "tif" find the same format.
    EXPECT_EQ(FileExtensionKey(QStringLiteral("/x/Bild.TiF")), QStringLiteral("TIF"));
}

TEST_F(DocumentFilesTest, AnotherLetterCaseIsAnotherFile)
{
    TPaintForm* first = PaintedDocument();
    SaveAs(m_Files + QStringLiteral("a.cvd"));
    // Relies on a file system that tells a.cvd from A.cvd; both files then exist side by side with
    // equal content.
    QFile::copy(m_Files + QStringLiteral("a.cvd"), m_Files + QStringLiteral("A.cvd"));
    TPaintForm* other = Open(m_Files + QStringLiteral("A.cvd"));
    EXPECT_NE(other, first);
    EXPECT_EQ(m_Form->DocumentWindows().size(), 2);
}

// The disk fills while the document is saved over an older file of each
// format: the old file stays whole, the failure is shown once and the document
// keeps its changes and its name.
TEST_F(DocumentFilesTest, AFailedSaveKeepsTheOldFileAndTheModifiedState)
{
    for (const char* name : {"old.cvd", "old.png", "old.jpg", "old.bmp"}) {
        SCOPED_TRACE(name);
        const QString target = m_Files + QString::fromLatin1(name);
        TPaintForm* window = PaintedDocument();
        SaveAs(target);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The bytes of the good save, the measure for the file after the failed one.
        const QByteArray before = written.readAll();
        written.close();
        ASSERT_FALSE(before.isEmpty());
        // Must be empty here, or the single message counted after the failure could come from this
        // first save.
        ASSERT_TRUE(m_Messages.isEmpty()) << m_Messages.join(QLatin1Char(';')).toStdString();
        window->CloseDocument(true);
        QCoreApplication::processEvents();

        window = PaintedDocument();
        // The second document has not been saved yet; a failed save must not give it the target's
        // name.
        const QString oldName = window->FileName();
        {
            // The full disk lasts just for this block, so the checks after it run under normal
            // conditions.
            TFullDisk full;
            ASSERT_TRUE(full.Active());
            SaveAs(target);
        }
        QFile check(target);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), before);
        EXPECT_NE(IsDocumentModified(window), 0);
        EXPECT_EQ(window->FileName(), oldName);
        EXPECT_EQ(m_Messages.size(), 1);
        // The old file has to be the sole entry, hidden ones included, so a partly written
        // temporary file left behind would show.
        EXPECT_EQ(QDir(m_Files).entryList(QDir::Files | QDir::Hidden), QStringList {QString::fromLatin1(name)});
        window->CloseDocument(true);
        QCoreApplication::processEvents();
        // The next format starts with an empty folder and an empty message list, which the checks
        // above count on.
        QFile::remove(target);
        m_Messages.clear();
    }
}

TEST_F(DocumentFilesTest, YesToTheSaveQuestionSavesTheDocumentBeforeItCloses)
{
    // The program's own wiring, with the fixture's file dialogs and messages.
    InstallShellWiring();
    ShellSeams.Files.RunSaveDialog = [this](QString& name, int32_t, const QString&) {
        name = m_Chosen;
        return true;
    };
    PluginServices.ShowFileError = [this](int32_t code, const QString& name) {
        m_Messages << QStringLiteral("%1 %2").arg(code).arg(name);
    };
    PluginServices.ShowErrorMessage = [this](const QString& text) { m_Messages << text; };
    PluginServices.ShowNotification = [](const QString&, const QString&, int32_t) {};
    TPaintForm* window = PaintedDocument();
    // Set directly and not through SaveAs, because here the save is started by the answer to the
    // question.
    m_Chosen = m_Files + QStringLiteral("closing.png");
    QString question;
    // DriveModal passes on the result of the command, here whether the window may close.
    const bool mayClose = DriveModal(
        [&](QWidget* modal) {
            for (QLabel* label : modal->findChildren<QLabel*>())
                question += label->text();
            // Ends the dialog with the Yes result without looking for its button; the cast needs
            // the modal widget to be a QDialog.
            static_cast<QDialog*>(modal)->done(mrYes);
        },
        [&] { return window->AskSaveChanges(); });
    EXPECT_TRUE(question.contains(QStringLiteral("vor dem Schließen speichern?"))) << question.toStdString();
    EXPECT_TRUE(mayClose);
    EXPECT_EQ(IsDocumentModified(window), 0);
    // An image that cannot be read has an empty size, so this fails too when the answer closed the
    // question without writing a file.
    EXPECT_EQ(QImage(m_Chosen).size(), QSize(40, 30)) << m_Messages.join(QLatin1Char(';')).toStdString();
}

TEST_F(DocumentFilesTest, TheStandardFormatsEnterBothDialogFilters)
{
    const QString open = DocumentOpenDialogFilter();
    const QString save = DocumentSaveDialogFilter();
    // Every readable format goes in front of the native one in the all-formats entry.
    const QString allFormats = open.section(QLatin1Char('|'), 1, 1);
    EXPECT_TRUE(allFormats.contains(QStringLiteral("*.PNG;"))) << open.toStdString();
    EXPECT_TRUE(allFormats.endsWith(QStringLiteral(";*.cvd"))) << open.toStdString();
    EXPECT_TRUE(open.contains(QStringLiteral("|JPEG|*.JPG;*.JPEG;*.JPE"))) << open.toStdString();
    EXPECT_TRUE(save.contains(QStringLiteral("|PNG|*.PNG"))) << save.toStdString();
    // The native format stays first and is matched by its own items 0 and 1.
    EXPECT_EQ(FindFileFormatPlugin(QStringLiteral("CVD"), CV_KIND_FILE_LOADER), 0);
    EXPECT_EQ(FindFileFormatPlugin(QStringLiteral("CVD"), CV_KIND_FILE_SAVER), 1);
    // Indexes 0 and 1 belong to the native format, so a plug-in's format starts at 2. JPE is a
    // secondary extension and must find its loader as well; an unknown one gives -1.
    EXPECT_GE(FindFileFormatPlugin(QStringLiteral("JPE"), CV_KIND_FILE_LOADER), 2);
    EXPECT_EQ(FindFileFormatPlugin(QStringLiteral("XYZ"), CV_KIND_FILE_LOADER), -1);
}

TEST_F(DocumentFilesTest, TheRecordedEventsTravelWithTheDocument)
{
    InstallEventWiring();
    TPaintForm* original = PaintedDocument();
    TCVEventHolder* events = original->EventHolder();
    ASSERT_NE(events, nullptr);
    TCVMouseEvent press;
    press.Capture(4, 5, 6, 0.75f, 0, 1, 0);
    events->AddRecord(press.MakeRecord());
    TCVPaperColorEvent paper;
    paper.Color = {1, 2, 3};
    events->AddRecord(paper.MakeRecord());
    // Copied before the save, as the holder belongs to a window that is closed before the
    // comparison.
    const std::vector<TCVEventRecord> written = events->CopyRecords();
    SaveAs(m_Files + QStringLiteral("Ereignisse.cvd"));
    original->CloseDocument(true);
    QCoreApplication::processEvents();

    TPaintForm* reopened = Open(m_Files + QStringLiteral("Ereignisse.cvd"));
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->EventHolder(), nullptr);
    EXPECT_EQ(reopened->EventHolder()->CopyRecords(), written);
    EXPECT_EQ(reopened->EventHolder()->Protection(), epFree);
    // InstallEventWiring fills globals that this fixture's TearDown does not reset, so the test
    // empties them itself.
    ShellSeams.History = TShellHistorySeams {};
    FillLayerFormServices = TFillLayerFormServices {};
    EventHolderRecords = nullptr;
    EventServices = TCVEventServices {};
}

TEST_F(DocumentFilesTest, OnlyAFileOpenedHereTravelsInsideAnEventFile)
{
    CreateEventManager();
    EventManager->RegisterEventClasses();
    // The session's active document is the main window's (no session wiring here).
    EventManager->ActiveHolderHook = [] { return GetDocumentEventHolder(GetActiveDocumentForm()); };
    InstallEventWiring();
    InstallDocumentEventWiring();
    EventCommandHooks.RunSaveOptionsDialog = [](TEventSaveOptionsForm& form) {
        form.ProtectionButtons->button(0)->click();
        ASSERT_TRUE(form.GetEmbedFiles());
    };
    // The path and the embedded bytes of the file's load record.
    const auto loadRecord = [](const QString& eventFile) {
        TCVEventHolder read;
        EXPECT_TRUE(ReadEventFile(&read, eventFile));
        TCVLoadImageEvent event;
        for (const TCVEventRecordView& record : read.Records())
            if (record.Kind == ekLoadImage)
                event.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
        return std::make_pair(event.Path, event.Embedded);
    };

    // The user opens a picture with the File menu: its load record takes
    // the file along.
    PaintedDocument();
    SaveAs(m_Files + QStringLiteral("Bild.cvd"));
    // Closed so that the next Open really loads the file, which is what creates the load record.
    m_Form->DocumentWindows().front()->CloseDocument(true);
    QCoreApplication::processEvents();
    TPaintForm* opened = Open(m_Files + QStringLiteral("Bild.cvd"));
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->EventHolder()->Count(), 1);
    ASSERT_TRUE(SaveEventFile(opened, m_Files + QStringLiteral("own.cve")));
    QFile picture(m_Files + QStringLiteral("Bild.cvd"));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // The embedded block has to be the file byte for byte, not a re-encoded picture.
    EXPECT_EQ(loadRecord(m_Files + QStringLiteral("own.cve")).second, picture.readAll());

    // Records that came with a received file name a private file of the
    // user's: saving them again never reads it.
    const QString secret = m_Home.filePath(QStringLiteral("secret.txt"));
    QFile secretFile(secret);
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly));
    secretFile.write("private");
    secretFile.close();
    TPaintForm* received = NewDocument(20, 20);
    // Leaves the added record as the sole one, so what is read back cannot come from the new
    // document.
    received->EventHolder()->Clear();
    TCVLoadImageEvent crafted;
    // The file exists and can be read, so an empty block afterwards is not due to a missing file.
    // What differs from the first part is that this window did not open it.
    crafted.Path = secret;
    received->EventHolder()->AddRecord(crafted.MakeRecord());
    ASSERT_TRUE(SaveEventFile(received, m_Files + QStringLiteral("received.cve")));
    const auto [path, bytes] = loadRecord(m_Files + QStringLiteral("received.cve"));
    // The path is kept as it was recorded; just the file's content stays out.
    EXPECT_EQ(path, secret);
    EXPECT_TRUE(bytes.isEmpty());

    // Hooks and services are emptied before the event manager they work with is freed.
    EventCommandHooks = TCVEventCommandHooks {};
    ShellSeams.History = TShellHistorySeams {};
    FillLayerFormServices = TFillLayerFormServices {};
    EventHolderRecords = nullptr;
    EventServices = TCVEventServices {};
    DocumentEventServices = TCVDocumentEventServices {};
    FreeEventManager();
}
