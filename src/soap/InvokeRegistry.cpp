#include "soap/InvokeRegistry.h"

#include <utility>

#include "base/ProcessLifetime.h"
#include "soap/XSBinary.h"
#include "soap/XSDateTime.h"
#include "soap/XSNumbers.h"

namespace soap {

ERemotableException::ERemotableException(std::string message, std::string faultCode, std::string faultActor)
    : base::Exception(std::move(message)), m_faultCode(std::move(faultCode)), m_faultActor(std::move(faultActor)) {}
ERemotableException::ERemotableException(base::Utf8Text message, std::string faultCode, std::string faultActor)
    : base::Exception(std::move(message)), m_faultCode(std::move(faultCode)), m_faultActor(std::move(faultActor)) {}

// Registry lookups compare the address of a TypeRecord, not its contents, so a type must be
// represented by one shared record. A copy with the same name and kind would not be found.
const TypeRecord kRemotableExceptionType{"ERemotableException", tkClass, nullptr, "InvokeRegistry"};

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// The class's own interface table, or its parent's when it has none; nullptr
// when neither has one. Only one level up counts, as the registry defines it.
const std::vector<Guid>* InterfaceTable(const ClassRecord& classType) noexcept {
    // A non-empty table of the class hides its parent's altogether: with {A} on the class and {B}
    // on the parent, only A counts. The result points into the class record and is not a copy.
    if (!classType.Interfaces.empty()) return &classType.Interfaces;
    if (classType.Parent && !classType.Parent->Interfaces.empty()) return &classType.Parent->Interfaces;
    return nullptr;
}

bool ListsGuid(const ClassRecord& classType, const Guid& guid) noexcept {
    const std::vector<Guid>* table = InterfaceTable(classType);
    if (!table) return false;
    for (const Guid& iid : *table)
        if (iid == guid) return true;
    return false;
}

// Unlike InterfaceTable, this walks the whole parent chain, and it starts at the class itself, so
// the invokable base class counts as its own descendant. Records are compared by address.
bool DescendsFromInvokable(const ClassRecord& classType) noexcept {
    for (const ClassRecord* c = &classType; c; c = c->Parent)
        if (c == &kInvokableClassRecord) return true;
    return false;
}

// The text before the first "#" (all of it when there is none).
std::string_view CutAtHash(std::string_view text) noexcept { return text.substr(0, text.find('#')); }

// Returns the first match, as a pointer into the map. It is valid only while the map is unchanged,
// so callers copy the text out before they release the lock.
const ExtNameMapItem* FindByName(const std::vector<ExtNameMapItem>& map, std::string_view name) noexcept {
    for (const ExtNameMapItem& item : map)
        if (base::EqualsIgnoreCase(item.Name, name)) return &item;
    return nullptr;
}

// Unit and interface names, and the SOAPActions registered at start-up, are
// plain ASCII, which reads the same as 8-bit text: only other texts need
// converting, and start-up is spared the conversion.
std::string ToCp1252(std::string_view wide) {
    // The cast matters: where char is signed, bytes from 0x80 up are negative and would not pass
    // the comparison without it.
    for (char c : wide)
        if (static_cast<unsigned char>(c) >= 0x80) return base::Utf8ToCp1252(wide);
    return std::string(wide);
}

// The platform's built-in mappings. A handful only: each costs every process
// its start-up. The 8-bit string type comes first so that it is known as
// "string" whatever else it is registered as.
constexpr TRemotableTypeRegistry::StaticMapping kBuiltInMappings[] = {
    {&kStringType, kXMLSchemaNamespace, "string"},
    {&kStringType, kXMLSchemaNamespace, "normalizedString"},
    {&kWideStringType, kXMLSchemaNamespace, "string"},
    {&kIntegerType, kXMLSchemaNamespace, "int"},
    {&kInt64Type, kXMLSchemaNamespace, "long"},
    {&kBooleanType, kXMLSchemaNamespace, "boolean"},
    {&kDoubleType, kXMLSchemaNamespace, "double"},
    {&kWideStringArrayType, kPlatformTypeNamespace, "TWideStringDynArray"},
};

struct Registries {
    TInvokableClassRegistry Invokable;
    TRemotableTypeRegistry Remotable{kBuiltInMappings};
};

Registries& TheRegistries() {
    static base::ProcessLifetime<Registries> registries;
    return registries.Get();
}

void FillEntry(InvRegIntfEntry& entry, const InterfaceDescription& info, std::string_view namespaceURI,
               std::string_view wsdlEncoding, std::string_view documentation, std::string_view extName) {
    entry.GUID = info.GUID;
    entry.Info = &info;
    entry.Name = info.Name;
    entry.UnitName = info.UnitName;
    entry.Documentation = documentation;
    entry.WSDLEncoding = wsdlEncoding;
    entry.ExtName = extName;
    if (!namespaceURI.empty()) {
        entry.Namespace = namespaceURI;
        entry.InvokeOptions |= ioHasNamespace;
    } else {
        // Unit and interface names are ASCII identifiers, so 8-bit and wide
        // text agree here.
        entry.Namespace.reserve(5 + entry.UnitName.size() + entry.Name.size());
        entry.Namespace += "urn:";
        entry.Namespace += entry.UnitName;
        entry.Namespace += '-';
        entry.Namespace += entry.Name;
    }
}

}  // namespace

