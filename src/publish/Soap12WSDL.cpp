#include "publish/Soap12WSDL.h"

#include "soap/Namespaces.h"
#include "soap/Soap12Names.h"

namespace publish {

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
        out.append(text, at, found - at);
        out.append(to);
        at = found + from.size();
    }
    out.append(text, at);
    text = std::move(out);
}

}  // namespace

std::string Soap12Description(std::string_view document) {
    std::string text(document);
    ReplaceAll(text, "xmlns:soap=\"" + std::string(soap::kSoapBindingNamespace) + "\"",
               "xmlns:soap12=\"" + std::string(kSoap12BindingNamespace) + "\"");
    ReplaceAll(text, "<soap:", "<soap12:");
    ReplaceAll(text, "</soap:", "</soap12:");
    ReplaceAll(text, "encodingStyle=\"" + std::string(soap::kSoapEncodingNamespace) + "\"",
               "encodingStyle=\"" + std::string(soap::kSoap12EncodingNamespace) + "\"");
    return text;
}

}  // namespace publish
