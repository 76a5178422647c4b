// The names the publisher derives from the running executable's file name.
#pragma once

#include <string>
#include <string_view>

namespace publish {

// The stem is the path without the extension of its file-name part (from its
// last "."), the program base name the file-name part of the stem, and the
// port-list file the stem followed by "_WSDLADMIN.INI".
struct TProgramNames {
    std::string ExecutablePath;
    std::string BaseName;
    std::string PortListFileName;
};
TProgramNames ProgramNamesOf(std::string_view executablePath);

// Fixes the executable's full file name for ProgramNames(). Only the path is
// kept here: the other names are derived when first asked for, since most
// requests (every SOAP call) never need them.
void SetExecutablePath(std::string_view executablePath);

// The names of the path last fixed (all empty before any). The reference
// stays valid until the next SetExecutablePath.
const TProgramNames& ProgramNames();

}  // namespace publish
