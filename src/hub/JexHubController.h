#pragma once

#include <QList>
#include <QObject>
#include <QString>

// The assistant area's module rail: which of its five modules is shown, remembered under "qorv.jex.module".
class JexHubController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString module READ module WRITE setModule NOTIFY moduleChanged)

public:
    struct Module
    {
        QString id;
        QString icon;
        QString name;
    };

    static inline const QString moduleKey = QStringLiteral("qorv.jex.module");

    // Reads the stored module; a missing or unknown one (compared exactly) shows the terminal. Writes nothing. Reads it
    // again when "qorv.openWorkConsole" names the Jex area ("jex").
    explicit JexHubController(QObject* parent = nullptr);

    // The rail's modules, top to bottom.
    static const QList<Module>& modules();
    const QString& module() const { return m_module; }
    // Shows another module and stores its id; the module already shown, or an unknown id, changes nothing.
    void setModule(const QString& module);

signals:
    void moduleChanged(const QString& module);

private:
    QString m_module;
};
