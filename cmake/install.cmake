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

# The public API: every header of the bitstream library that declares what a user calls, reads or is handed (the
# sections, descriptors and their factories, the codec headers and configurations, the stream readers and parsers,
# the printers), and the few headers of platform, logging and standards that those include. The headers that only
# the library's own sources need are private, and listed here: the helpers of its syntax functions and printers, the
# parts of the transport-stream reader, and the classes of the readers that declare no event or parameter of their
# own, which a client reaches through GetStreamReaderApi. scripts/check-install fails when a public header includes one
# that the install leaves out, and when a user's include is not public. Includes start above the libraries' folders,
# as in the tree.
set(velunda_private_headers
    bitstream/avc/hrd_report.h
    bitstream/avc/levels.h
    bitstream/common/character_sets.h
    bitstream/common/codec_config_steps.h
    bitstream/common/compositions.h
    bitstream/common/fixed_bits.h
    bitstream/common/json_member.h
    bitstream/common/sei_framing.h
    bitstream/common/utf8.h
    bitstream/common/video_ratios.h
    bitstream/common/vui_values.h
    bitstream/mpeg2s/descriptors/descriptor_equality.h
    bitstream/mpeg2s/descriptors/reserved_tail.h
    bitstream/mpeg2s/dvb/same_members.h
    bitstream/mpeg2s/packets/time_fields.h
    bitstream/mpeg2s/psi/psi_json.h
    bitstream/mpeg2s/psi/psi_kinds.h
    bitstream/mpeg2v/names.h
    bitstream/readers/aac_readers.h
    bitstream/readers/ac3_reader.h
    bitstream/readers/dv_stream_reader.h
    bitstream/readers/frame_reader.h
    bitstream/readers/input_joiner.h
    bitstream/readers/jxes_reader.h
    bitstream/readers/mpeg_audio_reader.h
    bitstream/readers/parser_adapter.h
    bitstream/readers/pending_time.h
    bitstream/readers/prores_stream_reader.h
    bitstream/readers/st302_reader.h
    bitstream/readers/teletext_reader.h
    bitstream/readers/ts/nested_format.h
    bitstream/readers/ts/packet_framer.h
    bitstream/readers/ts/pid_table.h
    bitstream/readers/ts/pmt_budget.h
    bitstream/readers/ts/scoped_value.h
    bitstream/readers/ts/service_names.h
    bitstream/readers/ts/stream_classes.h
    bitstream/readers/ts/ts_stream_reader.h
    bitstream/registry/row.h)
set(velunda_support_headers logging/log.h platform/compiler.h standards/mpeg2_ts.h)

file(GLOB_RECURSE velunda_public_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
     ${PROJECT_SOURCE_DIR}/src/bitstream/*.h)
list(REMOVE_ITEM velunda_public_headers ${velunda_private_headers})
foreach(header ${velunda_public_headers} ${velunda_support_headers})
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
