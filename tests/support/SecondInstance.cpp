// A second start of the program as far as the single-instance check goes:
// hands its arguments to the running program and answers 0 when this start
// ends, 3 when it would go on starting.
#include "shell/SingleInstanceLib.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return ForwardToRunningInstance(QCoreApplication::arguments().mid(1)) ? 3 : 0;
}
