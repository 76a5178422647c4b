#include "soap/TypeNames.h"

#include <optional>

#include "soap/Namespaces.h"

namespace soap {

const std::string& TypeNames::QualifiedName(const TypeRecord& type, Use use) {
    Entry& entry = Find(type, use);
    if (entry.Version != m_writer.ScopeVersion()) {
        entry.QName = m_writer.QualifiedName(entry.Xml.URI, entry.Xml.Name);
        // Declaring a prefix for it changes the scope: asked again here, the
        // name is the same.
        entry.Version = m_writer.ScopeVersion();
    }
    return entry.QName;
}

void TypeNames::SetTypeAttribute(const TypeRecord& type, Use use) {
    Entry& entry = Find(type, use);
    if (entry.TypeAttribute && entry.Version == m_writer.ScopeVersion()) {
        m_writer.SetAttribute(*entry.TypeAttribute, entry.QName);
        return;
    }
    const std::string& name = QualifiedName(type, use);
    // A type named once goes the plain way, which keeps nothing: an answer
    // of a few values pays nothing for the many.
    if (!entry.TypeAttribute) {
        if (!entry.Named) {
            entry.Named = true;
            m_writer.SetAttribute(kXMLSchemaInstanceNamespace, "type", name);
            return;
        }
        entry.TypeAttribute =
            std::make_unique<xml::StreamWriter::RepeatedAttribute>(kXMLSchemaInstanceNamespace, "type");
    }
    m_writer.SetAttribute(*entry.TypeAttribute, name);
}

void TypeNames::StartElementNamedAfter(const TypeRecord& type) {
    Entry& entry = Find(type, Use::Object);
    // As for the attribute: a type started once keeps nothing.
    if (!entry.Element) {
        if (!entry.Started) {
            entry.Started = true;
            m_writer.StartElement(entry.Xml.URI, entry.Xml.Name);
            return;
        }
        entry.Element = std::make_unique<Entry::ElementStart>(entry.Xml);
    }
    m_writer.StartElement(entry.Element->Start);
}

TypeNames::Entry& TypeNames::Find(const TypeRecord& type, Use use) {
    if (m_last && m_last->Type == &type && m_last->For == use) return *m_last;
    for (std::size_t i = 0; i < m_inPlaceCount; ++i)
        if (m_inPlace[i]->Type == &type && m_inPlace[i]->For == use) return *(m_last = &*m_inPlace[i]);
    for (Entry& entry : m_more)
        if (entry.Type == &type && entry.For == use) return *(m_last = &entry);
    std::optional<XmlName> xml = RemTypeRegistry().TypeInfoToXSD(type);
    if (!xml) {
        if (use == Use::Simple)
            xml = XmlName{std::string(kXMLSchemaNamespace), "string"};
        else
            xml = XmlName{"urn:" + std::string(type.UnitName.empty() ? type.Name : type.UnitName),
                          std::string(type.Name)};
    }
    Entry entry{&type, use, std::move(*xml), {}, 0, false, nullptr, nullptr, false};
    if (m_inPlaceCount < kInPlace) return *(m_last = &m_inPlace[m_inPlaceCount++].emplace(std::move(entry)));
    return *(m_last = &m_more.emplace_back(std::move(entry)));
}

}  // namespace soap
