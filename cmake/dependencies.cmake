# The installed libraries that Velunda builds on.
find_package(Threads REQUIRED)

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

# RapidJSON shares its parent folder with the host's C library, which a cross compiler must not see.
find_path(RAPIDJSON_PARENT rapidjson/document.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/include)
file(CREATE_LINK ${RAPIDJSON_PARENT}/rapidjson ${PROJECT_BINARY_DIR}/include/rapidjson SYMBOLIC)
add_library(rapidjson INTERFACE)
target_include_directories(rapidjson SYSTEM INTERFACE $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
target_compile_definitions(rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

# Windows can read INI files without inih. The target has the name that the installed package gives it.
find_library(INIH_LIBRARY inih)
if(INIH_LIBRARY)
  add_library(Velunda::inih UNKNOWN IMPORTED)
  set_target_properties(Velunda::inih PROPERTIES IMPORTED_LOCATION ${INIH_LIBRARY})
elseif(NOT WIN32)
  message(FATAL_ERROR "inih is missing; run scripts/setup")
endif()
