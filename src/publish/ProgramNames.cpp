/*
 * Splits an executable path into the names derived from it and keeps one process-wide set. Setting
 * a path clears the derived names and marks them stale; the next read fills them in.
 */
#include "publish/ProgramNames.h"

namespace publish {

namespace {

struct ProgramNamesStore {
    TProgramNames Names;
    bool Derived = true;
};

ProgramNamesStore& Store() noexcept {
    static ProgramNamesStore store;
    return store;
}

}  // namespace

TProgramNames ProgramNamesOf(std::string_view executablePath) {
    std::size_t slash = executablePath.rfind('/');
    std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    // In "/srv/a.b/prog" the last dot lies before fileStart, so the whole path is the stem;
    // "/srv/prog.cgi" gives the base name "prog".
    std::size_t dot = executablePath.rfind('.');
    std::string_view stem =
        dot == std::string_view::npos || dot < fileStart ? executablePath : executablePath.substr(0, dot);
    TProgramNames names;
    names.ExecutablePath = std::string(executablePath);
    names.BaseName = std::string(stem.substr(fileStart));
    names.PortListFileName = std::string(stem) + "_WSDLADMIN.INI";
    return names;
}

void SetExecutablePath(std::string_view executablePath) {
    ProgramNamesStore& store = Store();
    store.Names.ExecutablePath.assign(executablePath);
    store.Names.BaseName.clear();
    store.Names.PortListFileName.clear();
    store.Derived = false;
}

const TProgramNames& ProgramNames() {
    ProgramNamesStore& store = Store();
    if (!store.Derived) {
        // ProgramNamesOf builds a separate object before the assignment replaces the string its
        // argument views.
        store.Names = ProgramNamesOf(store.Names.ExecutablePath);
        store.Derived = true;
    }
    return store.Names;
}

}  // namespace publish
