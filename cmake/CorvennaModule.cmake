# corvenna_module(<name> [DIR <folder>] [EXCLUDE <sub-folders>...]
#                 [DEPENDS <modules or targets>...] [QT <components>...])
#
# One subsystem folder becomes one static library, named after the folder
# unless DIR says otherwise. Its sources are every .cpp/.h in the folder and its
# sub-folders, less the EXCLUDEd sub-folders (which are modules of their own),
# so adding a unit needs no edit here. Headers are included as
# "<folder>/<Unit>.h". Tests of the module live in tests/<folder>/.
function(corvenna_module name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPENDS;QT" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${name}")
  endif()
  set(root "${CMAKE_SOURCE_DIR}/${ARG_DIR}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${root}/*.cpp")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${root}/*.h")
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${root}/${sub}/")
    list(FILTER headers EXCLUDE REGEX "^${root}/${sub}/")
  endforeach()
  set(qt Qt6::Core Qt6::Gui)
  foreach(component IN LISTS ARG_QT)
    list(APPEND qt Qt6::${component})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    set_target_properties(${name} PROPERTIES AUTOMOC ON POSITION_INDEPENDENT_CODE ON)
    set(scope PUBLIC)
  else()
    # A folder whose units are all header-only (or not written yet).
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} ${scope} ${ARG_DEPENDS} ${qt} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY CORVENNA_MODULES ${name})
  set_property(GLOBAL PROPERTY CORVENNA_MODULE_DIR_${name} "${ARG_DIR}")
endfunction()
