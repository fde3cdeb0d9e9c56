#include "TestSupport.h"

#include <QCryptographicHash>
#include "Errors.h"
#include "Sqlite.h"

#include <QFile>
#include <QProcess>
#include <sqlite3.h>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace gl::test {

QString sourceDir() { return qEnvironmentVariable("GLACELOG_TEST_SOURCE", QStringLiteral(GLACELOG_SOURCE_DIR)); }

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

QStringList userProfileColumns()
{
    return {"Data",
            "Ora",
            "Minuto",
            "s1",
            "setpoint",
            "high_temp_lim",
            "low_temp_lim",
            "door",
            "onoff",
            "assenza_rete",
            "eventi_A",
            "rh_A",
            "pt100",
            "eventi_monitor",
            "TS1",
            "TS2",
            "s1_B",
            "setpoint_B",
            "high_temp_lim_B",
            "low_temp_lim_B",
            "door_B",
            "onoff_B",
            "assenza_rete_B",
            "eventi_B",
            "rh_B",
            "pt100_B"};
}

void createReferenceDb(const QString &path, const QStringList &extraSql)
{
    QFile schema(sourceDir() + QStringLiteral("/schema/Glacelog.sql"));
    if (!schema.open(QIODevice::ReadOnly)) throw UserError(QStringLiteral("schema/Glacelog.sql not found"));
    sql::Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << (QStringLiteral("Database=") + path);
    c.exec(QString::fromUtf8(schema.readAll()));
    for (const QString &s : extraSql) c.exec(s);
}

QStringList queryRows(sql::Connection &conn, const QString &sqlText)
{
    conn.ensureOpen();
    sql::Prepared st(conn.handle(), sqlText);
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QStringList cells;
        // A NULL cell becomes an empty string, so NULL and '' look alike: 1, NULL, 'x' gives
        // "1||x".
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.get(), i)));
        out << cells.join(QLatin1Char('|'));
    }
    // The loop ends on an error as well as after the last row; only the code tells which.
    if (rc != SQLITE_DONE) throw UserError(conn.lastErrorText());
    return out;
}

ProgramRun runProgram(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

bool otherUserPossible() { return ::geteuid() == 0; }

bool asOtherUser(const std::function<bool()> &act)
{
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Only system calls in the child: it shares the parent's Qt state.
        if (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) ::_exit(2);
        ::_exit(act() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace gl::test
