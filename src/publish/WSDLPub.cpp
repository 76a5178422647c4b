#include "publish/WSDLPub.h"

#include <cstdint>
#include <exception>
#include <memory>

#include "base/SysUtils.h"
#include "publish/IniFiles.h"
#include "publish/WebServExp.h"
#include "web/ContentTypes.h"
#include "web/WebModule.h"
#include "xml/XMLDoc.h"

namespace publish {

namespace {

constexpr std::string_view kWSILNamespace = "http://schemas.xmlsoap.org/ws/2001/10/inspection/";
constexpr std::string_view kWSDLNamespace = "http://schemas.xmlsoap.org/wsdl/";

TProgramNames& ProgramNamesStore() noexcept {
    static TProgramNames names;
    return names;
}

// A wide-string argument as the converter stored it; a missing one reads empty.
std::string WideArg(soap::TInvContext& context, std::size_t index) {
    if (index >= context.ArgCount()) return {};
    const std::string* text = std::get_if<std::string>(&context.Arg(index));
    return text ? *text : std::string();
}

IWSDLPublish& Target(void* intf) { return *static_cast<IWSDLPublish*>(intf); }

// A document whose root element declares `namespaceURI` as the default
// namespace, so the root and its children in that namespace go unprefixed.
xml::Node& CreateDefaultNamespaceRoot(xml::Document& document, std::string_view namespaceURI,
                                      std::string_view localName) {
    xml::Node& root = document.CreateDocumentElement({}, localName);
    root.DeclareNamespace({}, namespaceURI);
    return root;
}

// The XML name of a type as the pages show it: "????" when the type
// registry has none.
std::string XmlTypeName(const soap::TTypeInfo* info) {
    std::string uri, name;
    if (info && soap::RemTypeRegistry().TypeInfoToXSD(*info, uri, name)) return sys::Ansi(name);
    return "????";
}

std::string_view KindText(soap::TTypeKind kind) noexcept {
    switch (kind) {
        case soap::tkUnknown: return "(tkUnknown)";
        case soap::tkInteger: return "(tkInteger)";
        case soap::tkChar: return "(tkChar)";
        case soap::tkEnumeration: return "(tkEnumeration)";
        case soap::tkFloat: return "(tkFloat)";
        case soap::tkString: return "(tkString)";
        case soap::tkSet: return "(tkSet)";
        case soap::tkClass: return "";
        case soap::tkMethod: return "(tkMethod)";
        case soap::tkWChar: return "(tkWChar)";
        case soap::tkLString: return "(tkLString)";
        case soap::tkWString: return "(tkWString)";
        case soap::tkVariant: return "(tkVariant)";
        case soap::tkArray: return "(tkArray)";
        case soap::tkRecord: return "(tkRecord)";
        case soap::tkInterface: return "(tkInterface)";
        case soap::tkInt64: return "(tkInt64)";
        case soap::tkDynArray: return "(tkDynArray)";
    }
    return "(tkUnknown)";
}

void AppendSectionRow(std::string& out, std::string_view title) {
    out += "<tr><td width=\"1%\" class=\"Info\">&nbsp;</td><td width=\"99%\" class=\"Info\">\r\n";
    out += title;
    out += "</td></tr>\r\n<tr><td>&nbsp;</td><td>&nbsp;</td></tr>\r\n";
}

std::string Signature(const soap::TIntfMethEntry& method) {
    std::string params;
    bool first = true;
    for (const soap::TIntfParamEntry& param : method.Params) {
        if (!param.Info) continue;
        params += "<span class=\"MethName\">";
        if (!first) params += ", ";
        first = false;
        params += "</span><span class=\"ParmName\">";
        params += XmlTypeName(param.Info);
        params += "</span><span class=\"MethName\">&nbsp;";
        params += param.Name;
        params += "</span>";
    }
    std::string out;
    out.reserve(96 + params.size() + method.Name.size());
    out += "<span class=\"MethName\">";
    out += method.Name;
    out += "(</span>";
    out += params;
    out += "<span class=\"MethName\">)</span>";
    return out;
}

std::string ResultText(const soap::TIntfMethEntry& method) {
    if (!method.ResultInfo) return "void ";
    return XmlTypeName(method.ResultInfo) + " ";
}

std::string ServiceListing(std::string_view base, std::string_view intf) {
    std::vector<soap::InvRegIntfEntry> interfaces = PublishedInterfaces();
    if (interfaces.empty()) return {};
    bool detail = false;
    if (!intf.empty())
        for (const auto& entry : interfaces)
            if (entry.Name == intf) detail = true;

    const std::string htmlBase = sys::HtmlEscape(base);
    const std::string& programName = ProgramNames().BaseName;
    std::string out;
    out.reserve(4096);
    out += "<br><table width=\"100%\" border=0 cellpadding=1 cellspacing=0>\r\n";
    if (detail) {
        std::string title;
        title += "<a href=\"";
        title += htmlBase;
        title += "\">";
        title += programName;
        title += "</a>&nbsp;&gt;&nbsp;<span class=\"Off\">";
        title += intf;
        title += "</span>";
        AppendSectionRow(out, title);
    } else {
        AppendSectionRow(out, programName + " - Types de port :");
    }

    for (const auto& entry : interfaces) {
        if (detail && entry.Name != intf) continue;
        const soap::TIntfTypeInfo& info = *entry.Info;
        std::string_view name = info.Name;
        out += "<tr><td width=\"1%\">&nbsp;</td><td width=\"99%\"><ul>";
        if (detail) {
            out += "<li>\r\n<span class=\"IntfName\">";
            out += name;
            out += "</span>\r\n";
        } else {
            out += "<li>\r\n<a class=\"IntfName\" href=\"";
            out += htmlBase;
            out += "?intf=";
            out += name;
            out += "\">";
            out += name;
            out += "</a>\r\n";
        }
        out += "<span class=\"WSDL\">[</span><a class=\"WSDL\" href=\"";
        out += htmlBase;
        out += "/wsdl/";
        out += name;
        out += "\">WSDL</a><span class=\"WSDL\">]</span>\r\n";
        if (detail) {
            out += "&nbsp;<span class=\"Namespace\">(";
            out += sys::Ansi(soap::InvRegistry().NamespaceOfGuid(entry.GUID));
            out += ")</span>\r\n";
        }
        if (!entry.Documentation.empty()) {
            out += "<table><tr><td width=\"2%\">&nbsp;</td><td>\r\n<span class=\"Tip\">";
            out += entry.Documentation;
            out += "</span></td></tr></table>\r\n";
        }
        if (!info.Methods.empty()) {
            if (detail) {
                out += "<table>\r\n";
                for (const auto& method : info.Methods) {
                    out += "<tr><td width=\"10%\" class=\"MethName\">&nbsp;</td><td class=\"ParmName\">";
                    out += ResultText(method);
                    out += "</td><td>";
                    out += Signature(method);
                    out += "</td></tr>\r\n";
                }
                out += "</table>\r\n";
            } else {
                for (const auto& method : info.Methods) {
                    out += "<ul><li><span class=\"MethName\">";
                    out += method.Name;
                    out += "</span></li></ul>";
                }
            }
        }
        out += "</li></ul></td></tr>";
    }

    if (!detail) {
        std::string title = "WSIL :&nbsp;&nbsp;<span class=\"Tip\">Lien vers document de services WS-Inspection <a href=\"";
        title += htmlBase;
        title += "/inspection.wsil\">ici</a></span>";
        AppendSectionRow(out, title);
    }
    out += "</table>";
    return out;
}

std::string Head(std::string_view opening, bool zeroMargins, std::string_view closing) {
    std::string_view css = Stylesheet(zeroMargins);
    std::string out;
    out.reserve(opening.size() + css.size() + closing.size() + 32);
    out += opening;
    out += "<style type=\"text/css\"><!--\r\n";
    out += css;
    out += "--></style>\r\n";
    out += closing;
    return out;
}

void AppendCell(std::vector<std::string>& lines, std::string_view className, std::string_view text) {
    std::string cell;
    cell.reserve(24 + className.size() + text.size());
    cell += "<td class=\"";
    cell += className;
    cell += "\">";
    cell += text;
    cell += "</td>";
    lines.push_back(std::move(cell));
}

std::string TitleBand(std::string_view programName, std::string_view title) {
    std::string out =
        "<table class=\"MainBkgnd\" border=0 cellpadding=0 cellspacing=0 width=\"100%\"><tr><td>&nbsp;</td></tr>"
        "<tr><td class=\"h1Style\" align=\"center\">";
    out += programName;
    out += " - ";
    out += title;
    out += "</td></tr></table>";
    return out;
}

}  // namespace

// --- Start-up ---------------------------------------------------------------

TProgramNames ProgramNamesOf(std::string_view executablePath) {
    std::size_t slash = executablePath.rfind('/');
    std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = executablePath.rfind('.');
    std::string_view stem =
        dot == std::string_view::npos || dot < fileStart ? executablePath : executablePath.substr(0, dot);
    TProgramNames names;
    names.ExecutablePath = std::string(executablePath);
    names.BaseName = std::string(stem.substr(fileStart));
    names.PortListFileName = std::string(stem) + "_WSDLADMIN.INI";
    return names;
}

const TProgramNames& ProgramNames() noexcept { return ProgramNamesStore(); }

std::string WSDLPublishSoapAction() { return std::string(soap::kPlatformTypeNamespace) + "-IWSDLPublish"; }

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
    ProgramNamesStore() = ProgramNamesOf(executablePath);
    static bool registered = false;
    if (registered) return;
    registered = true;
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    registry.AddInterfaceEntry(TypeInfo_IWSDLPublish, soap::kPlatformTypeNamespace, {},
                               sys::Ansi("Liste tous les types de port publiés par ce service"));
    registry.SetRegisteredSoapAction(TypeInfo_IWSDLPublish, WSDLPublishSoapAction());
    registry.AddClassEntry(ClassInfo_TWSDLPublish);
}