std::string_view UnquotedSoapAction(std::string_view soapAction) noexcept {
    if (!soapAction.empty() && soapAction.front() == '"') soapAction.remove_prefix(1);
    // Emptiness is tested again because removing the leading quote may have used up the text, and
    // back() on an empty view is undefined.
    if (!soapAction.empty() && soapAction.back() == '"') soapAction.remove_suffix(1);
    return soapAction;
}

bool IsEmptySoapAction(std::string_view soapAction) noexcept {
    // The size test sets a lone quote apart: it also unquotes to nothing, but only an empty text
    // or exactly two quotes count as empty here.
    return soapAction.empty() || (soapAction.size() == 2 && UnquotedSoapAction(soapAction).empty());
}

// --- Invocation registry ---------------------------------------------------

// Room for what a start-up registers, so that filling the lists does not
// move the entries around in every process.
TInvokableClassRegistry::TInvokableClassRegistry() {
    m_interfaces.reserve(4);
    m_classes.reserve(4);
}

// Matches the address of the description, so two descriptions with the same name or GUID remain
// separate entries. The pointer returned goes stale when a later registration makes the vector
// grow, so it must not be kept beyond the lock.
const InvRegIntfEntry* TInvokableClassRegistry::FindEntry(const InterfaceDescription& info) const noexcept {
    for (const InvRegIntfEntry& entry : m_interfaces)
        if (entry.Info == &info) return &entry;
    return nullptr;
}

InvRegIntfEntry* TInvokableClassRegistry::FindEntry(const InterfaceDescription& info) noexcept {
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting the const away is valid because this overload runs only on a non-const registry.
    return const_cast<InvRegIntfEntry*>(std::as_const(*this).FindEntry(info));
}

void TInvokableClassRegistry::AddInterfaceEntry(const InterfaceDescription& info, std::string_view namespaceURI,
                                                std::string_view wsdlEncoding, std::string_view documentation,
                                                std::string_view extName) {
    Lock lock(m_lock);
    if (FindEntry(info)) return;

    // Only the names and the GUID of the description are needed here, so
    // the method table is not copied into a metadata record. The entry is
    // filled where it lies (every process registers its interfaces anew),
    // and goes again when memory runs out before it is complete.
    InvRegIntfEntry& entry = m_interfaces.emplace_back();
    try {
        FillEntry(entry, info, namespaceURI, wsdlEncoding, documentation, extName);
    } catch (...) {
        m_interfaces.pop_back();
        throw;
    }
    for (const InvRegClassEntry& c : m_classes) {
        if (ListsGuid(*c.ClassType, entry.GUID)) {
            entry.Impl = c.ClassType;
            break;
        }
    }
}

