# Shared target settings: warnings for our code, precompiled Qt headers and a fast linker, so a cold build stays short.

function(pavonet_setup_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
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

# The heavy Qt headers every file pulls in, compiled once per library.
set(PAVONET_PCH_CORE <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDebug>
    <QPointer> <QDateTime> <QJsonObject> <QJsonDocument> <QSettings> <QTimer> <memory> <optional> <functional>)
set(PAVONET_PCH_GUI ${PAVONET_PCH_CORE} <QWidget> <QPainter> <QLabel> <QBoxLayout> <QColor> <QFont>)
