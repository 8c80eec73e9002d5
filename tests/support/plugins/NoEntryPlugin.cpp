// A library for the plug-in host tests that exports no "PLGMain".

#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t PluginMain(const char*, int32_t, const void*)
{
    return 0;
}