// --- Shared pieces ----------------------------------------------------------

std::string ScriptBaseURL(web::TWebRequest& Request, TSOAPPublishOptions options) {
    long long port = Request.ServerPort();
    std::string host = Request.Host();
    std::string script = Request.ScriptName();
    std::string out;
    out.reserve(16 + host.size() + script.size());
    if (port == 443 || (options & poPublishLocationAsSecure)) {
        out += "https://";
        out += host;
    } else if (port != 80 && host.find(':') == std::string::npos) {
        out += "http://";
        out += host;
        out += ':';
        out += sys::IntToStr(port);
    } else {
        out += "http://";
        out += host;
    }
    out += script;
    return out;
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

std::string_view Stylesheet(bool zeroMargins) noexcept {
#define HELLO_FONT "font-family: Verdana, Arial, Helvetica, sans-serif; "
#define HELLO_RULES                                                                                          \
    "h1 {color: #333333; font-style: normal; font-weight: bold; font-size: 18pt}\r\n"                         \
    "h2 {color: #333333; font-style: normal; font-weight: bold; font-size: 14pt}\r\n"                         \
    "h3 {color: #333333; font-style: normal; font-weight: bold; font-size: 12pt}\r\n"                         \
    ".h1Style {color: #333333; font-size: 18pt; font-style: normal; font-weight: bold}\r\n"                   \
    ".TblRow {" HELLO_FONT "color: #333333; font-size: 10pt; font-weight: normal}\r\n"                        \
    ".TblRow1 {" HELLO_FONT "color: #333333; background-color: #f5f5dc; font-size: 9pt; font-weight: normal}\r\n" \
    ".TblRow0 {" HELLO_FONT "color: #333333; background-color: #d9d4aa; font-size: 9pt; font-weight: normal}\r\n" \
    ".TblHdr {" HELLO_FONT "color: #CCCC99; background-color: #333333; font-size: 10pt; font-weight: bold; text-align: center}\r\n" \
    ".IntfName {" HELLO_FONT "color: #660000; font-size: 10pt; font-weight: bold}\r\n"                        \
    ".MethName {" HELLO_FONT "color: #333333; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n"  \
    ".ParmName {" HELLO_FONT "color: #333333; font-size: 8pt; text-decoration: none}\r\n"                     \
    ".Namespace {" HELLO_FONT "color: #333333; font-size: 9pt; font-style: italic}\r\n"                       \
    ".WSDL {" HELLO_FONT "color: #990000; font-size: 8pt; font-weight: bold}\r\n"                             \
    ".MainBkgnd {background-color: #d9d4aa}\r\n"                                                              \
    ".Info {" HELLO_FONT "font-size: 12pt; font-weight: bold}\r\n"                                            \
    ".NavBar {" HELLO_FONT "color: #660000; background-color: #f5f5dc; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n" \
    ".Off {color: #A0A0A0}\r\n"                                                                               \
    ".Tip {" HELLO_FONT "color: #666666; font-weight: normal; font-size: 9pt}\r\n"
    static constexpr std::string_view kZeroMargins =
        "body {" HELLO_FONT "font-size: 9pt; margin-left: 0px; margin-top: 0px; margin-right: 0px}\r\n" HELLO_RULES;
    static constexpr std::string_view kPlain = "body {" HELLO_FONT "font-size: 9pt}\r\n" HELLO_RULES;
#undef HELLO_RULES
#undef HELLO_FONT
    return zeroMargins ? kZeroMargins : kPlain;
}

std::string ServiceInfoHead(std::string_view title, std::string_view scriptBaseURL) {
    std::string opening = "<html><head><META name=\"serviceInspection\" content=\"";
    opening += sys::HtmlEscape(scriptBaseURL);
    opening += "/inspection.wsil\"><title>";
    opening += title;
    opening += "</title></head>";
    return Head(opening, true, "<body>");
}

std::string PortTypeListHead(std::string_view title) {
    std::string opening = "<html><head><title>";
    opening += title;
    opening += "</title></head>";
    return Head(opening, true, "<body>");
}

std::string ErrorPageHead() { return Head("<html><head></head>", false, "<body><h1>"); }

// --- The service information page and the inspection document ---------------

std::string RegisteredTypesTable() {
    std::vector<soap::TRemRegEntry> entries = soap::RemTypeRegistry().Entries();
    if (entries.empty()) return {};
    std::string out;
    out.reserve(512 + entries.size() * 320);
    out += "<a name=\"types\"></a><center><h3>Registered Types</h3><table cellpadding=2 cellspacing=1 border=0>"
           "<tr><td class=\"TblHdr\">Type</td><td class=\"TblHdr\">XML Name</td><td class=\"TblHdr\">Namespace</td>"
           "<td class=\"TblHdr\">Class</td><td class=\"TblHdr\">Address</td><td class=\"TblHdr\">ExtName</td></tr>";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const soap::TRemRegEntry& entry = entries[i];
        const soap::TTypeInfo* info = entry.ClassType;
        std::string_view rowClass = i % 2 == 0 ? "TblRow1" : "TblRow0";
        auto cell = [&](std::string_view text) {
            out += "<td class=\"";
            out += rowClass;
            out += "\">";
            out += text;
            out += "</td>";
        };
        out += "<tr>";
        cell(info ? info->Name : std::string_view());
        cell(sys::Ansi(entry.Name));
        cell(sys::Ansi(entry.URI));
        std::string kind(info ? KindText(info->Kind) : KindText(soap::tkUnknown));
        kind += ' ';
        if (info && info->Kind == soap::tkClass) kind += info->Name;
        cell(kind);
        // The record's address: it identifies the type for the life of the process.
        cell(sys::IntToStr(static_cast<long long>(reinterpret_cast<std::uintptr_t>(info))));
        cell(sys::Ansi(entry.ExtName));
        out += "</tr>";
    }
    out += "</table></center>";
    return out;
}