void TInvokableClassRegistry::AddClassEntry(const ClassRecord& classType, ObjectMaker factory) {
    Lock lock(m_lock);
    const std::vector<Guid>* table = InterfaceTable(classType);
    // Checked before anything is stored, so a rejected class leaves the registry unchanged.
    if (!table)
        throw ETypeRegistryException(base::Format(
            base::Utf8ToCp1252("La classe invoquable %s n'implémente pas d'interface"), {classType.ClassName}));
    m_classes.push_back({&classType, factory});
    // Links the class to interfaces that are already registered. The test on Impl keeps a later
    // class from displacing an earlier one. Interfaces registered afterwards find the class
    // through m_classes.
    for (const Guid& iid : *table)
        for (InvRegIntfEntry& entry : m_interfaces)
            if (entry.GUID == iid && !entry.Impl) entry.Impl = &classType;
}

// Does nothing when the interface is unknown, so AddInterfaceEntry has to come first. Once the
// flag is set, FindInvocationTarget matches this text instead of the namespace, and SoapActionOf
// builds its answer from it.
void TInvokableClassRegistry::SetRegisteredSoapAction(const InterfaceDescription& info, std::string_view soapAction) {
    Lock lock(m_lock);
    if (InvRegIntfEntry* entry = FindEntry(info)) {
        entry->SOAPAction = ToCp1252(soapAction);
        entry->InvokeOptions |= ioHasRegisteredSoapAction;
    }
}

// Options accumulate by OR and are not cleared here, so passing ioDefault, which is 0, changes
// nothing. An unknown interface is ignored.
void TInvokableClassRegistry::AddInvokeOption(const InterfaceDescription& info, TIntfInvokeOption option) {
    Lock lock(m_lock);
    if (InvRegIntfEntry* entry = FindEntry(info)) entry->InvokeOptions |= option;
}

TInvokableClassRegistry::Target TInvokableClassRegistry::FindInvocationTarget(std::string_view path,
                                                                              std::string_view soapAction) const {
    Lock lock(m_lock);
    Target target;
    // Found can be true while ClassType is nullptr, when the interface has no implementing class
    // registered. Callers need to check both.
    auto found = [&target](const InvRegIntfEntry& entry) {
        target.Found = true;
        target.ClassType = entry.Impl;
        target.Info = entry.Info;
        return target;
    };
    if (!soapAction.empty()) {
        // Cutting at "#" makes every operation of an interface lead to the same entry: the header
        // "urn:Orders-IOrders#GetOrder", quoted or not, becomes urn:Orders-IOrders, which equals
        // the derived namespace. This comparison is case-sensitive, and the first entry that
        // matches wins.
        const std::string_view action = CutAtHash(UnquotedSoapAction(soapAction));
        for (const InvRegIntfEntry& entry : m_interfaces) {
            std::string_view key =
                (entry.InvokeOptions & ioHasRegisteredSoapAction) ? entry.SOAPAction : entry.Namespace;
            if (CutAtHash(key) == action) return found(entry);
        }
    }
    // Also reached when a SOAPAction was given but matched no entry, so an unknown action does not
    // by itself rule out a target.
    if (!path.empty()) {
        std::size_t slash = path.rfind('/');
        // "/soap/IOrders" gives "IOrders", and a path without a slash is used whole. Interface
        // names are compared ignoring case, unlike SOAPActions.
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        for (const InvRegIntfEntry& entry : m_interfaces)
            if (base::EqualsIgnoreCase(entry.Name, last)) return found(entry);
    }
    return target;
}

std::unique_ptr<TInvokableClass> TInvokableClassRegistry::NewInvocationObject(const ClassRecord& classType,
                                                                              const CallContext& call) const {
    Lock lock(m_lock);
    std::unique_ptr<TInvokableClass> object;
    bool madeByFactory = false;
    for (const InvRegClassEntry& c : m_classes) {
        if (c.ClassType != &classType || !c.Factory) continue;
        object = c.Factory(call);
        madeByFactory = true;
    }
    if (!madeByFactory && classType.Create && DescendsFromInvokable(classType)) object = classType.Create(call);
    return object;
}

