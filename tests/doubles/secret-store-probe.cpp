// Runs the libsecret store once the way the application would and prints what each operation answered, so a test
// can watch it in an environment of its own choosing (no session bus, for one).
//
// Usage: secret-store-probe SERVICE ACCOUNT, the secret on standard input.
#include "platform/LibsecretSecretStore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: secret-store-probe SERVICE ACCOUNT < SECRET\n";
        return 2;
    }
    const QString& service = args.at(1);
    const QString& account = args.at(2);
    const QString secret = QTextStream(stdin).readAll();

    LibsecretSecretStore secrets;
    QTextStream out(stdout);
    out << "lookup: " << (secrets.lookup(service, account) ? "found" : "none") << Qt::endl;
    out << "store: " << (secrets.store(service, account, QStringLiteral("probe"), secret) ? "true" : "false")
        << Qt::endl;
    out << "lookup: " << (secrets.lookup(service, account) ? "found" : "none") << Qt::endl;
    return 0;
}
