#include "TestUserFolders.h"

#include <QApplication>

// Every test program runs with a Qt application object, so tests of code that
// needs fonts, images or the event loop work the same as the program does.
int main(int argc, char** argv)
{
    return RunTestProgram<QApplication>(argc, argv);
}
