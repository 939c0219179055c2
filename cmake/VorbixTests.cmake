# One test executable per tests/*_test.cpp file, each run by CTest on the
# headless display backend with its own scratch home. Headers shared by the
# tests of several folders are in tests/support at the top.
function(vorbix_add_tests directory)
    cmake_parse_arguments(ARG "" "" "LIBRARIES;LABELS" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS "${directory}/*_test.cpp")
    file(GLOB support_sources CONFIGURE_DEPENDS "${directory}/support/*.cpp")
    foreach(source ${test_sources})
        get_filename_component(name ${source} NAME_WE)
        add_executable(${name} ${source} ${support_sources})
        target_include_directories(${name} PRIVATE ${directory} ${PROJECT_SOURCE_DIR}/tests/support)
        target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main Threads::Threads)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "VORBIX_DISPLAY=headless;VORBIX_START_BRIDGE=0;VORBIX_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR};VORBIX_CORPUS_DIR=${VORBIX_CORPUS_DIR};VORBIX_BINARY_DIR=${CMAKE_BINARY_DIR}"
            LABELS "${ARG_LABELS}"
            TIMEOUT 300)
    endforeach()
endfunction()
