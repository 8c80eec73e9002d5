# Every outside library the program links is found here, once, so that the
# subsystem folders only name the targets they use.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Desktop secret store (Secret Service / KWallet) for the proxy password.
find_package(Qt6Keychain REQUIRED)

# libzip's own CMake package file is broken on Debian 12: use pkg-config.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(corvenna_zip INTERFACE)
target_link_libraries(corvenna_zip INTERFACE PkgConfig::LIBZIP)

# Anti-Grain Geometry with its FreeType font engine (a separate static library).
pkg_check_modules(AGG REQUIRED IMPORTED_TARGET libagg)
find_library(AGG_FONT_FREETYPE_LIBRARY NAMES aggfontfreetype_pic aggfontfreetype REQUIRED)
add_library(corvenna_agg INTERFACE)
target_link_libraries(corvenna_agg INTERFACE ${AGG_FONT_FREETYPE_LIBRARY} PkgConfig::AGG Freetype::Freetype)

# Highway for run-time dispatched SIMD in the pixel routines.
pkg_check_modules(HWY REQUIRED IMPORTED_TARGET libhwy)
add_library(corvenna_hwy INTERFACE)
target_link_libraries(corvenna_hwy INTERFACE PkgConfig::HWY)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
