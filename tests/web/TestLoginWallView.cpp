#include "web/LoginWallView.h"

#include "SignedOutWorkspace.h"
#include "TestRegistry.h"
#include "doubles/FakeSecretStore.h"
#include "doubles/WorkspaceServer.h"
#include "engines/Keychain.h"
#include "ui/Contrast.h"
#include "ui/QorvTheme.h"
#include "web/SessionStore.h"
#include "web/WebApi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

namespace TestLoginWallViewFile {
namespace {
const QString loginPath = QStringLiteral("/api/auth/login");
}

class TestLoginWallView : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_server = SignedOutWorkspace::start();
        QVERIFY(m_server);
        m_server->script("POST", loginPath, 401, { { "times", 0 } });
    }
    void cleanup() { m_server.reset(); }

    void submitsOnlyWhatTheButtonAllows_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sentEmail"); // empty: nothing may be sent

        QTest::newRow("blanks around e-mail") << "  a@b.c \t"
                                              << "pw"
                                              << "a@b.c";
        QTest::newRow("password of one space") << "a@b.c"
                                               << " "
                                               << "a@b.c";
        QTest::newRow("e-mail of blanks only") << " \t\u00A0 "
                                               << "pw"
                                               << "";
        QTest::newRow("empty password") << "a@b.c"
                                        << ""
                                        << "";
    }

    void submitsOnlyWhatTheButtonAllows()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, sentEmail);
        Fixture f;
        f.email->setText(email);
        f.password->setText(password);

        QCOMPARE(f.signIn->isEnabled(), !sentEmail.isEmpty());
        // Return in the e-mail field never signs in; in the password field it obeys the button's rule.
        QTest::keyClick(f.email, Qt::Key_Return);
        QVERIFY(!f.session.busy());
        QTest::keyClick(f.password, Qt::Key_Return);
        QCOMPARE(f.session.busy(), !sentEmail.isEmpty());
        QTRY_VERIFY(!f.session.busy());

        const auto logins = m_server->requests(loginPath);
        if (sentEmail.isEmpty()) {
            QVERIFY(logins.isEmpty());
            return;
        }
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].json().value("email").toString(), sentEmail);
        QCOMPARE(logins[0].json().value("password").toString(), password);
    }

    void showsProgressAndErrorFromSession()
    {
        m_server->reset();
        m_server->script("POST", loginPath, 401, { { "delayMs", 300 } });
        Fixture f;
        f.email->setText("a@b.c");
        f.password->setText("pw");
        QVERIFY(f.error->isHidden());

        QTest::mouseClick(f.signIn, Qt::LeftButton);

        QVERIFY(f.session.busy());
        QCOMPARE(f.label->text(), QStringLiteral("Signing in\u2026"));
        QVERIFY(!f.signIn->isEnabled());
        QVERIFY(!f.browser->isEnabled());
        QVERIFY(f.email->isEnabled() && f.password->isEnabled());
        // A second press while busy sends nothing more.
        QTest::keyClick(f.password, Qt::Key_Return);

        QTRY_VERIFY(!f.session.busy());
        QCOMPARE(f.label->text(), QStringLiteral("Sign in"));
        QVERIFY(!f.error->isHidden());
        QCOMPARE(f.error->text(), QStringLiteral("Wrong email or password."));
        QTRY_VERIFY(f.error->width() >= f.error->fontMetrics().horizontalAdvance(f.error->text()));
        QCOMPARE(f.email->text(), QStringLiteral("a@b.c"));
        QCOMPARE(f.password->text(), QStringLiteral("pw"));
        QVERIFY(f.signIn->isEnabled() && f.browser->isEnabled());
        QCOMPARE(m_server->requests(loginPath).size(), 1);

        // A long message wraps at 380 instead of widening the card.
        m_server->script("POST", "/api/auth/companion-exchange", 500, { { "body", QString(120, QLatin1Char('x')) } });
        f.session.exchange("code");
        QTRY_VERIFY(!f.session.busy());
        QCOMPARE(f.error->width(), 380);
        QTRY_VERIFY(f.error->height() > f.error->fontMetrics().height() * 1.5);

        // The browser link starts the browser sign-in, which clears the error.
        QTest::mouseClick(f.browser, Qt::LeftButton);
        QVERIFY(f.error->isHidden());
    }

    // A sign-in that reaches no workspace says where it looked and what to do instead, in a colour that reads on the
    // card in light and in dark.
    void unreachableWorkspaceSaysWhatToDoReadably()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        QSettings().setValue(WebApi::baseUrlKey, closed);
        Fixture f;
        f.email->setText("a@b.c");
        f.password->setText("pw");
        QTest::keyClick(f.password, Qt::Key_Return);
        QTRY_VERIFY(!f.session.busy());

        QVERIFY(!f.error->isHidden());
        // The scripts are in a clone of the source, not beside an installed Pavonet.
        for (const QString& part : { closed, WebApi::baseUrlKey, QStringLiteral("scripts/demo in a clone of Pavonet's"),
                                     QStringLiteral("scripts/workspace-server --configure") })
            QVERIFY2(f.error->text().contains(part), qPrintable(part));
        // The whole message is shown, not its first lines.
        QTRY_VERIFY(f.error->height() >= f.error->heightForWidth(f.error->width()));

        const auto cleanup = qScopeGuard([] { QorvTheme::setSystemAppearance(Appearance::Light); });
        for (const Appearance appearance : { Appearance::Light, Appearance::Dark }) {
            QorvTheme::setSystemAppearance(appearance);
            QCoreApplication::processEvents();
            const QColor ink = f.error->palette().color(QPalette::WindowText);
            const QColor card = QorvTheme::panel().resolve(appearance);
            const qreal ratio = Contrast::ratio(ink, card);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3:1").arg(ink.name(), card.name()).arg(ratio, 0, 'f', 2)));
        }
    }

private:
    struct Fixture
    {
        Fixture()
            : keychain(secrets)
            , session(keychain)
            , wall(&session)
        {
            wall.resize(900, 700);
            wall.show();
            email = wall.findChild<QLineEdit*>("email");
            password = wall.findChild<QLineEdit*>("password");
            signIn = wall.findChild<QPushButton*>("signIn");
            browser = wall.findChild<QPushButton*>("browserSignIn");
            error = wall.findChild<QLabel*>("error");
            label = signIn->findChild<QLabel*>();
        }
        FakeSecretStore secrets;
        Keychain keychain;
        SessionStore session;
        LoginWallView wall;
        QLineEdit* email;
        QLineEdit* password;
        QPushButton* signIn;
        QPushButton* browser;
        QLabel* error;
        QLabel* label;
    };

    std::unique_ptr<WorkspaceServer> m_server;
};

PAVONET_TEST_CLASS(TestLoginWallView)
} // namespace TestLoginWallViewFile
#include "TestLoginWallView.moc"
