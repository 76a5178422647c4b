#include "publish/PublishingService.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessLifetime.h"
#include "base/Text.h"
#include "publish/PortList.h"
#include "publish/SchemaTypes.h"
#include "publish/WSDLPub.h"
#include "publish/WebServExp.h"
#include "soap/Registration.h"
#include "xml/XMLIndentedWriter.h"

namespace publish {

namespace {

// 8-bit text made from UTF-8 when the program is compiled, so that start-up
// converts nothing. Only text whose characters keep their place in
// Windows-1252 (U+0000 to U+007F and U+00A0 to U+00FF) compiles.
template <std::size_t N>
struct CompiledCp1252 {
    // N bytes are enough because the conversion never lengthens the text; Size counts the bytes in
    // use, and the rest stay zero and outside View().
    std::array<char, N> Chars{};
    std::size_t Size = 0;
    constexpr std::string_view View() const noexcept { return {Chars.data(), Size}; }
};

template <std::size_t N>
consteval CompiledCp1252<N> Cp1252WhenCompiled(const char (&utf8)[N]) {
    CompiledCp1252<N> out;
    // The bound leaves out the literal's terminating zero, which also keeps the read of utf8[i +
    // 1] inside the array when the last character is a lone lead byte.
    for (std::size_t i = 0; i + 1 < N; ++i) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.Chars[out.Size++] = utf8[i];
            continue;
        }
        auto next = static_cast<unsigned char>(utf8[i + 1]);
        // Reaching the throw during constant evaluation is a compile error, so an unsupported
        // character stops the build instead of giving wrong text at run time.
        if ((lead != 0xC2 && lead != 0xC3) || (next & 0xC0) != 0x80 || (lead == 0xC2 && next < 0xA0))
            throw "the text holds a character that is not at its Latin-1 place in Windows-1252";
        // For "é", the bytes C3 A9 give (3 << 6) | 0x29 = 0xE9, one byte for two; the extra ++i
        // steps over the second.
        out.Chars[out.Size++] = static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return out;
}

constexpr auto kDocumentation = Cp1252WhenCompiled("Liste tous les types de port publiés par ce service");

constexpr std::string_view kSoapActionSuffix = "-IWSDLPublish";
// The array is sized to the two joined texts with no terminating zero, so it must be read together
// with its size, as WSDLPublishSoapAction does.
constexpr auto kSoapAction = [] {
    std::array<char, soap::kPlatformTypeNamespace.size() + kSoapActionSuffix.size()> text{};
    auto end = std::copy(soap::kPlatformTypeNamespace.begin(), soap::kPlatformTypeNamespace.end(), text.begin());
    std::copy(kSoapActionSuffix.begin(), kSoapActionSuffix.end(), end);
    return text;
}();

TPortList PortsToUtf8(const TPortList& ansi) {
    TPortList out;
    out.reserve(ansi.size());
    for (const TPort& port : ansi) out.push_back({base::Cp1252ToUtf8(port.Name), base::Cp1252ToUtf8(port.Address)});
    return out;
}

bool HasNamespace(const std::vector<soap::TRemRegEntry>& entries, std::string_view uri) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.URI == uri; });
}

// The qualified name of a type in the schema document (its namespaces all
// bound on the document element); a type the registry does not know has
// none.
std::string TypeNameIn(xml::IndentedWriter& schema, const soap::TypeRecord& type) {
    const std::optional<soap::XmlName> xml = soap::RemTypeRegistry().TypeInfoToXSD(type);
    if (!xml) return {};
    const std::string prefix = schema.RootPrefixFor(xml->URI);
    return prefix.empty() ? xml->Name : prefix + ":" + xml->Name;
}

// The structured types of `typeSystem`, each once; simple types map onto
// the XML Schema's own and need no definition.
void WriteTypeSystem(xml::IndentedWriter& schema, const std::vector<soap::TRemRegEntry>& entries,
                     const std::string& typeSystem) {
    schema.RootAttribute("targetNamespace", typeSystem);
    schema.DeclareOnRoot({}, typeSystem);
    // Arrays are SOAP-encoded arrays, and a schema may only refer to the
    // namespaces it imports.
    bool hasArray = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.URI == typeSystem && entry.ClassType && IsArrayType(*entry.ClassType);
    });
    if (hasArray) {
        schema.DeclareOnRoot("soapenc", soap::kSoapEncodingNamespace);
        schema.StartElement("xs", "import");
        schema.Attribute("namespace", soap::kSoapEncodingNamespace);
        schema.EndElement();
    }
    std::vector<const soap::TypeRecord*> written;
    for (const auto& entry : entries) {
        const soap::TypeRecord* info = entry.ClassType;
        if (entry.URI != typeSystem || !info) continue;
        if (std::find(written.begin(), written.end(), info) != written.end()) continue;
        written.push_back(info);
        const TypeNamer namer = [&schema](const soap::TypeRecord& type) { return TypeNameIn(schema, type); };
        AppendStructuredType(schema, *info, entry.Name, IsArrayType(*info) ? ArrayTypeText(*info, namer) : "", namer);
    }
}

}  // namespace

std::string_view WSDLPublishSoapAction() noexcept { return {kSoapAction.data(), kSoapAction.size()}; }

