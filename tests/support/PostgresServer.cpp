/*
 * Runs a private PostgreSQL cluster for the tests. The constructor makes a folder, starts a
 * watcher process, fills the folder with initdb, writes the settings and starts the server. The
 * server's programs go through PostgresServer::run, which waits for each and throws with its
 * output; SQL goes through a ServerConnection opened for the call. Both depend on folder_, so it
 * is set before either is used. The watcher blocks on a pipe whose other end this process holds,
 * which ties the server's life to the test program's.
 */
#include "PostgresServer.h"

#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorrin::test {

namespace {

// The unprivileged user the server runs as when the tests run as root.
const passwd* serverUser() {
    // The entry lies in storage that a later lookup may overwrite, so callers use it within one
    // function and do not store it. Null means that the programs run without a change of user.
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

// A missing file gives an empty string: the error message in run() also reads server.log, which
// does not exist yet when initdb fails.
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void append(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size())
        throw std::runtime_error("cannot write the test server's settings to " + path.toStdString());
}

// Replaces the whole file: pg_hba.conf is matched from the top, so a rule left there by initdb
// would win over one added below it.
void overwrite(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

struct ServerConnection {
    explicit ServerConnection(const QString& conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData())) {
        if (PQstatus(conn) != CONNECTION_OK)
            throw std::runtime_error(std::string("cannot connect to the test server: ") +
                                     PQerrorMessage(conn));
    }
    ~ServerConnection() { PQfinish(conn); }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Quotes a name for SQL, since a database or role name cannot be a query parameter: a"b
    // becomes "a""b", outer quotes included. libpq allocates the quoted text, so it is copied and
    // then given back with PQfreemem.
    QByteArray identifier(const QString& name) const {
        const QByteArray utf8 = name.toUtf8();
        char* quoted = PQescapeIdentifier(conn, utf8.constData(), std::size_t(utf8.size()));
        const QByteArray result(quoted);
        PQfreemem(quoted);
        return result;
    }
    QByteArray literal(const QString& text) const {
        const QByteArray utf8 = text.toUtf8();
        char* quoted = PQescapeLiteral(conn, utf8.constData(), std::size_t(utf8.size()));
        const QByteArray result(quoted);
        PQfreemem(quoted);
        return result;
    }
    void run(const QByteArray& sql) const { PQclear(query(sql)); }
    // The caller clears the result.
    PGresult* query(const QByteArray& sql) const {
        PGresult* result = PQexec(conn, sql.constData());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // Copied before PQclear, which frees the memory the message points into.
            const std::string message = PQresultErrorMessage(result);
            PQclear(result);
            throw std::runtime_error("the test server refused " + sql.left(200).toStdString() + ": " +
                                     message);
        }
        return result;
    }

    PGconn* conn;
};

} // namespace

QString PostgresServer::programFolder() {
    return QStringLiteral("/usr/lib/postgresql/15/bin");
}

bool PostgresServer::isAvailable() {
    return QFileInfo(programFolder() + QStringLiteral("/initdb")).isExecutable() &&
           QFileInfo(programFolder() + QStringLiteral("/pg_ctl")).isExecutable();
}

PostgresServer& PostgresServer::shared() {
    // Built on the first call and destroyed at normal program exit. If the constructor throws, the
    // static counts as not initialised and the next call tries again.
    static const std::unique_ptr<PostgresServer> server = std::make_unique<PostgresServer>();
    return *server;
}

