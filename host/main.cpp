// Plays the host application: opens its own ODBC connection, loads the library, writes its
// connection parameters into its session table (only once the library is there to read them), calls
// its exports (DBSync, then LibExit, unless
// --calls names others: "modal" and "modeless" open the route-planning form), checks that its
// connection still works and unloads the library. Any exception that reaches it is reported
// with its text.
//
//   velka_host --library FILE --connect ATTRIBUTES [--user NAME] [--param NAME=VALUE]...
//              [--company N] [--calls DBSync,modal,LibExit]
// The password, if the login needs one, comes from the environment variable VELKA_HOST_PASSWORD.
// Attributes that name the PostgreSQL driver (DRIVER={PostgreSQL Unicode}) and say nothing of
// UseDeclareFetch get psqlODBC's block reads, "UseDeclareFetch=1;Fetch=2000", as a data source of
// the host sets them (docs/install.md).

#include "host/DemoRun.h"
#include "host/Screenshots.h"

#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using DBSyncFn = void (*)(void *, SQLHDBC, void *);
using OpenFormFn = void (*)(void *, bool);
using LibExitFn = void (*)();

struct Options {
    std::string library, connect, user;
    std::vector<std::string> calls { "DBSync", "LibExit" };
    std::vector<std::pair<std::string, std::string>> params;
    int company = 1;
};

[[noreturn]] void usage(const std::string &why)
{
    std::cerr << "velka_host: " << why << "\n"
              << "usage: velka_host --library FILE --connect ATTRIBUTES [--user NAME] [--param "
                 "NAME=VALUE]...\n"
                 "                  [--company N] [--calls DBSync,modal|modeless,LibExit]\n";
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--library")
            o.library = next();
        else if (arg == "--connect")
            o.connect = next();
        else if (arg == "--user")
            o.user = next();
        else if (arg == "--company")
            o.company = std::atoi(next().c_str());
        else if (arg == "--calls") {
            o.calls.clear();
            const std::string list = next() + ",";
            for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos;
                 at = comma + 1) {
                const std::string call = list.substr(at, comma - at);
                if (call != "DBSync" && call != "LibExit" && call != "modal" && call != "modeless")
                    usage("--calls takes DBSync, modal, modeless and LibExit");
                o.calls.push_back(call);
            }
        } else if (arg == "--param") {
            const std::string p = next();
            const auto eq = p.find('=');
            if (eq == std::string::npos) usage("--param is NAME=VALUE");
            o.params.emplace_back(p.substr(0, eq), p.substr(eq + 1));
        } else
            usage("unknown argument " + arg);
    }
    if (o.library.empty() || o.connect.empty()) usage("--library and --connect are required");
    return o;
}

std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    SQLCHAR state[6] = {}, text[2048] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        return "no diagnostic";
    return std::string(reinterpret_cast<char *>(text)) + " [" + reinterpret_cast<char *>(state)
        + "]";
}

class Connection {
public:
    Connection(const std::string &attributes, const std::string &user)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        std::string text = attributes;
        if (!user.empty()) text += ";UID=" + user;
        if (const char *password = std::getenv("VELKA_HOST_PASSWORD"))
            text += ";PWD={" + std::string(password) + "}";
        if (!SQL_SUCCEEDED(
                SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS,
                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
            throw std::runtime_error("connect: " + diagnostic(SQL_HANDLE_DBC, m_dbc));
        SQLCHAR name[128] = {};
        SQLSMALLINT length = 0;
        SQLGetInfo(m_dbc, SQL_DBMS_NAME, name, sizeof name, &length);
        m_dbms = reinterpret_cast<char *>(name);
    }
    ~Connection()
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }
    SQLHDBC handle() const { return m_dbc; }
    const std::string &dbms() const { return m_dbms; }
    bool oracle() const { return m_dbms.find("Oracle") != std::string::npos; }

    // Runs a statement with text parameters; returns the first column of the first row, if any.
    std::string run(const std::string &sql, std::vector<std::string> params = {})
    {
        SQLHSTMT stmt = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
        std::vector<SQLLEN> lengths(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            lengths[i] = static_cast<SQLLEN>(params[i].size());
            SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                SQL_VARCHAR, std::max<SQLULEN>(params[i].size(), 1), 0, params[i].data(),
                lengths[i], &lengths[i]);
        }
        std::string out;
        const SQLRETURN rc = SQLExecDirect(
            stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())), SQL_NTS);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            const std::string why = diagnostic(SQL_HANDLE_STMT, stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw std::runtime_error(sql + ": " + why);
        }
        SQLSMALLINT columns = 0;
        SQLNumResultCols(stmt, &columns);
        if (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
            char buffer[1024] = {};
            SQLLEN indicator = 0;
            if (SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator))
                && indicator != SQL_NULL_DATA)
                out = buffer;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out;
    }