std::string ServiceInfoPage(std::string_view scriptBaseURL, std::string_view intf, bool withTypes) {
    std::string types;
    if (withTypes) {
        try {
            types = RegisteredTypesTable();
        } catch (const std::exception&) {
            // The table is an extra; the page goes out without it.
            types.clear();
        }
    }
    const std::string& programName = ProgramNames().BaseName;
    std::string listing = ServiceListing(scriptBaseURL, intf);
    std::string out = ServiceInfoHead(programName, scriptBaseURL);
    out.reserve(out.size() + 256 + listing.size() + types.size());
    out += TitleBand(programName, "Page Infos service");
    out += listing;
    out += types;
    out += "</body></html>";
    return out;
}

std::string InspectionDocument(std::string_view scriptBaseURL) {
    xml::Document document;
    xml::Node& root = CreateDefaultNamespaceRoot(document, kWSILNamespace, "inspection");
    for (const auto& entry : PublishedInterfaces()) {
        xml::Node& service = root.AppendElement(kWSILNamespace, "service");
        service.AppendElement(kWSILNamespace, "abstract").AppendText(sys::AnsiToUtf8(entry.Documentation));
        service.AppendElement(kWSILNamespace, "name")
            .AppendText(entry.ExtName.empty() ? sys::AnsiToUtf8(entry.Name) : entry.ExtName);
        xml::Node& description = service.AppendElement(kWSILNamespace, "description");
        description.SetAttribute({}, "referencedNamespace", kWSDLNamespace);
        std::string location(scriptBaseURL);
        location += "/wsdl/";
        location += entry.Name;
        description.SetAttribute({}, "location", sys::AnsiToUtf8(location));
    }
    return document.Write();
}