PostgresServer::PostgresServer() {
    const passwd* user = serverUser();
    // Under /tmp when the server is another user's: a private temporary folder may be closed to it.
    const QString base = user ? QStringLiteral("/tmp") : QDir::tempPath();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the folder's real
    // name is read back from it.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/quorrin-pg-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for the test server");
    folder_ = QFile::decodeName(pattern);
    // mkdtemp makes the folder accessible to its owner alone, so the server's user could not enter
    // it without this change of owner.
    if (user && ::chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("cannot give the test server's folder to nobody");
    // Comes before initdb because the destructor does not run when a later step here throws; the
    // watcher then removes the folder once the program ends.
    watchOverServer();

    const QString data = folder_ + QStringLiteral("/data");
    // The role named with -U has to be the one the trust rule below lets in: this class opens its
    // own connections without a password.
    run({programFolder() + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"),
         superUser(), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
         QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    // The superuser alone without a password; the socket in our folder only; speed over durability.
    overwrite(data + QStringLiteral("/pg_hba.conf"),
              "local all quorrin trust\nlocal all all scram-sha-256\n");
    // postgresql.conf takes the last value given for a setting, so lines appended here override
    // the ones initdb wrote.
    append(data + QStringLiteral("/postgresql.conf"),
           "\nlisten_addresses = ''\nunix_socket_directories = '" + QFile::encodeName(folder_) +
               "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
               "shared_buffers = 16MB\nmax_connections = 40\ndynamic_shared_memory_type = mmap\n"
               "lc_messages = 'C'\n");
    start();
}

PostgresServer::~PostgresServer() {
    // After stop() there is no server left for pg_ctl to stop. Immediate mode skips the shutdown
    // checkpoint, which would be wasted on files that are deleted next.
    if (running_) {
        try {
            run({programFolder() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                 folder_ + QStringLiteral("/data"), QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("-w"), QStringLiteral("stop")});
        } catch (const std::exception&) {
            // The folder goes regardless; a server left behind has lost its files.
        }
    }
    QDir(folder_).removeRecursively();
    // The watcher wakes, finds nothing left to stop, and ends.
    ::close(watchPipe_);
    // The wait has to follow the close: the watcher sits in read until the pipe closes, so waiting
    // first would hang.
    int status = 0;
    ::waitpid(watcher_, &status, 0);
}

void PostgresServer::watchOverServer() {
    // A test program that crashes or is killed runs no destructor: a process of its own then stops
    // the server and removes its folder, once the pipe from the program closes.
    int ends[2];
    // O_CLOEXEC keeps the write end out of every program spawned later. A server that inherited it
    // would hold the pipe open after the test program's death, and the watcher would not wake.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the test server's watch");
    const passwd* user = serverUser();
    // Only pg_ctl gets this prefix, since it refuses to run as root; the rm after it runs as the
    // shell's own user.
    const QByteArray asServer = user ? "setpriv --reuid=" + QByteArray::number(user->pw_uid) +
                                           " --regid=" + QByteArray::number(user->pw_gid) + " --clear-groups "
                                     : QByteArray();
    const QByteArray folder = QFile::encodeName(folder_); // mkdtemp's name: no space or quote
    // Nothing is written to the pipe, so read ends only at end of file, with a failure status. The
    // steps are joined by semicolons, not &&, so that the folder is removed even though read
    // fails, and also when pg_ctl finds no server.
    const QByteArray script = "read -r _; " + asServer + QFile::encodeName(programFolder()) + "/pg_ctl -D '" +
                              folder + "/data' -m immediate -w stop >/dev/null 2>&1; rm -rf '" + folder + "'";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy that dup2 makes lacks the close-on-exec flag, so the shell keeps the read end as
    // its standard input.
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    const char* argv[] = {"/bin/sh", "-c", script.constData(), nullptr};
    const int spawned =
        ::posix_spawn(&watcher_, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (spawned != 0) {
        ::close(ends[1]);
        throw std::runtime_error("cannot start the test server's watch");
    }
    watchPipe_ = ends[1];
}

// With -w pg_ctl returns once the server accepts connections, or fails after the 60 seconds of -t,
// so a caller may connect straight away. On failure run() throws and running_ keeps its value.
void PostgresServer::start() {
    run({programFolder() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
         QStringLiteral("-l"), folder_ + QStringLiteral("/server.log"), QStringLiteral("-w"),
         QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
    running_ = true;
}

// Fast mode ends the open sessions instead of waiting for the clients to leave. The folder stays,
// so start() brings back the same databases.
void PostgresServer::stop() {
    run({programFolder() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), folder_ + QStringLiteral("/data"),
         QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    running_ = false;
}

// Succeeds only on exit status 0. Under root the command is prefixed: where nobody has the ids
// 65534, initdb runs as "setpriv --reuid=65534 --regid=65534 --clear-groups .../initdb -D ...".
void PostgresServer::run(const QStringList& arguments) const {
    QStringList command;
    if (const passwd* user = serverUser())
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=%1").arg(user->pw_uid)
                << QStringLiteral("--regid=%1").arg(user->pw_gid) << QStringLiteral("--clear-groups");
    command << arguments;
    // argv holds bare pointers into these arrays, so they must stay alive and unchanged until the
    // program is spawned.
    std::vector<QByteArray> texts;
    for (const QString& argument : command)
        texts.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const QByteArray log = QFile::encodeName(folder_ + QStringLiteral("/programs.log"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Truncated for each program, so a failure shows the output of that program alone.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // File actions run in the order they were added: standard output must already be the log when
    // standard error is copied from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The server's folder is where it starts: a working folder closed to nobody would stop it.
    const QByteArray folder = QFile::encodeName(folder_);
    posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order of the tests matters: pid is waited for only after a successful spawn, and the
    // exit status is read only if the program ended normally, not by a signal.
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(
            "the test server's program failed: " + command.join(QLatin1Char(' ')).toStdString() + "\n" +
            readAll(QFile::decodeName(log)).toStdString() +
            readAll(folder_ + QStringLiteral("/server.log")).right(2000).toStdString());
}

QString PostgresServer::conninfo(const QString& database, const QString& user) const {
    // The folder holds no space or quote: it is mkdtemp's name under a plain temporary folder.
    return QStringLiteral("host=%1 port=5432 dbname=%2 user=%3").arg(folder_, database, user);
}

void PostgresServer::execute(const QString& database, const QByteArray& sql) const {
    ServerConnection(conninfo(database)).run(sql);
}

void PostgresServer::exec(const QString& database, const QString& sql) const {
    execute(database, sql.toUtf8());
}

std::vector<QStringList> PostgresServer::rows(const QString& database, const QString& sql) const {
    const ServerConnection server(conninfo(database));
    PGresult* result = server.query(sql.toUtf8());
    std::vector<QStringList> rows;
    for (int i = 0; i < PQntuples(result); ++i) {
        QStringList row;
        for (int j = 0; j < PQnfields(result); ++j)
            row << (PQgetisnull(result, i, j) ? QStringLiteral("NULL")
                                              : QString::fromUtf8(PQgetvalue(result, i, j)));
        rows.push_back(row);
    }
    PQclear(result);
    return rows;
}

void PostgresServer::createEmptyDatabase(const QString& name) const {
    // Connects to the postgres database, which initdb makes, because the new one does not exist
    // yet.
    const ServerConnection server(conninfo(QStringLiteral("postgres")));
    server.run("CREATE DATABASE " + server.identifier(name));
}

void PostgresServer::createDatabase(const QString& name) const {
    // A copy of one database made with the schema is quicker than running the schema each time.
    const QString schema = QStringLiteral("quorrin_schema");
    if (!schemaTemplateMade_) {
        createEmptyDatabase(schema);
        // execute closes its connection before it returns. PostgreSQL refuses to copy a template
        // database while another session is connected to it, so keep no connection open on this
        // one.
        execute(schema, data::Schema::postgresCreationSql());
        schemaTemplateMade_ = true;
    }
    const ServerConnection server(conninfo(QStringLiteral("postgres")));
    server.run("CREATE DATABASE " + server.identifier(name) + " TEMPLATE " + server.identifier(schema));
}

void PostgresServer::dropDatabase(const QString& name) const {
    const ServerConnection server(conninfo(QStringLiteral("postgres")));
    // FORCE ends sessions still open on the database, which would otherwise make the drop fail.
    server.run("DROP DATABASE IF EXISTS " + server.identifier(name) + " WITH (FORCE)");
}

void PostgresServer::createRole(const QString& name, const QString& password, const QString& database) const {
    const ServerConnection server(conninfo(database));
    const QByteArray role = server.identifier(name);
    // Sent as one string, the three statements run as a single transaction, so a failed GRANT
    // leaves no role behind. The grants cover the tables and sequences that exist now, so the
    // schema has to be there first. The role itself belongs to the whole cluster, so its name can
    // be taken only once per server.
    server.run("CREATE ROLE " + role + " LOGIN PASSWORD " + server.literal(password) + ";" +
               "GRANT ALL ON ALL TABLES IN SCHEMA public TO " + role + ";" +
               "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + role);
}

} // namespace quorrin::test