TIntfInvokeOptions TInvokableClassRegistry::InvokeOptionsOf(const InterfaceDescription& info) const {
    Lock lock(m_lock);
    const InvRegIntfEntry* entry = FindEntry(info);
    // An unknown interface gives 0, the same value as a known one without options; EntryOf tells
    // the two apart.
    return entry ? entry->InvokeOptions : TIntfInvokeOptions{0};
}

// The first entry with the GUID answers; the result is an empty string when there is none.
std::string TInvokableClassRegistry::NamespaceOfGuid(const Guid& guid) const {
    Lock lock(m_lock);
    for (const InvRegIntfEntry& entry : m_interfaces)
        if (entry.GUID == guid) return entry.Namespace;
    return {};
}

TInvokableClassRegistry::Found TInvokableClassRegistry::InterfaceByName(std::string_view unitName,
                                                                        std::string_view name) const {
    Lock lock(m_lock);
    Found result;
    for (const InvRegIntfEntry& entry : m_interfaces) {
        if (!base::EqualsIgnoreCase(entry.Name, name)) continue;
        if (!unitName.empty() && !base::EqualsIgnoreCase(entry.UnitName, unitName)) continue;
        // The loop goes on after a match, and a later one overwrites it. Stopping here would
        // change which interface answers when two units declare the same name and no unit is
        // given.
        result.Info = entry.Info;
        result.GUID = entry.GUID;
    }
    return result;
}

std::string TInvokableClassRegistry::SoapActionOf(const InterfaceDescription& info,
                                                  std::string_view operationName) const {
    Lock lock(m_lock);
    const InvRegIntfEntry* entry = FindEntry(info);
    if (!entry) return {};
    // Builds the form that FindInvocationTarget cuts back at "#": namespace "urn:Orders-IOrders"
    // and operation "GetOrder" give "urn:Orders-IOrders#GetOrder".
    if (!(entry->InvokeOptions & ioHasRegisteredSoapAction)) return entry->Namespace + "#" + std::string(operationName);
    // Works on a copy, so the registered text keeps its placeholder for the next operation.
    std::string action = entry->SOAPAction;
    static constexpr std::string_view kPlaceholder = "%operationName%";
    std::size_t at = action.find(kPlaceholder);
    // Replaces the first placeholder only: "urn:x#%operationName%" with "Add" becomes "urn:x#Add".
    // With an empty operation name the placeholder stays in the result.
    if (!operationName.empty() && at != std::string::npos) action.replace(at, kPlaceholder.size(), operationName);
    return action;
}

std::string TInvokableClassRegistry::ExternalInterfaceName(const InterfaceDescription& info,
                                                           std::string_view name) const {
    Lock lock(m_lock);
    const InvRegIntfEntry* entry = FindEntry(info);
    // The name must equal the registered one exactly, case included. Any other name, or an entry
    // without an external name, returns the argument unchanged.
    if (entry && entry->Name == name && !entry->ExtName.empty()) return entry->ExtName;
    return std::string(name);
}

std::string TInvokableClassRegistry::ExternalOperationName(const InterfaceDescription& info,
                                                           std::string_view operationName) const {
    Lock lock(m_lock);
    const InvRegIntfEntry* entry = FindEntry(info);
    const ExtNameMapItem* item = entry ? FindByName(entry->MethNameMap, operationName) : nullptr;
    // A mapping with an empty external name counts as no mapping, and the operation keeps its own
    // name.
    if (item && !item->ExtName.empty()) return item->ExtName;
    return std::string(operationName);
}

// The reverse of ExternalOperationName. An item with an empty internal name is passed over and the
// search goes on; when nothing matches, the external name itself is returned.
std::string TInvokableClassRegistry::InternalOperationName(const InterfaceDescription& info,
                                                           std::string_view externalName) const {
    Lock lock(m_lock);
    if (const InvRegIntfEntry* entry = FindEntry(info))
        for (const ExtNameMapItem& item : entry->MethNameMap)
            if (base::EqualsIgnoreCase(item.ExtName, externalName) && !item.Name.empty()) return item.Name;
    return std::string(externalName);
}