// --- The publishing service -------------------------------------------------

std::vector<std::string> TWSDLPublish::GetPortTypeList() {
    soap::TInvokableClassRegistry& registry = soap::InvRegistry();
    std::vector<std::string> names;
    std::size_t count = registry.GetInterfaceCount();
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) names.push_back(sys::AnsiToUtf8(registry.GetInterface(i).Name));
    return names;
}

std::string TWSDLPublish::GetWSDLForPortType(const std::string& PortType) {
    soap::TInvokableClassRegistry::Found found = soap::InvRegistry().InterfaceByName({}, sys::Ansi(PortType));
    if (!found.Info) return {};
    if (PortAddresses.empty() && !ScriptBaseURL.empty()) {
        TPortList ports = PortListFor(ScriptBaseURL, sys::Ansi(PortType));
        std::vector<std::string> names, addresses;
        for (const std::string& name : ports.Names) names.push_back(sys::AnsiToUtf8(name));
        for (const std::string& address : ports.Addresses) addresses.push_back(sys::AnsiToUtf8(address));
        return BuildWSDLDocument(*found.Info, TargetNamespace, addresses, names);
    }
    return BuildWSDLDocument(*found.Info, TargetNamespace, PortAddresses, PortNames);
}

TPortList PortListFor(std::string_view scriptBaseURL, std::string_view name) {
    std::string iniText;
    TPortList ports;
    if (ReadPortListFile(ProgramNames().PortListFileName, iniText)) ports = SectionPorts(iniText, name);
    if (ports.Addresses.empty()) {
        ports.Names.assign(1, std::string(name) + "Port");
        std::string address(scriptBaseURL);
        address += "/soap/";
        address += name;
        ports.Addresses.assign(1, std::move(address));
    }
    return ports;
}

