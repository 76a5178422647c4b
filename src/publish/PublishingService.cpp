#include "publish/PublishingService.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/Exception.h"
#include "base/Text.h"
#include "publish/PortList.h"
#include "publish/SchemaTypes.h"
#include "publish/WSDLPub.h"
#include "publish/WebServExp.h"
#include "web/WebModule.h"
#include "xml/XMLDoc.h"

namespace publish {

namespace {

// 8-bit text made from UTF-8 when the program is compiled, so that start-up
// converts nothing. Only text whose characters keep their place in
// Windows-1252 (U+0000 to U+007F and U+00A0 to U+00FF) compiles.
template <std::size_t N>
struct CompiledCp1252 {
    std::array<char, N> Chars{};
    std::size_t Size = 0;
    constexpr std::string_view View() const noexcept { return {Chars.data(), Size}; }
};

template <std::size_t N>
consteval CompiledCp1252<N> Cp1252WhenCompiled(const char (&utf8)[N]) {
    CompiledCp1252<N> out;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.Chars[out.Size++] = utf8[i];
            continue;
        }
        auto next = static_cast<unsigned char>(utf8[i + 1]);
        if ((lead != 0xC2 && lead != 0xC3) || (next & 0xC0) != 0x80 || (lead == 0xC2 && next < 0xA0))
            throw "the text holds a character that is not at its Latin-1 place in Windows-1252";
        out.Chars[out.Size++] = static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return out;
}

constexpr auto kDocumentation = Cp1252WhenCompiled("Liste tous les types de port publiés par ce service");

constexpr std::string_view kSoapActionSuffix = "-IWSDLPublish";
constexpr auto kSoapAction = [] {
    std::array<char, soap::kPlatformTypeNamespace.size() + kSoapActionSuffix.size()> text{};
    auto end = std::copy(soap::kPlatformTypeNamespace.begin(), soap::kPlatformTypeNamespace.end(), text.begin());
    std::copy(kSoapActionSuffix.begin(), kSoapActionSuffix.end(), end);
    return text;
}();

// A wide-string argument as the converter stored it; a missing one reads empty.
std::string WideArg(soap::TInvContext& context, std::size_t index) {
    if (index >= context.ArgCount()) return {};
    const std::string* text = std::get_if<std::string>(&context.Arg(index));
    return text ? *text : std::string();
}

IWSDLPublish& Target(void* intf) { return *static_cast<IWSDLPublish*>(intf); }

std::vector<std::string> AllToUtf8(const std::vector<std::string>& ansi) {
    std::vector<std::string> out;
    out.reserve(ansi.size());
    for (const std::string& text : ansi) out.push_back(base::Cp1252ToUtf8(text));
    return out;
}

bool HasNamespace(const std::vector<soap::TRemRegEntry>& entries, std::string_view uri) {
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.URI == uri; });
}

// The qualified name of a type where `schema` stands; a type the registry
// does not know has none.
std::string TypeNameIn(xml::Node& schema, const soap::TTypeInfo& type) {
    std::string uri, name;
    if (!soap::RemTypeRegistry().TypeInfoToXSD(type, uri, name)) return {};
    const std::string prefix = schema.PrefixFor(uri);
    return prefix.empty() ? name : prefix + ":" + name;
}

// The structured types of `typeSystem`, each once; simple types map onto
// the XML Schema's own and need no definition.
void WriteTypeSystem(xml::Node& schema, const std::vector<soap::TRemRegEntry>& entries,
                     const std::string& typeSystem) {
    schema.SetAttribute({}, "targetNamespace", typeSystem);
    schema.DeclareNamespace({}, typeSystem);
    // Arrays are SOAP-encoded arrays, and a schema may only refer to the
    // namespaces it imports.
    bool hasArray = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return entry.URI == typeSystem && entry.ClassType && IsArrayType(*entry.ClassType);
    });
    if (hasArray) {
        schema.DeclareNamespace("soapenc", soap::kSoapEncodingNamespace);
        schema.AppendElement(soap::kXMLSchemaNamespace, "import", "xs")
            .SetAttribute({}, "namespace", soap::kSoapEncodingNamespace);
    }
    std::vector<const soap::TTypeInfo*> written;
    for (const auto& entry : entries) {
        const soap::TTypeInfo* info = entry.ClassType;
        if (entry.URI != typeSystem || !info) continue;
        if (std::find(written.begin(), written.end(), info) != written.end()) continue;
        written.push_back(info);
        const TypeNamer namer = [&schema](const soap::TTypeInfo& type) { return TypeNameIn(schema, type); };
        AppendStructuredType(schema, *info, entry.Name, IsArrayType(*info) ? ArrayTypeText(*info, namer) : "", namer);
    }
}

}  // namespace

std::string_view WSDLPublishSoapAction() noexcept { return {kSoapAction.data(), kSoapAction.size()}; }

