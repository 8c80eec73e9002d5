#include "TestUserFolders.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program runs with a Qt application object, so tests of code that
// needs fonts, images or the event loop work the same as the program does.
int main(int argc, char** argv)
{
    QTemporaryDir userFolders;
    if (!userFolders.isValid())
        return 2;
    IsolateUserFolders(userFolders);
    ChooseTestPlatform();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
