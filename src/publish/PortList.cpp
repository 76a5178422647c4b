#include "publish/PortList.h"

#include <string>

#include "publish/ProgramNames.h"

namespace publish {

TPortList PortListFor(std::string_view scriptBaseURL, std::string_view name) {
    std::string iniText;
    TPortList ports;
    if (ReadPortListFile(ProgramNames().PortListFileName, iniText)) ports = SectionPorts(iniText, name);
    if (ports.empty()) {
        std::string address(scriptBaseURL);
        address += "/soap/";
        address += name;
        ports.push_back({std::string(name) + "Port", std::move(address)});
    }
    return ports;
}

}  // namespace publish
