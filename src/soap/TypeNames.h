// The type names of the values of one answer, as its xsi:type attributes
// write them: each type asked of the registry once, its "prefix:name" built
// again only where the declarations in scope have changed since (a
// multi-reference value declares its own prefix), and its attribute's text
// kept from the type's second value on. A type the registry does not know is
// named as a string where it is a simple value, and after itself in a
// namespace of its unit where it is an object or an array's item (as the
// WSDL generator names it).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/InvokeRegistry.h"
#include "xml/XMLStreamWriter.h"

namespace soap {

class TypeNames {
public:
    enum class Use { Simple, Object };

    // `writer` must outlive this, and this the start tags it sets
    // attributes on.
    explicit TypeNames(xml::StreamWriter& writer) : m_writer(writer) {}
    TypeNames(const TypeNames&) = delete;
    TypeNames& operator=(const TypeNames&) = delete;

    // Object for classes and arrays, Simple for any other type.
    static Use UseOf(const TypeRecord& type) noexcept {
        return type.Kind == tkClass || type.Kind == tkDynArray ? Use::Object : Use::Simple;
    }
    // Both answers are valid until the next call.
    const XmlName& Name(const TypeRecord& type, Use use) { return Find(type, use).Xml; }
    const std::string& QualifiedName(const TypeRecord& type, Use use);
    // The xsi:type attribute naming the type, on the open element.
    void SetTypeAttribute(const TypeRecord& type, Use use);
    // Starts an element named after an object's type (a multi-reference
    // value); from the type's second on, its start tag is copied as the
    // first wrote it where the scope is the same.
    void StartElementNamedAfter(const TypeRecord& type);

private:
    struct Entry {
        const TypeRecord* Type = nullptr;
        Use For = Use::Simple;
        XmlName Xml;
        std::string QName;
        std::size_t Version = 0;
        bool Named = false;
        std::unique_ptr<xml::StreamWriter::RepeatedAttribute> TypeAttribute;
        // The element's name kept beside its start, which refers to it.
        struct ElementStart {
            explicit ElementStart(XmlName name) : Name(std::move(name)), Start(Name.URI, Name.Name) {}
            XmlName Name;
            xml::StreamWriter::RepeatedStart Start;
        };
        std::unique_ptr<ElementStart> Element;
        bool Started = false;
    };

    Entry& Find(const TypeRecord& type, Use use);

    xml::StreamWriter& m_writer;
    // Few types per answer: searched in order, the first kept in place so
    // that a small answer allocates nothing for them.
    static constexpr std::size_t kInPlace = 4;
    std::optional<Entry> m_inPlace[kInPlace];
    std::size_t m_inPlaceCount = 0;
    std::vector<Entry> m_more;
    // The entry found last: the values of an array or a struct's members
    // ask for the same few types in turn.
    Entry* m_last = nullptr;
};

}  // namespace soap