std::vector<std::string> TWSDLPublish::GetTypeSystemsList() {
    std::vector<std::string> namespaces;
    for (const soap::TRemRegEntry& entry : soap::RemTypeRegistry().Entries()) {
        bool seen = false;
        for (const std::string& known : namespaces)
            if (known == entry.URI) seen = true;
        if (!seen) namespaces.push_back(entry.URI);
    }
    return namespaces;
}

std::string TWSDLPublish::GetXSDForTypeSystem(const std::string& TypeSystem) {
    std::vector<soap::TRemRegEntry> entries = soap::RemTypeRegistry().Entries();
    bool known = false;
    for (const auto& entry : entries)
        if (entry.URI == TypeSystem) known = true;
    if (!known) return {};

    xml::WriteOptions options;
    options.Indent = true;
    options.Encoding = "utf-8";
    xml::Document document("ns");
    xml::Node& schema = document.CreateDocumentElement(soap::kXMLSchemaNamespace, "schema", "xs");
    // The XML Schema's own types are built in: a schema may not redefine
    // them, nor claim the XML Schema namespace as its target.
    if (TypeSystem == soap::kXMLSchemaNamespace || TypeSystem == soap::kXMLSchema1999Namespace ||
        TypeSystem == soap::kXMLSchema2000Namespace)
        return document.Write(options);

    // A schema of the namespace's structured types; simple types map onto
    // the XML Schema's own and need no definition.
    schema.SetAttribute({}, "targetNamespace", TypeSystem);
    schema.DeclareNamespace({}, TypeSystem);
    // Arrays are SOAP-encoded arrays, and a schema may only refer to the
    // namespaces it imports.
    bool hasArray = false;
    for (const auto& entry : entries)
        if (entry.URI == TypeSystem && entry.ClassType && entry.ClassType->Kind == soap::tkDynArray) hasArray = true;
    if (hasArray) {
        schema.DeclareNamespace("soapenc", soap::kSoapEncodingNamespace);
        schema.AppendElement(soap::kXMLSchemaNamespace, "import", "xs")
            .SetAttribute({}, "namespace", soap::kSoapEncodingNamespace);
    }
    std::vector<const soap::TTypeInfo*> written;
    for (const auto& entry : entries) {
        const soap::TTypeInfo* info = entry.ClassType;
        if (entry.URI != TypeSystem || !info) continue;
        bool again = false;
        for (const auto* done : written)
            if (done == info) again = true;
        if (again) continue;
        written.push_back(info);
        if (info->Kind == soap::tkDynArray) {
            std::string elementURI, elementName = "anyType";
            std::string elementPrefix = "xs";
            if (info->ElementType && soap::RemTypeRegistry().TypeInfoToXSD(*info->ElementType, elementURI, elementName))
                elementPrefix = schema.PrefixFor(elementURI);
            const std::string soapencPrefix = "soapenc";
            xml::Node& type = schema.AppendElement(soap::kXMLSchemaNamespace, "complexType", "xs");
            type.SetAttribute({}, "name", entry.Name);
            xml::Node& restriction = type.AppendElement(soap::kXMLSchemaNamespace, "complexContent", "xs")
                                         .AppendElement(soap::kXMLSchemaNamespace, "restriction", "xs");
            restriction.SetAttribute({}, "base", soapencPrefix + ":Array");
            xml::Node& attribute = restriction.AppendElement(soap::kXMLSchemaNamespace, "attribute", "xs");
            attribute.SetAttribute({}, "ref", soapencPrefix + ":arrayType");
            attribute.DeclareNamespace("n1", kWSDLNamespace);
            std::string arrayType = elementPrefix.empty() ? elementName : elementPrefix + ":" + elementName;
            attribute.SetAttribute(kWSDLNamespace, "arrayType", arrayType + "[]");
        } else if (info->Kind == soap::tkClass) {
            xml::Node& type = schema.AppendElement(soap::kXMLSchemaNamespace, "complexType", "xs");
            type.SetAttribute({}, "name", entry.Name);
            type.AppendElement(soap::kXMLSchemaNamespace, "sequence", "xs");
        } else if (info->Kind == soap::tkEnumeration) {
            xml::Node& type = schema.AppendElement(soap::kXMLSchemaNamespace, "simpleType", "xs");
            type.SetAttribute({}, "name", entry.Name);
            type.AppendElement(soap::kXMLSchemaNamespace, "restriction", "xs").SetAttribute({}, "base", "xs:string");
        }
    }
    return document.Write(options);
}

