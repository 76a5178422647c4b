#include "publish/ProgramNames.h"

#include "base/ProcessLifetime.h"

namespace publish {

namespace {

struct ProgramNamesStore {
    TProgramNames Names;
    bool Derived = true;
};

ProgramNamesStore& Store() noexcept {
    static base::ProcessLifetime<ProgramNamesStore> store;
    return store.Get();
}

// The base name and the port-list file's name of `names.ExecutablePath`.
void DeriveNames(TProgramNames& names) {
    const std::string_view executablePath = names.ExecutablePath;
    std::size_t slash = executablePath.rfind('/');
    std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = executablePath.rfind('.');
    std::string_view stem =
        dot == std::string_view::npos || dot < fileStart ? executablePath : executablePath.substr(0, dot);
    constexpr std::string_view kPortListSuffix = "_WSDLADMIN.INI";
    names.BaseName.assign(stem.substr(fileStart));
    names.PortListFileName.reserve(stem.size() + kPortListSuffix.size());
    names.PortListFileName.assign(stem);
    names.PortListFileName += kPortListSuffix;
}

}  // namespace

TProgramNames ProgramNamesOf(std::string_view executablePath) {
    TProgramNames names;
    names.ExecutablePath = std::string(executablePath);
    DeriveNames(names);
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
        DeriveNames(store.Names);
        store.Derived = true;
    }
    return store.Names;
}

}  // namespace publish
