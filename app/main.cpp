#include <cstdio>

// The program's entry point. Until the main window exists, starting the
// program only tells that every library was built.
int main()
{
    std::puts("Corvenna Studio: all libraries are built; there is no main window yet.");
    return 0;
}
