# What `cmake --install` puts under the prefix: on Windows the module, the header that hosts include and a sample
# log configuration; everywhere the bitstream library with the libraries that it needs, the headers of its public API,
# and the CMake package that finds them (find_package(Velunda), then link Velunda::bitstream).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(TARGET vpushflt)
  install(TARGETS vpushflt LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES src/filter/logfile.ini DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES src/filter/vpushflt.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# The headers need C++20, and sanitised archives the sanitizers' runtime in every program that links them.
target_compile_features(platform PUBLIC cxx_std_20)
if(VELUNDA_SANITIZE)
  target_link_options(platform INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

set(velunda_libraries platform logging bitstream)
install(TARGETS ${velunda_libraries} rapidjson EXPORT VelundaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The public API: the headers that examples/print_tables.cpp, tests/install and the README's library section include,
# and the headers that those include. The rest of the libraries' headers are private. scripts/check-install derives
# this list afresh and fails when it differs. Includes start above the libraries' folders, as in the tree.
set(velunda_public_headers
    bitstream/common/context.h
    bitstream/common/field.h
    bitstream/common/log_sources.h
    bitstream/common/media_format.h
    bitstream/common/media_info.h
    bitstream/common/params.h
    bitstream/common/pass.h
    bitstream/common/pass_types.h
    bitstream/common/reader_ids.h
    bitstream/common/render.h
    bitstream/common/result.h
    bitstream/common/stream.h
    bitstream/common/visit.h
    bitstream/mpeg2s/descriptors/descriptor.h
    bitstream/mpeg2s/descriptors/tags.h
    bitstream/mpeg2s/packets/payload_kind.h
    bitstream/mpeg2s/psi/program_map_section.h
    bitstream/mpeg2s/psi/psi_collection.h
    bitstream/mpeg2s/psi/psi_origin_info.h
    bitstream/mpeg2s/psi/psi_sections.h
    bitstream/mpeg2s/psi/psi_table.h
    bitstream/mpeg2s/psi/section.h
    bitstream/mpeg2s/psi/table_events.h
    bitstream/mpeg2s/psi/table_id.h
    bitstream/mpeg2s/psi/table_mask.h
    bitstream/readers/stream_reader_api.h
    bitstream/readers/ts/ts_reader_api.h
    platform/compiler.h)
foreach(header ${velunda_public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/Velunda)
install(EXPORT VelundaTargets NAMESPACE Velunda:: DESTINATION ${package_folder})
if(TARGET Velunda::inih)
  set(VELUNDA_USES_INIH ON)
else()
  set(VELUNDA_USES_INIH OFF)
endif()
configure_package_config_file(cmake/velunda_config.cmake.in VelundaConfig.cmake INSTALL_DESTINATION ${package_folder})
write_basic_package_version_file(VelundaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelundaConfig.cmake ${PROJECT_BINARY_DIR}/VelundaConfigVersion.cmake
        DESTINATION ${package_folder})
