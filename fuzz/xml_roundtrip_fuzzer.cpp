// The XML parser on any bytes, within the budgets the SOAP road sets; a tree
// it accepts is written, read back and written again to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "soap/OPToSOAPDomConv.h"
#include "xml/XMLDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xml::ParseOptions options;
    options.ForbidDoctype = (size % 2) == 0;  // both ways, chosen by the input
    options.MaxDepth = soap::kMaxRequestDepth;
    options.MaxElements = soap::DefaultRequestBudgets().Elements;
    options.MaxAttributes = soap::DefaultRequestBudgets().Attributes;
    options.MaxAttributesPerElement = soap::kMaxRequestAttributesPerElement;
    options.MaxNamespaceDeclarations = soap::kMaxRequestNamespaceDeclarations;
    options.MaxMarkupBytes = soap::kMaxRequestMarkupBytes;
    std::unique_ptr<xml::Document> document;
    try {
        document = xml::Document::Parse(bytes, options);
    } catch (const base::Exception&) {
        return 0;
    }
    std::string written;
    try {
        written = document->Write();
    } catch (const xml::EDOMInvalidName&) {
        return 0;  // a name an 8-bit encoding let in: refused, as it must be
    }
    std::unique_ptr<xml::Document> again;
    try {
        again = xml::Document::Parse(written);
    } catch (const base::Exception& e) {
        fuzzsupport::Finding("written tree does not parse back", std::string(e.what()) + "\n" + written);
    }
    std::string rewritten = again->Write();
    if (rewritten != written) fuzzsupport::Finding("second write differs", written + "\n----\n" + rewritten);
    return 0;
}
