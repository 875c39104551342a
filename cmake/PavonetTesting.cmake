# pavonet_add_test_area(<area> SOURCES Test<A>.cpp ... [GUI] [LIBS ...] [BUS_CLASSES ...] [KEYRING_CLASSES ...])
#
# Builds one executable per area from its test classes and the shared main, and registers each class in CTest as
# <area>.<Class> (the file TestFoo.cpp holds the class TestFoo and is registered as <area>.Foo), so `ctest -j`
# spreads the classes over the cores and a failure names its class. GUI areas get a QApplication. Classes listed in
# BUS_CLASSES run on a private session bus; those in KEYRING_CLASSES also get a fresh unlocked keyring on it.
function(pavonet_add_test_area area)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS;BUS_CLASSES;KEYRING_CLASSES" ${ARGN})
    set(target test_${area})
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
    pavonet_setup_warnings(${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    set(base_lib pavonet_core)
    if(ARG_GUI)
        target_compile_definitions(${target} PRIVATE PAVONET_TEST_GUI)
        set(base_lib pavonet_gui)
    endif()
    target_link_libraries(${target} PRIVATE ${base_lib} pavonet_test_support Qt6::Test ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE
        PAVONET_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        PAVONET_BINARY_DIR="${CMAKE_BINARY_DIR}"
        PAVONET_BIN="$<TARGET_FILE:pavonet>")
    if(ARG_GUI)
        target_precompile_headers(${target} PRIVATE ${PAVONET_PCH_GUI} <QtTest>)
    else()
        target_precompile_headers(${target} PRIVATE ${PAVONET_PCH_CORE} <QtTest>)
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(class ${source} NAME_WE)
        if(NOT class MATCHES "^Test")
            continue()
        endif()
        string(REGEX REPLACE "^Test" "" short ${class})
        set(name ${area}.${short})
        if(class IN_LIST ARG_KEYRING_CLASSES)
            add_test(NAME ${name} COMMAND dbus-run-session --
                ${PROJECT_SOURCE_DIR}/tests/doubles/with-keyring $<TARGET_FILE:${target}> ${class})
        elseif(class IN_LIST ARG_BUS_CLASSES)
            add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${target}> ${class})
        else()
            add_test(NAME ${name} COMMAND ${target} ${class})
        endif()
        set_tests_properties(${name} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
            TIMEOUT 300)
    endforeach()
endfunction()
