# Shared target settings: warnings for our code, precompiled Qt headers and a fast linker, so a cold build stays short.

# A sanitizer build goes to a build folder of its own (scripts/test --asan, --tsan) and holds the core library and the
# test areas that need no widgets. "address" adds UndefinedBehaviorSanitizer, and both stop at the first report.
# Qt, GLib and the other libraries are not instrumented: tests/sanitizers/ holds the suppressions for their reports.
set(PAVONET_SANITIZE "" CACHE STRING "Sanitizer build: address (with undefined) or thread; empty for none")
set_property(CACHE PAVONET_SANITIZE PROPERTY STRINGS "" address thread)
if(PAVONET_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(PAVONET_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
elseif(NOT PAVONET_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PAVONET_SANITIZE is address, thread or empty, not ${PAVONET_SANITIZE}")
endif()

# With PAVONET_WERROR warnings are errors in the project's own targets; Qt's and the system's headers come in as
# system headers and stay quiet. With the compiler CI builds with (Debian 12's GCC 12) it is on in every build, so
# scripts/run, scripts/test and CI compile alike: a flag of their own would give each its own compiler cache entries,
# and a clone built by one command would find no hits in a cache filled by another. A newer compiler warns of more and
# must not stop a user's scripts/run, so there it is off unless asked for (scripts/test and CI ask). The sanitizer
# builds turn it off: their instrumentation and optimisation level change what GCC warns about.
set(werror_default OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set(werror_default ON)
endif()
option(PAVONET_WERROR "Treat warnings in the project's own code as errors" ${werror_default})
# Beyond -Wall -Wextra: a name that hides another (a constructor parameter that hides its member is an easy slip), a
# class with virtual functions deleted through a base without a virtual destructor, and C casts, which hide a const
# or a reinterpretation that a named cast spells out.
function(pavonet_setup_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast)
    if(PAVONET_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

function(pavonet_setup_library target)
    pavonet_setup_warnings(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# The test programs link 50-100 MB of static archives, most of it debug info: lld, where Debian has it, links one in
# about a second where the default linker takes five to twelve.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld PAVONET_HAVE_LLD)
if(PAVONET_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# Debug info goes to a .dwo file beside each object instead of into every program that links the static libraries:
# with two dozen test and benchmark programs that is most of a build's disk, and the links are quicker too.
# Not in a sanitizer build: its reports are symbolized from the programs themselves.
# lld then turns the name tables GCC writes for it into one index per program, which gdb reads at once.
if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$" AND NOT PAVONET_SANITIZE)
    add_compile_options(-gsplit-dwarf)
    if(PAVONET_HAVE_LLD)
        add_link_options(-Wl,--gdb-index)
    endif()
endif()

# The heavy Qt headers every file pulls in, compiled once per library.
set(PAVONET_PCH_CORE <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDebug>
    <QPointer> <QDateTime> <QJsonObject> <QJsonDocument> <QSettings> <QTimer> <memory> <optional> <functional>)
set(PAVONET_PCH_GUI ${PAVONET_PCH_CORE} <QWidget> <QPainter> <QLabel> <QBoxLayout> <QColor> <QFont>)
