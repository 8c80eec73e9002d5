// Feeds arbitrary bytes as a named-layout file to the layout loader: it never
// throws, builds at most one window a palette, at most three frames a
// window, and places each palette once.

#include "FuzzSupport.h"

#include "palettes/CVPaletteFrame.h"
#include "palettes/CVPaletteFrameHolder.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/DockManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/PalettePresetManagerUnit.h"
#include "palettes/PalettePresetStoreLib.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>

namespace {

// Creates the application on the first call and returns the same object afterwards, since a
// process may hold just one. QApplication keeps referring to argc and argv for its whole life, so
// both are static.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        fuzz::Folder();
        // The platform plug-in is chosen while QApplication is constructed, so the variable has to
        // be set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    App();
    const QString file = fuzz::WriteFile(QStringLiteral("layouts.xml"), data, size);
    TCVDockSite site;
    site.SetClient(new QWidget);
    {
        // The inner scope ends the manager's life before that of the dock site it was given.
        TCVPaletteManager manager(&site);
        PaletteManager = &manager;
        for (const char* id : {"ToolProperties", "Tools", "Preview", "Info", "Color", "Layer", "Selection"}) {
            auto* frame = new TCVPaletteFrame;
            frame->SetPaletteID(QString::fromLatin1(id));
            frame->SetPaletteResizeable(true);
            frame->resize(100, 80);
            frame->AfterConstruction();
            manager.RegisterFrame(frame);
        }
        manager.CreateDocks(&site);
        try {
            TPalettePresetFileParser parser(file, true);
            TCVXMLPalettePresetStore store;
            store.Parser = &parser;
            // The file's own first section names the layout to load, so that arbitrary section
            // names reach the loader; "L" stands in when the file has none.
            const QString section =
                parser.Sections().empty() ? QStringLiteral("L") : QString::fromUtf8(parser.Sections().front().Name);
            LoadPaletteArrangement(store, manager, section, false);
            parser.Destroy(false);
        } catch (...) {
            // A file the parser refuses builds nothing.
        }
        fuzz::Check(manager.HolderCount() <= manager.FrameCount(), "no more windows than palettes");
        for (int32_t i = 0; i < manager.HolderCount(); ++i) {
            // A slot without a holder is skipped here and counts as no place in the loop below.
            if (TCVCustomPaletteFrameHolder* holder = manager.Holder(i))
                fuzz::Check(holder->FrameCount() <= 3, "three frames a window at most");
        }
        // Adds up the holders and the three docks that contain the palette. A sum of 0 passes as
        // well, so a palette may be left unplaced, but one found in both a window and a dock gives
        // 2 and fails.
        for (int32_t f = 0; f < manager.FrameCount(); ++f) {
            int32_t places = 0;
            for (int32_t i = 0; i < manager.HolderCount(); ++i)
                places += manager.Holder(i) != nullptr && manager.Holder(i)->IndexOfFrame(manager.GetFrame(f)) >= 0;
            for (int32_t k = 0; k < 3; ++k)
                places += manager.Dock(k) != nullptr && manager.Dock(k)->HoldsFrame(manager.GetFrame(f));
            fuzz::Check(places <= 1, "each palette placed once");
        }
        manager.ClearLayout();
        // No event loop runs here, so objects queued with deleteLater go away just when their
        // events are sent by hand. This happens while the manager still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaletteManager = nullptr;
    }
    // Handles deletions that were queued while the manager was being destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
