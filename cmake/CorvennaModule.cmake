# corvenna_module(<folder> [DEPENDS <modules or targets>...] [QT <components>...])
#
# One subsystem folder becomes one static library named after the folder. Its
# sources are every .cpp/.h in the folder (and its sub-folders), so adding a
# unit needs no edit here. Headers are included as "<folder>/<Unit>.h".
function(corvenna_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;QT" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${name}/*.cpp" "${CMAKE_SOURCE_DIR}/${name}/*.h")
  set(qt Qt6::Core Qt6::Gui)
  foreach(component IN LISTS ARG_QT)
    list(APPEND qt Qt6::${component})
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${name}/*.h")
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
endfunction()
