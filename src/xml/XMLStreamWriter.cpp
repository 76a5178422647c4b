#include "xml/XMLStreamWriter.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "xml/XMLDoc.h"
#include "xml/XMLNames.h"
#include "xml/XMLWriter.h"

namespace xml {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Equal bytes in two texts of one length. The names and namespaces of one
// document are compared many times, and those that differ mostly differ in
// their last bytes (".../envelope/" and ".../encoding/"): those are looked
// at first, without a call.
bool SameBytes(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size();
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    std::uint64_t tailA, tailB;
    std::memcpy(&tailA, a.data() + n - 8, 8);
    std::memcpy(&tailB, b.data() + n - 8, 8);
    return tailA == tailB && std::memcmp(a.data(), b.data(), n - 8) == 0;
}

// Texts of different lengths, the most common case, are told apart inline.
inline bool Same(std::string_view a, std::string_view b) noexcept { return a.size() == b.size() && SameBytes(a, b); }

// `base` followed by the decimal digits of `n`, built in one string.
std::string NumberedPrefix(std::string_view base, unsigned n) {
    char digits[10];
    std::size_t count = 0;
    do {
        digits[sizeof digits - ++count] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    std::string prefix;
    prefix.reserve(base.size() + count);
    prefix.append(base);
    prefix.append(digits + sizeof digits - count, count);
    return prefix;
}

}  // namespace

StreamWriter::StreamWriter(std::string_view generatedPrefixBase, PrefixNumbering numbering)
    : m_generatedPrefixBase(generatedPrefixBase), m_numbering(numbering) {
    // Room for a whole envelope, so that a small document grows nothing.
    // The declaration without an encoding, as AppendDeclaration writes it.
    Write("<?xml version=\"1.0\"?>\n");
}

StreamWriter::Span StreamWriter::Keep(std::string_view text) {
    Span span{m_names.size(), text.size()};
    m_names.append(text.data(), text.size());
    return span;
}

bool StreamWriter::Resolve(std::string_view prefix, std::size_t inScope, std::string_view& uri) const {
    if (prefix == "xml") {
        uri = kXmlNamespace;
        return true;
    }
    // One declaration per prefix and element: the last one met is the
    // innermost.
    for (std::size_t i = inScope; i-- > 0;) {
        if (Same(DeclaredPrefix(i), prefix)) {
            uri = DeclaredURI(i);
            return !uri.empty();
        }
    }
    return false;
}

// The innermost declaration bound to `uri` that no inner declaration of the
// same prefix shadows; within one element, the first declared.
bool StreamWriter::FindPrefix(std::string_view uri, bool allowDefault, std::size_t inScope, std::string& prefix) {
    if (uri.empty()) return false;
    if (uri == kXmlNamespace) {
        prefix = "xml";
        return true;
    }
    // Only a search over every binding in scope is remembered.
    const bool whole = inScope == m_bindings.size();
    if (whole) {
        for (const FoundPrefix& found : m_found) {
            if (found.version == m_scopeVersion && found.allowDefault == allowDefault &&
                Same(DeclaredURI(found.binding), uri)) {
                prefix = DeclaredPrefix(found.binding);
                return true;
            }
        }
    }
    std::size_t binding = 0;
    if (!SearchPrefix(uri, allowDefault, inScope, binding)) return false;
    if (whole) {
        m_found[m_nextFound] = {m_scopeVersion, binding, allowDefault};
        m_nextFound = (m_nextFound + 1) % kFoundPrefixes;
    }
    prefix = DeclaredPrefix(binding);
    return true;
}

bool StreamWriter::SearchPrefix(std::string_view uri, bool allowDefault, std::size_t inScope,
                                std::size_t& binding) const {
    std::size_t end = inScope;
    for (std::size_t e = m_open.size(); e-- > 0 && end > 0;) {
        std::size_t first = m_open[e].firstBinding < end ? m_open[e].firstBinding : end;
        for (std::size_t i = first; i < end; ++i) {
            std::string_view p = DeclaredPrefix(i);
            if (!Same(DeclaredURI(i), uri) || (p.empty() && !allowDefault)) continue;
            if (BindsInScope(i, inScope)) {
                binding = i;
                return true;
            }
        }
        end = first;
    }
    return false;
}

// Whether the prefix of binding `binding` still means its namespace with the
// first `inScope` bindings in scope: no later one redeclares it otherwise.
// "xml" always means its own namespace, whatever was declared.
bool StreamWriter::BindsInScope(std::size_t binding, std::size_t inScope) const {
    const std::string_view prefix = DeclaredPrefix(binding);
    if (prefix == "xml") return DeclaredURI(binding) == kXmlNamespace;
    for (std::size_t i = inScope; i-- > binding + 1;)
        if (Same(DeclaredPrefix(i), prefix)) return Same(DeclaredURI(i), DeclaredURI(binding));
    return true;
}

bool StreamWriter::PrefixInScope(std::string_view prefix) const {
    // An undeclared prefix (xmlns:p="") still occupies the name.
    for (std::size_t i = 0; i < m_bindings.size(); ++i)
        if (Same(DeclaredPrefix(i), prefix)) return true;
    return false;
}

std::string StreamWriter::NextGeneratedPrefix(std::string_view namespaceURI) const {
    if (m_numbering == PrefixNumbering::Counter) return NextCountedPrefix(namespaceURI);
    for (unsigned n = 1;; ++n) {
        std::string prefix = NumberedPrefix(m_generatedPrefixBase, n);
        if (!PrefixInScope(prefix) && prefix != "xml") return prefix;
    }
}

std::string StreamWriter::NextCountedPrefix(std::string_view namespaceURI) const {
    for (std::size_t i = 0; i < m_countedCount; ++i) {
        const Counted& counted = m_counted[i];
        if (std::string_view(m_countedNames + counted.at, counted.size) != namespaceURI) continue;
        std::string prefix = NumberedPrefix(m_generatedPrefixBase, counted.number);
        if (!PrefixInScope(prefix)) return prefix;
    }
    for (unsigned n = m_nextNumber;; ++n) {
        std::string prefix = NumberedPrefix(m_generatedPrefixBase, n);
        if (PrefixInScope(prefix) || prefix == "xml") continue;
        m_nextNumber = n + 1;
        if (m_countedCount < kCountedNamespaces && namespaceURI.size() <= kCountedNameBytes - m_countedNamesSize) {
            namespaceURI.copy(m_countedNames + m_countedNamesSize, namespaceURI.size());
            m_counted[m_countedCount++] = {m_countedNamesSize, namespaceURI.size(), n};
            m_countedNamesSize += namespaceURI.size();
        }
        return prefix;
    }
}

// The prefix a new element takes in its parent's scope, and whether it is
// to be declared on the element.
std::string StreamWriter::ElementPrefix(std::string_view namespaceURI, std::string_view prefix, bool& declare) {
    const std::size_t parentScope = m_bindings.size();
    std::string_view bound;
    declare = false;
    if (!prefix.empty()) {
        declare = !Resolve(prefix, parentScope, bound) || !Same(bound, namespaceURI);
        return std::string(prefix);
    }
    if (Resolve("", parentScope, bound) && Same(bound, namespaceURI)) return {};
    std::string found;
    if (FindPrefix(namespaceURI, false, parentScope, found)) return found;
    declare = true;
    return NextGeneratedPrefix(namespaceURI);
}

void StreamWriter::StartElement(std::string_view namespaceURI, std::string_view localName, std::string_view prefix) {
    CloseStartTag();
    std::string elementPrefix;
    bool declare = false;
    // An element in no namespace undeclares a default one in scope.
    std::string_view bound;
    const bool undeclareDefault =
        namespaceURI.empty() && m_defaultDeclarations > 0 && Resolve("", m_bindings.size(), bound);
    if (!namespaceURI.empty()) elementPrefix = ElementPrefix(namespaceURI, prefix, declare);
    // A prefix already in scope was checked where it was declared.
    if (declare)
        CheckName(elementPrefix, localName);
    else
        CheckLocalName(localName);

    Element element{m_names.size(), {}, m_bindings.size(), m_scopeVersion, nullptr};
    element.qualifiedName.at = m_names.size();
    if (!elementPrefix.empty()) {
        m_names.append(elementPrefix.data(), elementPrefix.size());
        m_names.push_back(':');
    }
    m_names.append(localName.data(), localName.size());
    element.qualifiedName.size = m_names.size() - element.qualifiedName.at;
    m_open.push_back(element);
    Write('<');
    Write(View(element.qualifiedName));
    m_tagOpen = true;
    if (undeclareDefault) Declare("", "", true);
    if (declare) Declare(elementPrefix, namespaceURI, true);
}

void StreamWriter::StartElement(CheckedName localName) {
    if (localName.Empty()) CheckName({}, {});
    CloseStartTag();
    // An element in no namespace undeclares a default one in scope.
    std::string_view bound;
    const bool undeclareDefault = m_defaultDeclarations > 0 && Resolve("", m_bindings.size(), bound);
    const std::string_view name = localName.Text();
    Element element{m_names.size(), {0, name.size()}, m_bindings.size(), m_scopeVersion, name.data()};
    m_open.push_back(element);
    Write('<');
    Write(name);
    m_tagOpen = true;
    if (undeclareDefault) Declare("", "", true);
}

void StreamWriter::StartElement(RepeatedStart& start) {
    CloseStartTag();
    if (start.m_versionBefore == m_scopeVersion) {
        // The same scope as where the text was kept: the same prefix, the
        // same declaration, and names checked then.
        Element element{m_names.size(), {m_names.size(), start.m_nameSize}, m_bindings.size(), m_scopeVersion, nullptr};
        m_names.append(start.m_text + 1, start.m_nameSize);
        m_open.push_back(element);
        if (start.m_declares) {
            Binding binding{Keep({start.m_text + start.m_prefixAt, start.m_prefixSize}),
                            Keep({start.m_text + start.m_uriAt, start.m_uriSize}), start.m_versionAfter};
            m_bindings.push_back(binding);
            m_scopeVersion = start.m_versionAfter;
        }
        Write(std::string_view(start.m_text, start.m_size));
        m_tagOpen = true;
        return;
    }
    const std::size_t at = m_out.size();
    const std::size_t versionBefore = m_scopeVersion;
    const std::size_t firstBinding = m_bindings.size();
    StartElement(start.m_namespaceURI, start.m_localName);
    start.m_versionBefore = 0;
    // Kept when it declared nothing but, at most, its own prefix (not a
    // default namespace, which needs its count), and it fits.
    const std::size_t size = m_out.size() - at;
    const std::size_t declared = m_bindings.size() - firstBinding;
    if (size > RepeatedStart::kTextBytes || declared > 1 || (declared == 1 && DeclaredPrefix(firstBinding).empty()))
        return;
    std::memcpy(start.m_text, m_out.data() + at, size);
    start.m_size = size;
    start.m_nameSize = m_open.back().qualifiedName.size;
    start.m_declares = declared == 1;
    if (start.m_declares) {
        // Found in the kept text, as ` xmlns:prefix="uri"` at its end.
        const std::string_view prefix = DeclaredPrefix(firstBinding), uri = DeclaredURI(firstBinding);
        start.m_uriAt = size - 1 - uri.size();
        start.m_uriSize = uri.size();
        start.m_prefixAt = start.m_uriAt - 2 - prefix.size();
        start.m_prefixSize = prefix.size();
        if (std::string_view(start.m_text + start.m_uriAt, uri.size()) != uri ||
            std::string_view(start.m_text + start.m_prefixAt, prefix.size()) != prefix)
            return;  // the URI needed escaping
        start.m_versionAfter = m_scopeVersion;
    }
    start.m_versionBefore = versionBefore;
}

void StreamWriter::CheckLocalName(std::string_view localName) {
    // A small document checks each of its few names once anyway.
    if (m_namesToCheckFirst > 0) {
        --m_namesToCheckFirst;
        CheckName({}, localName);
        return;
    }
    // Kept names are not empty: a first byte to compare before the rest,
    // which is short and compared without a call.
    for (std::size_t i = 0; i < m_checkedCount; ++i) {
        const KnownName& kept = m_checked[i];
        if (kept.size != localName.size() || kept.text[0] != localName[0]) continue;
        std::size_t at = 1;
        while (at < kept.size && kept.text[at] == localName[at]) ++at;
        if (at == kept.size) return;
    }
    CheckName({}, localName);
    if (localName.size() > kCheckedNameBytes) return;
    KnownName& kept = m_checked[m_nextChecked];
    kept.size = localName.size();
    localName.copy(kept.text, localName.size());
    m_nextChecked = (m_nextChecked + 1) % kCheckedNames;
    if (m_checkedCount < kCheckedNames) ++m_checkedCount;
}

void StreamWriter::RequireOpenTag() const {
    if (!m_tagOpen) throw std::logic_error("xml::StreamWriter: the element's start tag is already written");
}

void StreamWriter::DeclareNamespace(std::string_view prefix, std::string_view namespaceURI) {
    Declare(prefix, namespaceURI, false);
}

void StreamWriter::Declare(std::string_view prefix, std::string_view namespaceURI, bool prefixChecked) {
    RequireOpenTag();
    for (std::size_t i = m_open.back().firstBinding; i < m_bindings.size(); ++i) {
        if (!Same(DeclaredPrefix(i), prefix)) continue;
        if (Same(DeclaredURI(i), namespaceURI)) return;
        throw std::logic_error("xml::StreamWriter: a prefix declared twice on one element");
    }
    if (prefix.empty()) {
        AppendAttributeText({}, "xmlns", namespaceURI);
    } else {
        if (!prefixChecked) CheckName({}, prefix);
        AppendAttributeText("xmlns", prefix, namespaceURI);
    }
    const std::size_t version = m_endedCount == 0 ? ++m_lastVersion : VersionAfterDeclaring(prefix, namespaceURI);
    if (prefix.empty()) ++m_defaultDeclarations;
    Binding binding{Keep(prefix), Keep(namespaceURI), version};
    m_bindings.push_back(binding);
    m_scopeVersion = version;
}

std::size_t StreamWriter::VersionAfterDeclaring(std::string_view prefix, std::string_view namespaceURI) noexcept {
    // The same declarations on the same scope make the same scope: the
    // version the ended sibling had then holds again.
    for (std::size_t i = 0; i < m_endedCount; ++i) {
        const EndedDeclaration& ended = m_ended[i];
        if (ended.versionBefore == m_scopeVersion &&
            Same(std::string_view(m_endedText + ended.prefixAt, ended.prefixSize), prefix) &&
            Same(std::string_view(m_endedText + ended.uriAt, ended.uriSize), namespaceURI))
            return ended.version;
    }
    return ++m_lastVersion;
}

void StreamWriter::KeepEndedDeclarations(const Element& element) noexcept {
    // The declarations kept already, as each sibling of a run of
    // multi-reference values makes them: a version names one scope, so the
    // same versions before and after each mean the same declarations.
    if (m_bindings.size() - element.firstBinding == m_endedCount) {
        std::size_t before = element.versionBefore, k = 0;
        for (std::size_t i = element.firstBinding; i < m_bindings.size(); ++i, ++k) {
            if (m_ended[k].versionBefore != before || m_ended[k].version != m_bindings[i].version) break;
            before = m_bindings[i].version;
        }
        if (k == m_endedCount) return;
    }
    m_endedCount = 0;
    std::size_t used = 0;
    std::size_t before = element.versionBefore;
    for (std::size_t i = element.firstBinding; i < m_bindings.size() && m_endedCount < kEndedDeclarations; ++i) {
        const std::string_view prefix = DeclaredPrefix(i), uri = DeclaredURI(i);
        if (prefix.size() + uri.size() > kEndedTextBytes - used) break;
        prefix.copy(m_endedText + used, prefix.size());
        uri.copy(m_endedText + used + prefix.size(), uri.size());
        m_ended[m_endedCount++] = {before,        m_bindings[i].version, used,
                                   prefix.size(), used + prefix.size(),  uri.size()};
        used += prefix.size() + uri.size();
        before = m_bindings[i].version;
    }
}

void StreamWriter::AppendAttributeText(std::string_view prefix, std::string_view localName, std::string_view value) {
    Write(' ');
    if (!prefix.empty()) {
        Write(prefix);
        Write(':');
    }
    Write(localName);
    Write("=\"");
    if (NeedsNoEscaping(value))
        Write(value);
    else
        AppendEscaped(m_out, value, EscapeFor::AttributeValue);
    Write('"');
}

void StreamWriter::SetAttribute(std::string_view namespaceURI, std::string_view localName, std::string_view value) {
    if (namespaceURI == kXmlnsNamespace) {
        DeclareNamespace(localName == "xmlns" ? std::string_view{} : localName, value);
        return;
    }
    RequireOpenTag();
    RequireNewAttribute(namespaceURI, localName);
    CheckName({}, localName);
    // A prefix in scope was checked where it was declared, a generated one
    // where it is declared here.
    std::string prefix;
    if (!namespaceURI.empty() && !FindPrefix(namespaceURI, false, m_bindings.size(), prefix)) {
        prefix = NextGeneratedPrefix(namespaceURI);
        DeclareNamespace(prefix, namespaceURI);
    }
    AppendAttributeText(prefix, localName, value);
    AttributeName attribute{Keep(namespaceURI), Keep(localName), nullptr};
    m_attributes.push_back(attribute);
}

std::string_view StreamWriter::AttributeNamespace(const AttributeName& name) const noexcept {
    return name.repeated ? name.repeated->m_namespaceURI : View(name.namespaceURI);
}

std::string_view StreamWriter::AttributeLocalName(const AttributeName& name) const noexcept {
    return name.repeated ? name.repeated->m_localName : View(name.localName);
}

void StreamWriter::ThrowAttributeSetTwice() {
    throw std::logic_error("xml::StreamWriter: an attribute set twice on one element");
}

void StreamWriter::SetAttribute(RepeatedAttribute& attribute, std::string_view value) {
    if (attribute.m_version == m_scopeVersion && m_tagOpen) {
        RequireNewAttribute(attribute.m_namespaceURI, attribute.m_localName);
        // The name as kept; the value too when it is the one kept with it.
        if (std::string_view(attribute.m_text + attribute.m_valueAt, attribute.m_size - attribute.m_valueAt - 1) ==
            value) {
            Write(std::string_view(attribute.m_text, attribute.m_size));
        } else {
            Write(std::string_view(attribute.m_text, attribute.m_valueAt));
            if (NeedsNoEscaping(value))
                Write(value);
            else
                AppendEscaped(m_out, value, EscapeFor::AttributeValue);
            Write('"');
        }
        AttributeName name{{}, {}, &attribute};
        m_attributes.push_back(name);
        return;
    }
    const std::size_t start = m_out.size();
    const std::size_t version = m_scopeVersion;
    SetAttribute(attribute.m_namespaceURI, attribute.m_localName, value);
    // Kept only when it declared nothing (the text is then the attribute's
    // alone), its value needed no escaping, and it fits.
    const std::size_t size = m_out.size() - start;
    attribute.m_version = 0;
    if (m_scopeVersion == version && size <= RepeatedAttribute::kTextBytes && size > value.size() + 1 &&
        std::string_view(m_out.data() + m_out.size() - value.size() - 1, value.size()) == value) {
        std::memcpy(attribute.m_text, m_out.data() + start, size);
        attribute.m_size = size;
        attribute.m_valueAt = size - value.size() - 1;
        attribute.m_version = version;
    }
}

std::string StreamWriter::PrefixFor(std::string_view namespaceURI) {
    std::string prefix;
    if (namespaceURI.empty() || FindPrefix(namespaceURI, true, m_bindings.size(), prefix)) return prefix;
    prefix = NextGeneratedPrefix(namespaceURI);
    DeclareNamespace(prefix, namespaceURI);
    return prefix;
}

std::string StreamWriter::QualifiedName(std::string_view namespaceURI, std::string_view localName) {
    std::string name = PrefixFor(namespaceURI);
    if (name.empty()) return std::string(localName);
    name += ':';
    name += localName;
    return name;
}

void StreamWriter::CloseStartTag() {
    if (!m_tagOpen) return;
    Write('>');
    m_tagOpen = false;
    m_attributes.clear();
}

void StreamWriter::AppendText(std::string_view text) {
    CloseStartTag();
    if (NeedsNoEscaping(text))
        Write(text);
    else
        AppendEscaped(m_out, text, EscapeFor::Text);
}

void StreamWriter::TextElement(std::string_view localName, std::string_view text) {
    StartElement({}, localName);
    if (!text.empty()) AppendText(text);
    EndElement();
}

void StreamWriter::EndElement() { EndElement(true); }

void StreamWriter::EndElement(bool keepDeclarations) {
    if (m_open.empty()) throw std::logic_error("xml::StreamWriter: no element to end");
    const Element& element = m_open.back();
    if (m_tagOpen) {
        Write("/>");
        m_tagOpen = false;
        m_attributes.clear();
    } else {
        Write("</");
        Write(QualifiedNameOf(element));
        Write('>');
    }
    if (element.firstBinding < m_bindings.size()) {
        if (keepDeclarations) KeepEndedDeclarations(element);
        if (m_defaultDeclarations > 0)
            for (std::size_t i = element.firstBinding; i < m_bindings.size(); ++i)
                if (DeclaredPrefix(i).empty()) --m_defaultDeclarations;
        m_bindings.resize(element.firstBinding);
        m_scopeVersion = element.versionBefore;
    }
    m_names.resize(element.namesStart);
    m_open.pop_back();
}

std::string StreamWriter::Finish() {
    // Nothing is declared after these.
    while (!m_open.empty()) EndElement(false);
    return std::string(m_out.data(), m_out.size());
}

base::HeapBytes StreamWriter::TakeText() {
    while (!m_open.empty()) EndElement(false);
    const std::size_t size = m_out.size();
    return base::HeapBytes(m_out.Release(), size);
}

}  // namespace xml