const soap::InterfaceDescription& IWSDLPublish::Description() {
    static const base::ProcessLifetime<soap::InterfaceDescription> description(soap::DescribeInterface<IWSDLPublish>(
        "IWSDLPublish", "WSDLPub", soap::Operation("GetPortTypeList", &IWSDLPublish::GetPortTypeList),
        soap::Operation("GetWSDLForPortType", &IWSDLPublish::GetWSDLForPortType, "PortType"),
        soap::Operation("GetTypeSystemsList", &IWSDLPublish::GetTypeSystemsList),
        soap::Operation("GetXSDForTypeSystem", &IWSDLPublish::GetXSDForTypeSystem, "TypeSystem")));
    return description.Get();
}

const soap::ClassRecord& TWSDLPublish::Record() {
    static const base::ProcessLifetime<soap::ClassRecord> record(
        soap::DescribeClass<TWSDLPublish, IWSDLPublish>("TWSDLPublish"));
    return record.Get();
}

TWSDLPublish::TWSDLPublish(const soap::CallContext& call) {
    if (!call.Request || !call.Publishing) return;
    TargetNamespace = PublishedTargetNamespace(*call.Publishing);
    ScriptBaseURL = publish::ScriptBaseURL(*call.Request, call.Publishing->PublishOptions);
}

void RegisterPublisher(std::string_view executablePath) {
    SetExecutablePath(executablePath);
    // The flag guards only the registration; the path above is set on every call, so a later call
    // can still change the program names.
    static bool registered = false;
    if (registered) return;
    registered = true;
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.AddInterfaceEntry(IWSDLPublish::Description(), soap::kPlatformTypeNamespace, {}, kDocumentation.View());
    registry.SetRegisteredSoapAction(IWSDLPublish::Description(), WSDLPublishSoapAction());
    registry.AddClassEntry(TWSDLPublish::Record());
}

std::vector<soap::InvRegIntfEntry> PublishedInterfaces() {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    std::vector<soap::InvRegIntfEntry> list;
    // The publisher's own entry is collected apart and appended after the loop, which moves it
    // last without disturbing the order of the others.
    std::vector<soap::InvRegIntfEntry> publisher;
    std::size_t count = registry.GetInterfaceCount();
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!registry.HasClass(i)) continue;
        soap::InvRegIntfEntry entry = registry.GetInterface(i);
        if (!entry.Info) continue;
        (entry.Info == &IWSDLPublish::Description() ? publisher : list).push_back(std::move(entry));
    }
    for (auto& entry : publisher) list.push_back(std::move(entry));
    return list;
}

// Unlike PublishedInterfaces, this applies no filter: interfaces without an implementing class are
// listed too, and the publisher stays at its registered place.
std::vector<soap::WideString> TWSDLPublish::GetPortTypeList() {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    std::vector<soap::WideString> names;
    std::size_t count = registry.GetInterfaceCount();
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.emplace_back(base::Cp1252ToUtf8(registry.GetInterface(i).Name));
    return names;
}

void TWSDLPublish::SetPorts(const TPortList& ports) { Ports = PortsToUtf8(ports); }

void TWSDLPublish::SetPorts(TPortList&& ports) {
    // Names and addresses are nearly always ASCII, the same in both
    // encodings: those are kept as they are.
    for (TPort& port : ports) {
        if (!base::IsAscii(port.Name)) port.Name = base::Cp1252ToUtf8(port.Name);
        if (!base::IsAscii(port.Address)) port.Address = base::Cp1252ToUtf8(port.Address);
    }
    Ports = std::move(ports);
}

soap::WideString TWSDLPublish::GetWSDLForPortType(const soap::WideString& PortType) {
    soap::TInvokableClassRegistry::Found found = soap::InvRegistry().InterfaceByName({}, base::Utf8ToCp1252(PortType));
    if (!found.Info) return {};
    if (Ports.empty() && !ScriptBaseURL.empty())
        return soap::WideString(BuildWSDLDocument(*found.Info, TargetNamespace,
                                                  PortsToUtf8(PortListFor(ScriptBaseURL, base::Utf8ToCp1252(PortType))),
                                                  Binding));
    return soap::WideString(BuildWSDLDocument(*found.Info, TargetNamespace, Ports, Binding));
}

// The linear search through the names already collected keeps the order of first use, which a
// sorted set would lose.
std::vector<soap::WideString> TWSDLPublish::GetTypeSystemsList() {
    std::vector<soap::WideString> namespaces;
    for (const soap::TRemRegEntry& entry : soap::RemTypeRegistry().Entries())
        if (std::find(namespaces.begin(), namespaces.end(), entry.URI) == namespaces.end())
            namespaces.emplace_back(entry.URI);
    return namespaces;
}

soap::WideString TWSDLPublish::GetXSDForTypeSystem(const soap::WideString& TypeSystem) {
    std::vector<soap::TRemRegEntry> entries = soap::RemTypeRegistry().Entries();
    if (!HasNamespace(entries, TypeSystem)) return {};
    xml::IndentedWriter schema("utf-8", "xs", "schema", "ns");
    schema.DeclareOnRoot("xs", soap::kXMLSchemaNamespace);
    // The XML Schema's own types are built in: a schema may not redefine
    // them, nor claim the XML Schema namespace as its target.
    if (!IsXMLSchemaNamespace(TypeSystem)) WriteTypeSystem(schema, entries, TypeSystem);
    return soap::WideString(schema.Finish());
}

}  // namespace publish
