# Shared target settings: warnings for our code, and precompiled Qt headers so a cold build stays short.

function(pavonet_setup_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(pavonet_setup_library target)
    pavonet_setup_warnings(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# The heavy Qt headers every file pulls in, compiled once per target.
set(PAVONET_PCH_CORE <QObject> <QString> <QStringList> <QList> <QHash> <QMap> <QVariant> <QDebug>
    <QPointer> <QDateTime> <QJsonObject> <QJsonDocument> <QSettings> <QTimer> <memory> <optional> <functional>)
set(PAVONET_PCH_GUI ${PAVONET_PCH_CORE} <QWidget> <QPainter> <QLabel> <QBoxLayout> <QColor> <QFont>)