private:
    SQLHENV m_env = nullptr;
    SQLHDBC m_dbc = nullptr;
    std::string m_dbms;
};

template<typename Fn> Fn symbol(void *library, const char *name)
{
    void *p = dlsym(library, name);
    if (!p) throw std::runtime_error(std::string("the library does not export ") + name);
    return reinterpret_cast<Fn>(p);
}

std::string valueOf(const std::string &attributes, const std::string &key)
{
    size_t at = 0;
    while (at < attributes.size()) {
        const size_t end = attributes.find(';', at);
        const std::string part
            = attributes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const auto eq = part.find('=');
        if (eq != std::string::npos && strcasecmp(part.substr(0, eq).c_str(), key.c_str()) == 0)
            return part.substr(eq + 1);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return {};
}

// A PostgreSQL data source of the host reads a query's rows in blocks (docs/install.md): attributes
// that name psqlODBC as their driver get the same unless they say how to read.
std::string withBlockReads(const std::string &attributes)
{
    std::string driver = valueOf(attributes, "DRIVER");
    for (char &c : driver)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (driver.find("postgresql") == std::string::npos
        || !valueOf(attributes, "UseDeclareFetch").empty() || !valueOf(attributes, "B6").empty())
        return attributes;
    return attributes + ";UseDeclareFetch=1;Fetch=2000";
}

int run(const Options &o)
{
    hostdemo::quietPlatformNotices();
    Connection connection(withBlockReads(o.connect), o.user);
    std::cout << "host: connected to " << connection.dbms() << "\n";

    // The host's own session: its language settings and current company.
    const std::string company = std::to_string(o.company);
    if (connection.oracle()) {
        connection.run("BEGIN VELKA.SET_NLS_PARAMETERS; END;");
        connection.run("BEGIN VELKA.PKG_VELKA.SET_EMPRESA(" + company + "); END;");
    } else {
        connection.run("CALL velka.set_nls_parameters()");
        connection.run("CALL velka.pkg_velka__set_empresa(" + company + ")");
    }

    // The demo's pictures, when asked for, start with the library's application object.
    if (hostdemo::screenshotsRequested()) hostdemo::scheduleScreenshots();
    // The library first: one that cannot be loaded must not leave session rows behind.
    void *library = dlopen(o.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("dlopen: ") + dlerror());
    std::cout << "host: library loaded\n";

    // Its connection parameters, as "*BDE*" rows ordered by n_value. The password is not among
    // them: the library works on this connection and never needs it.
    std::vector<std::pair<std::string, std::string>> rows;
    std::string server = valueOf(o.connect, "DSN");
    if (server.empty()) server = valueOf(o.connect, "Database");
    rows.emplace_back("SERVER NAME", server);
    if (!o.user.empty()) rows.emplace_back("USER NAME", o.user);
    rows.insert(rows.end(), o.params.begin(), o.params.end());
    int order = 0;
    for (const auto &[name, value] : rows)
        connection.run("INSERT INTO velka.velka_session (name, c_value, n_value) VALUES (?, ?, "
                + std::to_string(++order) + ")",
            { "*BDE*" + name, value });
    std::cout << "host: " << rows.size() << " session parameters written\n";
    std::string failure;
    try {
        const auto DBSync = symbol<DBSyncFn>(library, "DBSync");
        const auto openForm = symbol<OpenFormFn>(library, "Ex_F_IntegracaoPedidosRoteirizacao");
        const auto LibExit = symbol<LibExitFn>(library, "LibExit");

        for (const std::string &call : o.calls) {
            if (call == "DBSync") {
                DBSync(nullptr, connection.handle(), nullptr);
                std::cout
                    << "host: DBSync done, "
                    << connection.run(
                           "SELECT count(*) FROM velka.velka_session WHERE name LIKE '*BDE*%'")
                    << " session parameters left\n";
            } else if (call == "LibExit") {
                LibExit();
                std::cout << "host: LibExit done\n";
            } else {
                // The demo's driven run, when asked for, waits for the form to show.
                if (hostdemo::requested()) hostdemo::schedule();
                openForm(nullptr, call == "modal");
                std::cout << "host: route-planning form opened " << call << "\n";
            }
        }
    } catch (const std::exception &e) {
        // The exception object may belong to the library: keep its text and let it go before
        // the library is unloaded.
        failure = e.what();
    }
    dlclose(library);
    if (!failure.empty()) throw std::runtime_error(failure);
    std::cout << "host: library unloaded; connection "
              << (connection.run("SELECT 'usable' FROM dual") == "usable" ? "still usable"
                                                                          : "broken")
              << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Options options = parse(argc, argv);
    try {
        return run(options);
    } catch (const std::exception &e) {
        std::cerr << "host: error: " << e.what() << "\n";
        return 1;
    }
}