std::string TInvokableClassRegistry::ExternalParameterName(const InterfaceDescription& info,
                                                           std::string_view operationName,
                                                           std::string_view parameterName) const {
    Lock lock(m_lock);
    const InvRegIntfEntry* entry = FindEntry(info);
    if (!entry) return std::string(parameterName);
    for (const ParamNameMapItem& meth : entry->ParamNameMap) {
        if (!base::EqualsIgnoreCase(meth.MethName, operationName)) continue;
        const ExtNameMapItem* item = FindByName(meth.Params, parameterName);
        if (item && !item->ExtName.empty()) return item->ExtName;
        // The first map for the operation decides. If it lacks the parameter, later maps with the
        // same method name are not consulted.
        break;
    }
    return std::string(parameterName);
}

std::size_t TInvokableClassRegistry::GetInterfaceCount() const {
    Lock lock(m_lock);
    return m_interfaces.size();
}

InvRegIntfEntry TInvokableClassRegistry::GetInterface(std::size_t index) const {
    Lock lock(m_lock);
    // An index out of range throws std::out_of_range. Entries are only ever appended, so an index
    // below an earlier GetInterfaceCount stays valid between the two calls.
    return m_interfaces.at(index);
}

bool TInvokableClassRegistry::HasClass(std::size_t index) const {
    Lock lock(m_lock);
    return m_interfaces.at(index).Impl != nullptr;
}

std::optional<InvRegIntfEntry> TInvokableClassRegistry::EntryOf(const InterfaceDescription& info) const {
    Lock lock(m_lock);
    if (const InvRegIntfEntry* found = FindEntry(info)) return *found;
    return std::nullopt;
}

// --- Remotable-type registry -----------------------------------------------

TRemotableTypeRegistry::TRemotableTypeRegistry() { m_entries.reserve(16); }

void TRemotableTypeRegistry::RegisterXSInfo(const TypeRecord& info, std::string_view uri, std::string_view name,
                                            std::string_view extName) {
    Lock lock(m_lock);
    // Duplicates are not checked: a type may be stored under several names, all of which Entries
    // lists, while lookups by type use the first.
    m_entries.push_back({&info, std::string(uri), std::string(name), std::string(extName)});
}

// Built-in mappings are searched first, so registering such a type again does not change its
// answer. The views point into static data or into m_entries, whose strings may move on the next
// registration; TypeInfoToXSD therefore copies them before it releases the lock.
std::optional<TRemotableTypeRegistry::NameView> TRemotableTypeRegistry::FindEntry(
    const TypeRecord& info) const noexcept {
    for (const StaticMapping& mapping : m_builtIns)
        if (mapping.ClassType == &info) return NameView{mapping.URI, mapping.Name};
    for (const TRemRegEntry& entry : m_entries)
        if (entry.ClassType == &info) return NameView{entry.URI, entry.Name};
    return std::nullopt;
}

std::optional<XmlName> TRemotableTypeRegistry::TypeInfoToXSD(const TypeRecord& info) const {
    Lock lock(m_lock);
    std::optional<NameView> found = FindEntry(info);
    if (!found) return std::nullopt;
    return XmlName{std::string(found->URI), std::string(found->Name)};
}

bool TRemotableTypeRegistry::IsRegistered(const TypeRecord& info) const {
    Lock lock(m_lock);
    return FindEntry(info).has_value();
}

std::vector<TRemRegEntry> TRemotableTypeRegistry::Entries() const {
    Lock lock(m_lock);
    std::vector<TRemRegEntry> entries;
    entries.reserve(m_builtIns.size() + m_entries.size());
    // Built-ins come first, in the order FindEntry searches, and have an empty ExtName because a
    // StaticMapping carries none.
    for (const StaticMapping& mapping : m_builtIns)
        entries.push_back({mapping.ClassType, std::string(mapping.URI), std::string(mapping.Name), {}});
    entries.insert(entries.end(), m_entries.begin(), m_entries.end());
    return entries;
}