const soap::TIntfTypeInfo TypeInfo_IWSDLPublish{
    "IWSDLPublish",
    "WSDLPub",
    IID_IWSDLPublish,
    nullptr,
    {
        {"GetPortTypeList", 0, soap::ccStdCall, {}, &soap::TypeInfo_TWideStringDynArray,
         [](void* intf, soap::TInvContext& context) { context.Result() = Target(intf).GetPortTypeList(); }},
        {"GetWSDLForPortType", 1, soap::ccStdCall, {{"PortType", soap::pfConst, &soap::TypeInfo_WideString}},
         &soap::TypeInfo_WideString,
         [](void* intf, soap::TInvContext& context) {
             context.Result() = Target(intf).GetWSDLForPortType(WideArg(context, 0));
         }},
        {"GetTypeSystemsList", 2, soap::ccStdCall, {}, &soap::TypeInfo_TWideStringDynArray,
         [](void* intf, soap::TInvContext& context) { context.Result() = Target(intf).GetTypeSystemsList(); }},
        {"GetXSDForTypeSystem", 3, soap::ccStdCall, {{"TypeSystem", soap::pfConst, &soap::TypeInfo_WideString}},
         &soap::TypeInfo_WideString,
         [](void* intf, soap::TInvContext& context) {
             context.Result() = Target(intf).GetXSDForTypeSystem(WideArg(context, 0));
         }},
    },
};

const soap::TClassInfo ClassInfo_TWSDLPublish{
    "TWSDLPublish",
    &soap::ClassInfo_TInvokableClass,
    {IID_IWSDLPublish},
    // Made for a SOAP call: the publisher of the module serving the request
    // (if any) gives it what the "/wsdl" paths would give theirs.
    []() -> soap::TInvokableClass* {
        auto service = std::make_unique<TWSDLPublish>();
        if (auto* module = dynamic_cast<web::TWebModule*>(web::TCustomWebDispatcher::Active()); module && module->Request()) {
            for (const auto& component : module->Components()) {
                if (auto* publisher = dynamic_cast<const TWSDLHTMLPublish*>(component.get())) {
                    publisher->PreparePublishingService(*service, *module->Request());
                    break;
                }
            }
        }
        return service.release();
    },
};

void RegisterPublisher(std::string_view executablePath) {
    SetExecutablePath(executablePath);
    static bool registered = false;
    if (registered) return;
    registered = true;
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.AddInterfaceEntry(TypeInfo_IWSDLPublish, soap::kPlatformTypeNamespace, {}, kDocumentation.View());
    registry.SetRegisteredSoapAction(TypeInfo_IWSDLPublish, WSDLPublishSoapAction());
    registry.AddClassEntry(ClassInfo_TWSDLPublish);
}

std::vector<soap::InvRegIntfEntry> PublishedInterfaces() {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    std::vector<soap::InvRegIntfEntry> list;
    std::vector<soap::InvRegIntfEntry> publisher;
    std::size_t count = registry.GetInterfaceCount();
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!registry.HasClass(i)) continue;
        soap::InvRegIntfEntry entry = registry.GetInterface(i);
        if (!entry.Info) continue;
        (entry.Info == &TypeInfo_IWSDLPublish ? publisher : list).push_back(std::move(entry));
    }
    for (auto& entry : publisher) list.push_back(std::move(entry));
    return list;
}

std::vector<std::string> TWSDLPublish::GetPortTypeList() {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    std::vector<std::string> names;
    std::size_t count = registry.GetInterfaceCount();
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.push_back(base::Cp1252ToUtf8(registry.GetInterface(i).Name));
    return names;
}

void TWSDLPublish::SetPorts(const TPortList& ports) {
    PortNames = AllToUtf8(ports.Names);
    PortAddresses = AllToUtf8(ports.Addresses);
}

std::string TWSDLPublish::GetWSDLForPortType(const std::string& PortType) {
    soap::TInvokableClassRegistry::Found found = soap::InvRegistry().InterfaceByName({}, base::Utf8ToCp1252(PortType));
    if (!found.Info) return {};
    if (PortAddresses.empty() && !ScriptBaseURL.empty()) {
        TPortList ports = PortListFor(ScriptBaseURL, base::Utf8ToCp1252(PortType));
        return BuildWSDLDocument(*found.Info, TargetNamespace, AllToUtf8(ports.Addresses), AllToUtf8(ports.Names));
    }
    return BuildWSDLDocument(*found.Info, TargetNamespace, PortAddresses, PortNames);
}

std::vector<std::string> TWSDLPublish::GetTypeSystemsList() {
    std::vector<std::string> namespaces;
    for (const soap::TRemRegEntry& entry : soap::RemTypeRegistry().Entries())
        if (std::find(namespaces.begin(), namespaces.end(), entry.URI) == namespaces.end())
            namespaces.push_back(entry.URI);
    return namespaces;
}

std::string TWSDLPublish::GetXSDForTypeSystem(const std::string& TypeSystem) {
    std::vector<soap::TRemRegEntry> entries = soap::RemTypeRegistry().Entries();
    if (!HasNamespace(entries, TypeSystem)) return {};
    xml::Document document("ns");
    xml::Node& schema = document.CreateDocumentElement(soap::kXMLSchemaNamespace, "schema", "xs");
    // The XML Schema's own types are built in: a schema may not redefine
    // them, nor claim the XML Schema namespace as its target.
    if (!IsXMLSchemaNamespace(TypeSystem)) WriteTypeSystem(schema, entries, TypeSystem);
    xml::WriteOptions options;
    options.Indent = true;
    options.Encoding = "utf-8";
    return document.Write(options);
}

void* TWSDLPublish::GetInterface(const soap::TGUID& iid) {
    if (iid == IID_IWSDLPublish) return static_cast<IWSDLPublish*>(this);
    return TInvokableClass::GetInterface(iid);
}

const soap::TClassInfo& TWSDLPublish::ClassType() const noexcept { return ClassInfo_TWSDLPublish; }

}  // namespace publish
