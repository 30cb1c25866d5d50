# What `cmake --install` puts under the prefix: on Windows the module, the header that hosts include and a sample
# log configuration; everywhere the bitstream library with the libraries that it needs, their headers, and the
# CMake package that finds them (find_package(Velunda), then link Velunda::bitstream).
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

# Includes start above the libraries' folders, as in the tree.
set(velunda_libraries platform logging bitstream)
install(TARGETS ${velunda_libraries} rapidjson EXPORT VelundaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(library ${velunda_libraries})
  install(DIRECTORY src/${library} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN *.h)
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