void* TWSDLPublish::GetInterface(const soap::TGUID& iid) {
    if (iid == IID_IWSDLPublish) return static_cast<IWSDLPublish*>(this);
    return TInvokableClass::GetInterface(iid);
}

const soap::TClassInfo& TWSDLPublish::ClassType() const noexcept { return ClassInfo_TWSDLPublish; }

// --- The "/wsdl" paths ------------------------------------------------------

std::string InterfaceNotFoundPage(std::string_view name) {
    std::string out = "<html><head></head><body><h1>Erreur rencontr&eacute;e</h1><P>Interface ";
    out += sys::HtmlEscape(name);
    out += " non trouv&eacute;e</P></body></html>";
    return out;
}

std::string PublisherErrorPage(std::string_view message, std::string_view className) {
    std::string out = ErrorPageHead();
    out += "Erreur : ";
    out += sys::HtmlEscape(message);
    out += '/';
    out += className;
    out += "</h1></body></html>";
    return out;
}

std::vector<std::string> PortTypeListLines(std::string_view pageURL) {
    const std::string& programName = ProgramNames().BaseName;
    std::vector<std::string> lines;
    lines.reserve(32);
    lines.push_back(PortTypeListHead(programName) + TitleBand(programName, "Liste de services Web"));
    lines.emplace_back("<center><br>");
    lines.emplace_back("<table border=1 cellspacing=1 cellpadding=2 >");
    lines.emplace_back("<tr>");
    AppendCell(lines, "TblHdr", "Type de port");
    AppendCell(lines, "TblHdr", "URI d'espace de nommage");
    AppendCell(lines, "TblHdr", "Documentation");
    AppendCell(lines, "TblHdr", "WSDL");
    lines.emplace_back("</tr>");
    for (const auto& entry : PublishedInterfaces()) {
        lines.emplace_back("<tr>");
        AppendCell(lines, "TblRow", entry.Name);
        AppendCell(lines, "TblRow", sys::Ansi(entry.Namespace));
        AppendCell(lines, "TblRow", entry.Documentation.empty() ? std::string_view("&nbsp;") : entry.Documentation);
        std::string target(pageURL);
        target += '/';
        target += entry.Name;
        std::string link = "<a href=\"";
        link += sys::HtmlEscape(target);
        link += "\">";
        link += entry.Name;
        link += "</a>";
        AppendCell(lines, "TblRow", link);
        lines.emplace_back("</tr>");
    }
    lines.emplace_back("</table>");
    lines.emplace_back("</center>");
    lines.emplace_back("</body></html>");
    return lines;
}

