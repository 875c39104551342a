#include "doubles/ProcFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

namespace {
const QByteArray tcpHeader = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                             "timeout inode\n";

const QByteArray unixHeader = "Num       RefCount Protocol Flags    Type St Inode Path\n";

// A broken fixture fails the test that builds it.
void check(bool ok, const char* what)
{
    QTest::qVerify(ok, what, "ProcFixture could not write the fixture", __FILE__, __LINE__);
}

void makeLink(const QString& target, const QString& path)
{
    // A process added again gets its links anew.
    QFile::remove(path);
    check(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0, "symlink");
}

// The 50 fields after the name, as proc(5) numbers them from 3: the state, ..., the start time (22), ..., the
// resident pages (24), ...
QByteArray statLine(const ProcessInfo& process)
{
    QList<QByteArray> fields(50, "0");
    fields[0] = "S";
    fields[1] = QByteArray::number(process.parentPid);
    fields[2] = QByteArray::number(process.pid);
    fields[3] = QByteArray::number(process.pid);
    fields[5] = "-1";
    fields[15] = "20";
    fields[17] = "1";
    fields[19] = QByteArray::number(process.startTime);
    fields[21] = QByteArray::number(process.residentBytes / 4096);
    return QByteArray::number(process.pid) + " (" + process.name.toUtf8() + ") " + fields.join(' ') + '\n';
}

QByteArray statusText(const ProcessInfo& process)
{
    const QByteArray uid = QByteArray::number(process.uid);
    QByteArray text = "Name:\t" + process.name.toUtf8() + "\nState:\tS (sleeping)\nPid:\t"
        + QByteArray::number(process.pid) + "\nUid:\t" + uid + '\t' + uid + '\t' + uid + '\t' + uid + '\n';
    // Kernel threads have no memory lines.
    if (process.residentBytes > 0)
        text += "VmRSS:\t" + QByteArray::number(process.residentBytes / 1024).rightJustified(8, ' ') + " kB\n";
    return text + "Threads:\t1\n";
}
} // namespace

ProcFixture::ProcFixture()
    : m_tcp(tcpHeader)
    , m_tcp6(tcpHeader)
    , m_unix(unixHeader)
{
    check(m_dir.isValid(), "temporary folder");
    check(QDir(m_dir.path()).mkpath(QStringLiteral("net")), "net folder");
    writeFile(QStringLiteral("net/tcp"), m_tcp);
    writeFile(QStringLiteral("net/tcp6"), m_tcp6);
    writeFile(QStringLiteral("net/unix"), m_unix);
}

void ProcFixture::addProcess(const ProcessInfo& process, const QList<quint64>& sockets)
{
    const QString folder = QString::number(process.pid);
    check(QDir(m_dir.path()).mkpath(folder + QStringLiteral("/fd")), "process folder");
    writeFile(folder + QStringLiteral("/stat"), statLine(process));
    writeFile(folder + QStringLiteral("/status"), statusText(process));
    QByteArray cmdline;
    for (const QString& argument : process.arguments)
        cmdline += QFile::encodeName(argument) + '\0';
    writeFile(folder + QStringLiteral("/cmdline"), cmdline);
    const QString path = m_dir.filePath(folder);
    if (!process.executable.isEmpty())
        makeLink(process.executable, path + QStringLiteral("/exe"));
    if (!process.workingDirectory.isEmpty())
        makeLink(process.workingDirectory, path + QStringLiteral("/cwd"));
    // Descriptors 0 to 2 are the usual files; sockets follow.
    makeLink(QStringLiteral("/dev/null"), path + QStringLiteral("/fd/0"));
    makeLink(QStringLiteral("pipe:[4026]"), path + QStringLiteral("/fd/1"));
    makeLink(QStringLiteral("/dev/pts/0"), path + QStringLiteral("/fd/2"));
    for (qsizetype i = 0; i < sockets.size(); ++i)
        makeLink(QStringLiteral("socket:[%1]").arg(sockets.at(i)), path + QStringLiteral("/fd/%1").arg(3 + i));
}

void ProcFixture::addSocket(quint64 inode, int port, bool ipv6, const char* state)
{
    QByteArray& table = ipv6 ? m_tcp6 : m_tcp;
    const QByteArray slot = QByteArray::number(table.count('\n') - 1).rightJustified(4, ' ');
    const QByteArray hexPort = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QByteArray local = (ipv6 ? "00000000000000000000000001000000:" : "0100007F:") + hexPort;
    const QByteArray remote = ipv6 ? "00000000000000000000000000000000:0000" : "00000000:0000";
    table += slot + ": " + local + ' ' + remote + ' ' + state
        + " 00000000:00000000 00:00000000 00000000  1000        0 " + QByteArray::number(inode)
        + " 1 0000000000000000 100 0 0 10 0\n";
    writeFile(ipv6 ? QStringLiteral("net/tcp6") : QStringLiteral("net/tcp"), table);
}

void ProcFixture::addUnixSocket(quint64 inode, const QString& path, bool listening)
{
    // Listening: the accepting flag and state 01 (unconnected); accepted: no flag and state 03 (connected).
    m_unix += "0000000000000000: 00000002 00000000 " + QByteArray(listening ? "00010000" : "00000000") + " 0001 "
        + (listening ? "01 " : "03 ") + QByteArray::number(inode) + ' ' + QFile::encodeName(path) + '\n';
    writeFile(QStringLiteral("net/unix"), m_unix);
}

void ProcFixture::writeFile(const QString& relativePath, const QByteArray& content)
{
    QFile file(m_dir.filePath(relativePath));
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size(), "file");
}

void ProcFixture::removeFile(const QString& relativePath)
{
    check(QFile::remove(m_dir.filePath(relativePath)), "remove");
}
