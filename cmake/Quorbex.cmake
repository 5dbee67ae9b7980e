# quorbex_library(<name> SOURCES ... PUBLIC_LINKS ... PRIVATE_LINKS ...)
# One static library per source folder, aliased as quorbex::<name>.
function(quorbex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(qb_${name} STATIC ${ARG_SOURCES})
  add_library(quorbex::${name} ALIAS qb_${name})
  target_include_directories(qb_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # The event bus has an `emit`; Qt keywords are spelled Q_SIGNALS and Q_EMIT.
  target_compile_definitions(qb_${name} PUBLIC QT_NO_KEYWORDS)
  target_link_libraries(qb_${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()