TWSDLHTMLPublish::TWSDLHTMLPublish(std::string name)
    : web::TWebDispatchComponent(std::move(name), web::mtAny, "wsdl*") {}

TWSDLHTMLPublish::~TWSDLHTMLPublish() = default;

void TWSDLHTMLPublish::PreparePublishingService(TWSDLPublish& service, web::TWebRequest& Request) const {
    service.TargetNamespace = m_targetNamespace.empty() ? std::string(kDefaultTargetNamespace) : m_targetNamespace;
    service.ScriptBaseURL = ScriptBaseURL(Request, m_publishOptions);
}

void TWSDLHTMLPublish::DescribeServices(sys::TObject*, web::TWebRequest& Request, web::TWebResponse& Response,
                                        bool& Handled) {
    std::string base = ScriptBaseURL(Request, m_publishOptions);
    if (sys::SameText(Request.PathInfo(), "/inspection.wsil")) {
        Response.SetContentType(std::string(web::kXmlContentType));
        Response.SetContent(InspectionDocument(base));
        Handled = true;
        return;
    }
    // A faulty escape in the query stops the decoding there; the page is
    // built from the fields decoded before it.
    try {
        (void)Request.QueryField("types");
    } catch (const std::exception&) {
    }
    bool withTypes = Request.QueryField("types") == "1";
    std::string intf = Request.QueryField("intf");
    Response.SetContent(ServiceInfoPage(base, intf, withTypes));
    Handled = true;
}

