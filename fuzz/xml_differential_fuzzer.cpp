// The XML layer's two roads on any bytes: Document::Parse (the plain reader,
// handing what it does not take to expat) against expat alone. They must
// give the same tree, or the same failure (class and message), under
// budgets that the input's length picks, small ones included so that the
// budget failures are met in every order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "xml/ExpatParser.h"
#include "xml/XMLDoc.h"

namespace {

struct Outcome {
    std::unique_ptr<xml::Document> document;
    std::string failure;  // class name and message, when it failed
};

template <typename Parse>
Outcome Run(Parse&& parse) {
    Outcome outcome;
    try {
        outcome.document = parse();
    } catch (const base::Exception& e) {
        outcome.failure = std::string(e.ClassName()) + ": " + e.Message();
    } catch (const std::exception& e) {
        outcome.failure = std::string("std::exception: ") + e.what();
    }
    return outcome;
}

std::string Describe(const xml::Node& node) {
    std::string out = "kind " + std::to_string(static_cast<int>(node.Kind())) + " {" +
                      std::string(node.NamespaceURI()) + "}" + std::string(node.Prefix()) + ":" +
                      std::string(node.LocalName()) + " value \"" + std::string(node.Value()) + "\"";
    for (const xml::Attribute& a : node.Attributes())
        out += " [{" + std::string(a.NamespaceURI) + "}" + std::string(a.Prefix) + ":" + std::string(a.LocalName) +
               "=\"" + std::string(a.Value) + "\"]";
    out += " children " + std::to_string(node.ChildNodes().size());
    return out;
}

bool SameNode(const xml::Node& a, const xml::Node& b) {
    if (a.Kind() != b.Kind() || a.NamespaceURI() != b.NamespaceURI() || a.LocalName() != b.LocalName() ||
        a.Prefix() != b.Prefix() || a.Value() != b.Value() || a.ChildNodes().size() != b.ChildNodes().size() ||
        a.Attributes().size() != b.Attributes().size())
        return false;
    for (std::size_t i = 0; i < a.Attributes().size(); ++i) {
        const xml::Attribute &x = a.Attributes()[i], &y = b.Attributes()[i];
        if (x.NamespaceURI != y.NamespaceURI || x.Prefix != y.Prefix || x.LocalName != y.LocalName ||
            x.Value != y.Value)
            return false;
    }
    return true;
}

// Walks both trees side by side without recursing: a deep input must not
// overflow the stack.
void CompareTrees(const xml::Document& plain, const xml::Document& expat) {
    const xml::Node *a = plain.DocumentElement(), *b = expat.DocumentElement();
    if (!a || !b) {
        if (a || b) fuzzsupport::Finding("only one road found a document element");
        return;
    }
    std::vector<std::pair<const xml::Node*, const xml::Node*>> pending{{a, b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (!SameNode(*x, *y)) fuzzsupport::Finding("trees differ", Describe(*x) + "\n----\n" + Describe(*y));
        // SameNode saw as many children on both sides.
        for (const xml::Node *i = x->FirstChild(), *j = y->FirstChild(); i && j;
             i = i->NextSibling(), j = j->NextSibling())
            pending.emplace_back(i, j);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    xml::ParseOptions options;
    options.ForbidDoctype = (size / 8) % 2 == 0;
    switch (size % 8) {
        case 0: break;  // no budget
        case 1:         // the SOAP road's, with the markup bound at the plain reader's
                        // floor, so that inputs longer than it take both roads
            options.MaxDepth = 1000;
            options.MaxElements = options.MaxAttributes = 65536;
            options.MaxNamespaceDeclarations = 10000;
            options.MaxAttributesPerElement = 100;
            options.MaxMarkupBytes = 32 << 10;
            break;
        case 2: options.MaxDepth = 3; break;
        case 3: options.MaxElements = 4; break;
        case 4: options.MaxAttributes = 3; break;
        case 5: options.MaxAttributesPerElement = 2; break;
        case 6: options.MaxNamespaceDeclarations = 3; break;
        case 7:
            // Every budget at once, and a markup bound that longer inputs
            // pass only on expat's sliced road.
            options.MaxDepth = 4;
            options.MaxElements = 6;
            options.MaxAttributes = 5;
            options.MaxAttributesPerElement = 3;
            options.MaxNamespaceDeclarations = 4;
            options.MaxMarkupBytes = 256;
            break;
    }
    Outcome both = Run([&] { return xml::Document::Parse(bytes, options); });
    Outcome expat = Run([&] { return xml::ParseWithExpat(bytes, options); });
    if (both.failure != expat.failure)
        fuzzsupport::Finding("failures differ", "Document::Parse: " + both.failure + "\nexpat: " + expat.failure);
    if (both.document && expat.document) CompareTrees(*both.document, *expat.document);
    return 0;
}