void RegisterXSValueTypes() {
    using Text = const std::string&;
    SetCanonicalTextCodec(LexicalForm::Int, [](Text text) { return FormatXSInt(ParseXSInt(text)); });
    SetCanonicalTextCodec(LexicalForm::Float, [](Text text) { return FormatXSFloat(ParseXSFloat(text)); });
    SetCanonicalTextCodec(LexicalForm::Double, [](Text text) { return FormatXSDouble(ParseXSDouble(text)); });
    SetCanonicalTextCodec(LexicalForm::Boolean,
                          [](Text text) { return std::string(FormatXSBoolean(ParseXSBoolean(text))); });
    SetCanonicalTextCodec(LexicalForm::Decimal, [](Text text) { return ParseXSDecimal(text); });
    SetCanonicalTextCodec(LexicalForm::DateTime, [](Text text) { return FormatXSDateTime(ParseXSDateTime(text)); });
    SetCanonicalTextCodec(LexicalForm::Base64, [](Text text) { return CanonicalXSBase64(text); });
    SetCanonicalTextCodec(LexicalForm::HexBinary, [](Text text) { return CanonicalXSHexBinary(text); });
    SetCanonicalTextCodec(LexicalForm::Short, [](Text text) { return std::to_string(ParseXSShort(text)); });
    TRemotableTypeRegistry& registry = RemTypeRegistry();
    if (registry.IsRegistered(kSingleType)) return;
    registry.RegisterXSInfo(kSingleType, kXMLSchemaNamespace, "float");
    registry.RegisterXSInfo(kDecimalType, kXMLSchemaNamespace, "decimal");
    registry.RegisterXSInfo(kDateTimeType, kXMLSchemaNamespace, "dateTime");
    registry.RegisterXSInfo(kBase64BinaryType, kXMLSchemaNamespace, "base64Binary");
    registry.RegisterXSInfo(kHexBinaryType, kXMLSchemaNamespace, "hexBinary");
    registry.RegisterXSInfo(kShortType, kXMLSchemaNamespace, "short");
}

namespace {

bool IsArrayKind(const TypeRecord& type) noexcept { return type.Kind == tkDynArray || type.Kind == tkArray; }

}  // namespace

// An unregistered array of arrays of integers has rank 2. A registered element type ends the
// count, because it has an XML name of its own and is treated as an item. Only element types are
// tested this way: an outer type that is itself registered still has at least rank 1.
std::size_t ArrayRank(const TypeRecord& type) {
    if (!IsArrayKind(type)) return 0;
    std::size_t rank = 1;
    for (const TypeRecord* element = type.ElementType;
         element && IsArrayKind(*element) && !RemTypeRegistry().IsRegistered(*element); element = element->ElementType)
        ++rank;
    return rank;
}

const TypeRecord* ArrayItemType(const TypeRecord& type) {
    if (!IsArrayKind(type)) return nullptr;
    const TypeRecord* element = type.ElementType;
    // The stop condition must stay the same as in ArrayRank, or the rank and the item type would
    // disagree. If the inner array of a nested type is registered, the rank is 1 and that inner
    // array is the item. An array without an ElementType has rank 1 and yields nullptr here.
    while (element && IsArrayKind(*element) && !RemTypeRegistry().IsRegistered(*element))
        element = element->ElementType;
    return element;
}

TInvokableClassRegistry& InvRegistry() { return TheRegistries().Invokable; }

std::string ExternalOperationName(const TIntfMetaData& metaData, const TIntfMethEntry& method) {
    return metaData.Info ? InvRegistry().ExternalOperationName(*metaData.Info, method.Name) : std::string(method.Name);
}

std::string ExternalParameterName(const TIntfMetaData& metaData, const TIntfMethEntry& method,
                                  const TIntfParamEntry& param) {
    return metaData.Info ? InvRegistry().ExternalParameterName(*metaData.Info, method.Name, param.Name)
                         : std::string(param.Name);
}
TRemotableTypeRegistry& RemTypeRegistry() { return TheRegistries().Remotable; }

}  // namespace soap