bool TWSDLHTMLPublish::DispatchRequest(sys::TObject*, web::TWebRequest& Request, web::TWebResponse& Response) {
    int status = 200;
    try {
        std::string base = ScriptBaseURL(Request, m_publishOptions);
        std::string path = Request.PathInfo();
        if (!path.empty() && path.back() == '/') path.pop_back();
        std::size_t last = path.rfind('/');
        std::string_view pathView = path;
        std::string_view lastSegment = last == std::string::npos ? pathView : pathView.substr(last + 1);
        std::string_view parent = last == std::string::npos ? std::string_view() : pathView.substr(0, last);
        std::size_t parentLast = parent.rfind('/');
        std::string_view parentSegment = parentLast == std::string_view::npos ? parent : parent.substr(parentLast + 1);

        const std::string html(web::kHtmlContentType);
        std::string contentType;
        std::vector<std::string> lines;
        if (lastSegment == "wsdl") {
            lines = PortTypeListLines(base + path);
            contentType = html;
        } else if (lastSegment == "admin") {
            status = 403;
            lines.emplace_back(kForbiddenPage);
            contentType = html;
        } else if (parentSegment == "wsdl") {
            TWSDLPublish publisher;
            publisher.TargetNamespace =
                m_targetNamespace.empty() ? std::string(kDefaultTargetNamespace) : m_targetNamespace;
            TPortList ports = PortListFor(base, lastSegment);
            for (std::string& name : ports.Names) publisher.PortNames.push_back(sys::AnsiToUtf8(name));
            for (std::string& address : ports.Addresses) publisher.PortAddresses.push_back(sys::AnsiToUtf8(address));
            std::string document = publisher.GetWSDLForPortType(sys::AnsiToUtf8(lastSegment));
            if (!document.empty()) {
                lines.push_back(std::move(document));
                contentType = web::kXmlContentType;
            } else {
                // A WSDL client must not take the page for a document.
                status = 404;
                lines.push_back(InterfaceNotFoundPage(lastSegment));
                contentType = html;
            }
        } else if (parentSegment == "admin") {
            status = 403;
            lines.emplace_back(kForbiddenPage);
            contentType = html;
        }
        // Any other path: no line and no content type, so no header names one.

        std::size_t size = 0;
        for (const std::string& line : lines) size += line.size() + 2;
        std::string content;
        content.reserve(size);
        for (const std::string& line : lines) {
            content += line;
            content += "\r\n";
        }
        Response.SetStatusCode(status);
        Response.SetContentType(contentType);
        Response.SetContent(std::move(content));
    } catch (const sys::Exception& e) {
        // A failure, not a page a client may take for an answer.
        Response.SetStatusCode(500);
        Response.SetContentType(std::string(web::kHtmlContentType));
        Response.SetContent(PublisherErrorPage(e.Message(), e.ClassName()));
    } catch (...) {
        Response.SetStatusCode(500);
        Response.SetContentType(std::string(web::kHtmlContentType));
        Response.SetContent(ErrorPageHead() + "Erreur inconnue</h1></body></html>");
    }
    return true;
}

}  // namespace publish
