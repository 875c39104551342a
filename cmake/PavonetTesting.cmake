# Test programs (the areas, their support library and the doubles) are compiled without optimisation: that is a
# third to two fifths of their compile time, the code under test keeps the build type's optimisation, and a test
# steps well in a debugger. Their debug information is line tables only (-g1): a backtrace still names file and
# line, and the types and variables of full debug information, most of them Qt's templates, are the larger part of
# an unoptimised object. A test file's own types live in its anonymous namespace; in a batch it is an included
# file, where GCC would warn of a test class using them.
set(PAVONET_TEST_COMPILE_OPTIONS -O0 -g1 -Wno-subobject-linkage)
#
# They share one precompiled header, built once; one per area took longer to build than the tests themselves. It
# holds the Qt headers the libraries precompile, all of QtCore and the Gui and Widgets headers that <QtTest> pulls
# in, but not QtTest's own headers: those test QT_GUI_LIB, QT_WIDGETS_LIB and the per-area QT_TESTCASE_BUILDDIR, and
# GCC loads a precompiled header only where each macro it was built with is defined alike and no macro its content
# tests has been added. So it is built with Qt Core's definitions alone, which every test program shares.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/pavonet_test_pch.cpp
    CONTENT "// Holds the tests' precompiled header.\n")
add_library(pavonet_test_pch OBJECT ${CMAKE_CURRENT_BINARY_DIR}/pavonet_test_pch.cpp)
set_target_properties(pavonet_test_pch PROPERTIES AUTOMOC OFF)
target_compile_options(pavonet_test_pch PRIVATE ${PAVONET_TEST_COMPILE_OPTIONS})
target_link_libraries(pavonet_test_pch PRIVATE Qt6::Core)
target_include_directories(pavonet_test_pch SYSTEM PRIVATE
    $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
target_precompile_headers(pavonet_test_pch PRIVATE ${PAVONET_PCH_GUI} <QtCore>
    <QApplication> <QBrush> <QGuiApplication> <QIcon> <QImage> <QKeySequence> <QPixmap> <QPointingDevice> <QRegion>
    <QSizePolicy> <QVector2D> <QVector3D> <QVector4D> <QWindow> <QtGui/qtestsupport_gui.h>
    <QtWidgets/qtestsupport_widgets.h>)

# pavonet_setup_test_program(<target> [EMPTY_MOCS]): no optimisation and the shared precompiled header. EMPTY_MOCS
# says that the sources include their own .moc (or need none), so automoc's collection file is empty and skips the
# header: loading it costs more than compiling nothing. Moc runs on the sources without waiting for the libraries to
# be built, so the tests compile beside them.
function(pavonet_setup_test_program target)
    cmake_parse_arguments(ARG "EMPTY_MOCS" "" "" ${ARGN})
    pavonet_setup_warnings(${target})
    target_compile_options(${target} PRIVATE ${PAVONET_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM pavonet_test_pch)
    set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
    if(ARG_EMPTY_MOCS)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# pavonet_run_moc_alone(<target> <source>...): moc reads each test file of an area without the include paths. With
# them it reads every header the file includes, Qt's more than six hundred, for two seconds a file: a sixth of a clean
# build. What it writes for a test class does not depend on them, unless a conditional or a macro in a header changes
# the class's members, or a signal or slot takes a type that a header declares as a metatype (moc then registers it
# for queued calls): keep such a helper class in a header of the doubles, whose moc sees everything.
function(pavonet_run_moc_alone target)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    target_include_directories(${target} PRIVATE ${moc_dir})
    foreach(source IN LISTS ARGN)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(name ${source} NAME_WE)
        get_filename_component(path ${source} ABSOLUTE)
        add_custom_command(OUTPUT ${moc_dir}/${name}.moc
            COMMAND Qt6::moc ${path} -o ${moc_dir}/${name}.moc
            DEPENDS ${path} Qt6::moc
            COMMENT "moc ${name}.cpp"
            VERBATIM)
        target_sources(${target} PRIVATE ${moc_dir}/${name}.moc)
    endforeach()
endfunction()

# An area compiles its test files in batches of eight, one compiler run for each: alone, every file parses QtTest,
# the doubles and the fixtures again, which costs more than its own tests (eight files of the platform area: a quarter
# of the CPU time). A batch is one translation unit, so two files of an area must not declare the same name at file
# scope, not even in an anonymous namespace: a clash fails to compile, but a helper that overloads another file's
# helper of the same name would be chosen silently. A file whose helpers share a name with another file's keeps
# them, and its test class, in a namespace named after the file (TestFooFile); a data type used by several files is
# declared a metatype once, in doubles/TestMetaTypes.h. CTest still runs and names each class on its own.
function(pavonet_setup_unity_build target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# The shared main, compiled once for the core areas and once, with a QApplication, for the GUI areas.
foreach(kind core gui)
    add_library(pavonet_test_main_${kind} OBJECT ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
    pavonet_setup_test_program(pavonet_test_main_${kind} EMPTY_MOCS)
    target_include_directories(pavonet_test_main_${kind} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(pavonet_test_main_${kind} PRIVATE pavonet_${kind} Qt6::Test)
endforeach()
target_compile_definitions(pavonet_test_main_gui PRIVATE PAVONET_TEST_GUI)

# What the tests of a sanitizer build run with: stop at the first report, and the suppressions for reports from
# the libraries that are not instrumented.
set(PAVONET_SANITIZER_ENVIRONMENT)
set(sanitizers ${PROJECT_SOURCE_DIR}/tests/sanitizers)
if(PAVONET_SANITIZE STREQUAL "address")
    list(APPEND PAVONET_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1"
        "LSAN_OPTIONS=suppressions=${sanitizers}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${sanitizers}/ubsan.supp")
elseif(PAVONET_SANITIZE STREQUAL "thread")
    # Memory that Qt, GLib and libc touch themselves (through memcpy, free, the pthread calls inside QWaitCondition)
    # is not checked: their locking is not instrumented, so every such report would be a false one. Our own code,
    # Qt's inline templates included, is. QProcess starts children with clone(CLONE_VM | CLONE_VFORK): until exec the
    # child runs on the parent's memory, where ThreadSanitizer's note that a fork happened then stops the parent from
    # starting threads, unless die_after_fork is off.
    list(APPEND PAVONET_SANITIZER_ENVIRONMENT
        "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:die_after_fork=0:suppressions=${sanitizers}/tsan.supp")
endif()

# pavonet_add_test_area(<area> SOURCES Test<A>.cpp ... [GUI] [WIDGET_SOURCES ...] [LIBS ...] [BUS_CLASSES ...]
#                       [KEYRING_CLASSES ...] [X11_CLASSES ...])
#
# Builds one executable per area from its test classes and the shared main, and registers each class in CTest as
# <area>.<Class> (the file TestFoo.cpp holds the class TestFoo and is registered as <area>.Foo), so `ctest -j`
# spreads the classes over the cores and a failure names its class. GUI areas get a QApplication, and so do areas
# with WIDGET_SOURCES, the few classes of a core area that show a widget. Classes listed in BUS_CLASSES run on a
# private session bus; those in KEYRING_CLASSES also get a fresh unlocked keyring on it. Those in X11_CLASSES run on
# a private Xvfb display with Qt's X11 platform. A sanitizer build has the widgets of the design kit and the services
# but none of the screens (tests/CMakeLists.txt leaves their areas out): it builds the core areas without their
# WIDGET_SOURCES.
function(pavonet_add_test_area area)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;WIDGET_SOURCES;LIBS;BUS_CLASSES;KEYRING_CLASSES;X11_CLASSES" ${ARGN})
    set(kind core)
    if(ARG_GUI OR (ARG_WIDGET_SOURCES AND NOT PAVONET_SANITIZE))
        set(kind gui)
        list(APPEND ARG_SOURCES ${ARG_WIDGET_SOURCES})
    endif()
    set(target test_${area})
    add_executable(${target} ${ARG_SOURCES})
    pavonet_setup_test_program(${target})
    pavonet_run_moc_alone(${target} ${ARG_SOURCES})
    pavonet_setup_unity_build(${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE pavonet_test_main_${kind} pavonet_${kind} pavonet_test_support Qt6::Test
        ${ARG_LIBS})
    target_compile_definitions(${target} PRIVATE
        PAVONET_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        PAVONET_BINARY_DIR="${CMAKE_BINARY_DIR}"
        PAVONET_BIN="$<TARGET_FILE:pavonet>")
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
        elseif(class IN_LIST ARG_X11_CLASSES)
            add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/doubles/with-xvfb $<TARGET_FILE:${target}> ${class})
        elseif(class IN_LIST ARG_BUS_CLASSES)
            add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${target}> ${class})
        else()
            add_test(NAME ${name} COMMAND ${target} ${class})
        endif()
        # QtTest ends a test function after 5 minutes of its own; CTest's limit for the class is the one that counts.
        math(EXPR function_timeout_ms "${PAVONET_TEST_TIMEOUT} * 1000")
        set(environment QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES=qt.qpa.*=false
            QTEST_FUNCTION_TIMEOUT=${function_timeout_ms} ${PAVONET_SANITIZER_ENVIRONMENT})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${PAVONET_TEST_TIMEOUT})
    endforeach()
endfunction()
