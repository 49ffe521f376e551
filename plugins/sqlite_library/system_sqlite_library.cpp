/*
 * Picks one copy of SQLite and reports its version, path and FTS5 support. The constructor tries
 * the shared library first and uses the linked copy when opening it or finding an entry point
 * fails. Calls go through one SqliteApi table, so the facts in info_ describe the copy that was
 * picked.
 */
#include "sqlite_library/system_sqlite_library.h"

#include <dlfcn.h>
#include <link.h>
#include <sqlite3.h>

namespace kestrova::platform::plugin {

namespace {

// The few entry points this service reads, from whichever copy of the library is in use.
struct SqliteApi {
    decltype(&sqlite3_libversion) libversion = nullptr;
    decltype(&sqlite3_libversion_number) libversionNumber = nullptr;
    decltype(&sqlite3_sourceid) sourceid = nullptr;
    decltype(&sqlite3_compileoption_used) compileoptionUsed = nullptr;
    decltype(&sqlite3_open_v2) open = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_close) close = nullptr;

    // One missing symbol is enough to refuse a library, since the constructor and probeFts5() call
    // these pointers without checking them again.
    bool complete() const {
        return libversion && libversionNumber && sourceid && compileoptionUsed && open && exec &&
               close;
    }
};

// F is deduced from the field, so the compiler cannot tell whether the name fits it. A symbol that
// is not found leaves the field null, which complete() then reports.
template <class F>
void bind(void* handle, const char* name, F& fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
}

SqliteApi apiFromHandle(void* handle) {
    SqliteApi api;
    bind(handle, "sqlite3_libversion", api.libversion);
    bind(handle, "sqlite3_libversion_number", api.libversionNumber);
    bind(handle, "sqlite3_sourceid", api.sourceid);
    bind(handle, "sqlite3_compileoption_used", api.compileoptionUsed);
    bind(handle, "sqlite3_open_v2", api.open);
    bind(handle, "sqlite3_exec", api.exec);
    bind(handle, "sqlite3_close", api.close);
    return api;
}

// The order must match the fields of SqliteApi. The version and source id functions have the same
// type, so swapping those two would still compile.
SqliteApi linkedApi() {
    return {&sqlite3_libversion, &sqlite3_libversion_number,
            &sqlite3_sourceid,   &sqlite3_compileoption_used,
            &sqlite3_open_v2,    &sqlite3_exec,
            &sqlite3_close};
}

std::string pathOfSymbol(const void* symbol) {
    Dl_info info{};
    // dladdr answers 0 on failure, the reverse of dlinfo below.
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

std::string pathOfHandle(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr) {
        return {};
    }
    return map->l_name;
}

// A build may leave the option list out, so creating a table is the final word.
bool probeFts5(const SqliteApi& api) {
    if (api.compileoptionUsed("ENABLE_FTS5") == 1)
        return true;
    sqlite3* db = nullptr;
    if (api.open(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and it must still be closed.
        if (db)
            api.close(db);
        return false;
    }
    // The database lives in memory, so the probe table leaves nothing on disk.
    const bool ok = api.exec(db, "CREATE VIRTUAL TABLE probe USING fts5(body)", nullptr, nullptr,
                             nullptr) == SQLITE_OK;
    api.close(db);
    return ok;
}

}  // namespace

SystemSqliteLibrary::SystemSqliteLibrary(const std::string& soname) {
    SqliteApi api;
    // RTLD_NOW resolves symbols at load, so an unusable library fails here and not at a later
    // call. An empty soname goes straight to the linked copy.
    if (!soname.empty())
        handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (handle_) {
        api = apiFromHandle(handle_);
        if (!api.complete()) {
            // From here on a non-null handle_ means that the opened library is complete and in
            // use; handle() stays null for the linked copy.
            dlclose(handle_);
            handle_ = nullptr;
        }
    }
    if (handle_) {
        info_.loadedAtRunTime = true;
        info_.libraryPath = pathOfHandle(handle_);
    } else {
        api = linkedApi();
        info_.libraryPath = pathOfSymbol(reinterpret_cast<const void*>(api.libversion));
    }
    info_.versionText = api.libversion();
    info_.versionNumber = api.libversionNumber();
    info_.sourceId = api.sourceid();
    info_.hasFts5 = probeFts5(api);
}

SystemSqliteLibrary::~SystemSqliteLibrary() {
    if (handle_)
        dlclose(handle_);
}

}  // namespace kestrova::platform::plugin
