// The port-list reader on any text: trimmed names and addresses without
// line breaks, and the same ports whatever letter case the section is asked in.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "publish/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line names the section asked for; the rest is the file.
    std::size_t cut = input.find('\n');
    std::string_view section = cut == std::string_view::npos ? std::string_view("IHello") : input.substr(0, cut);
    std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);
    publish::TPortList ports = publish::SectionPorts(text, section);
    for (const publish::TPort& port : ports) {
        for (const std::string* s : {&port.Name, &port.Address}) {
            if (s->find_first_of("\r\n") != std::string::npos) fuzzsupport::Finding("a line break in a port", input);
            if (base::Trim(*s).size() != s->size()) fuzzsupport::Finding("a port that is not trimmed", input);
        }
    }
    publish::TPortList upper = publish::SectionPorts(text, base::ToUpperAscii(section));
    if (upper != ports) fuzzsupport::Finding("section name compared with letter case", input);
    return 0;
}
