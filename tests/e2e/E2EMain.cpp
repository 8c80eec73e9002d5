#include "TestUserFolders.h"

#include "shell/StartupSequence.h"

// The end-to-end test runs the program in the program's own application
// object (the one that hands exceptions escaping an event to the main
// window), in a fresh profile of private user folders; the program sees only
// its own name as its command line.
int main(int argc, char** argv)
{
    return RunTestProgram<TCVApplication>(argc, argv, [](const QTemporaryDir& userFolders) {
        // The offscreen screen is a painter's desktop screen of 1600 x 1000
        // rather than its default 800 x 600.
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
            return true;
        QFile screens(userFolders.filePath(QStringLiteral("screens.json")));
        if (!screens.open(QIODevice::WriteOnly))
            return false;
        screens.write(R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                      R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
        return true;
    });
}
