/*
 * Resolves an interface's ports by asking the port-list file first and building one default port
 * when that yields no address, so a normal return carries at least one address.
 */
#include "publish/PortList.h"

#include <string>

#include "publish/ProgramNames.h"

namespace publish {

TPortList PortListFor(std::string_view scriptBaseURL, std::string_view name) {
    std::string iniText;
    TPortList ports;
    if (ReadPortListFile(ProgramNames().PortListFileName, iniText)) ports = SectionPorts(iniText, name);
    if (ports.Addresses.empty()) {
        ports.Names.assign(1, std::string(name) + "Port");
        std::string address(scriptBaseURL);
        address += "/soap/";
        address += name;
        ports.Addresses.assign(1, std::move(address));
    }
    return ports;
}

}  // namespace publish
