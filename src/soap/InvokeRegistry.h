// The process-wide invocation registry and remotable-type registry.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "soap/CallContext.h"
#include "soap/IntfInfo.h"
#include "soap/Namespaces.h"

namespace soap {

BASE_DECLARE_EXCEPTION(ETypeRegistryException, base::Exception);

// Fault raised by service code: a fault code and a fault actor besides the
// message. Subclasses register as remotable types for their fault detail.
class ERemotableException : public base::Exception {
public:
    explicit ERemotableException(std::string message, std::string faultCode = {}, std::string faultActor = {});
    explicit ERemotableException(base::Utf8Text message, std::string faultCode = {}, std::string faultActor = {});
    std::string_view ClassName() const noexcept override { return "ERemotableException"; }
    // The unit that declares the class (its fault-detail namespace is
    // "urn:" followed by it when not registered otherwise).
    virtual std::string_view UnitName() const noexcept { return "InvokeRegistry"; }
    const std::string& FaultCode() const noexcept { return m_faultCode; }
    const std::string& FaultActor() const noexcept { return m_faultActor; }

private:
    std::string m_faultCode;
    std::string m_faultActor;
};
// ERemotableException as a class type (tkClass, unit "InvokeRegistry"): the
// type a fault detail names it by.
extern const TypeRecord kRemotableExceptionType;

enum TIntfInvokeOption : std::uint16_t {
    ioDefault = 0,
    ioDocument = 1 << 0,
    ioLiteral = 1 << 1,
    ioHasRegisteredSoapAction = 1 << 2,
    ioHasReturnParamNames = 1 << 3,
    ioHasNamespace = 1 << 4,
    ioHasUDDIInfo = 1 << 5,
    ioHasAllSOAPActions = 1 << 6,
};
using TIntfInvokeOptions = std::uint16_t;

struct ExtNameMapItem {
    std::string Name;
    std::string ExtName;
};
struct ParamNameMapItem {
    std::string MethName;
    std::vector<ExtNameMapItem> Params;
};

// Texts documented as 8-bit are 8-bit text; wide ones are UTF-8.
struct InvRegIntfEntry {
    std::string Name;      // 8-bit
    std::string ExtName;   // wide
    std::string UnitName;  // 8-bit
    Guid GUID;
    const InterfaceDescription* Info = nullptr;
    const ClassRecord* Impl = nullptr;
    std::string Namespace;      // wide
    std::string WSDLEncoding;   // wide
    std::string Documentation;  // 8-bit
    std::string SOAPAction;     // 8-bit
    TIntfInvokeOptions InvokeOptions = 0;
    std::vector<ExtNameMapItem> MethNameMap;
    std::vector<ParamNameMapItem> ParamNameMap;
};

struct InvRegClassEntry {
    const ClassRecord* ClassType = nullptr;
    ObjectMaker Factory = nullptr;  // factory, or nullptr
};

class TInvokableClassRegistry {
public:
    TInvokableClassRegistry();
    void AddInterfaceEntry(const InterfaceDescription& info, std::string_view namespaceURI = {},
                           std::string_view wsdlEncoding = {}, std::string_view documentation = {},
                           std::string_view extName = {});
    // Throws ETypeRegistryException when neither the class nor its parent
    // has an interface table.
    void AddClassEntry(const ClassRecord& classType, ObjectMaker factory = nullptr);
    void SetRegisteredSoapAction(const InterfaceDescription& info, std::string_view soapAction);
    void AddInvokeOption(const InterfaceDescription& info, TIntfInvokeOption option);

    struct Target {
        bool Found = false;
        const ClassRecord* ClassType = nullptr;
        const InterfaceDescription* Info = nullptr;
    };
    // By SOAPAction first (unquoted, cut at "#"), then by the path's last
    // segment; an empty argument is not tried.
    Target FindInvocationTarget(std::string_view path, std::string_view soapAction) const;
    // A new object for the class (factory or constructor), made for the call
    // `call`, or an empty pointer.
    std::unique_ptr<TInvokableClass> NewInvocationObject(const ClassRecord& classType, const CallContext& call) const;
    TIntfInvokeOptions InvokeOptionsOf(const InterfaceDescription& info) const;
    std::string NamespaceOfGuid(const Guid& guid) const;
    // The last entry whose name (and unit name, when given) matches ignoring
    // case; Info is nullptr when none.
    struct Found {
        const InterfaceDescription* Info = nullptr;
        Guid GUID;
    };
    Found InterfaceByName(std::string_view unitName, std::string_view name) const;
    std::string SoapActionOf(const InterfaceDescription& info, std::string_view operationName) const;
    std::string ExternalInterfaceName(const InterfaceDescription& info, std::string_view name) const;
    std::string ExternalOperationName(const InterfaceDescription& info, std::string_view operationName) const;
    std::string InternalOperationName(const InterfaceDescription& info, std::string_view externalName) const;
    std::string ExternalParameterName(const InterfaceDescription& info, std::string_view operationName,
                                      std::string_view parameterName) const;

    std::size_t GetInterfaceCount() const;
    InvRegIntfEntry GetInterface(std::size_t index) const;
    bool HasClass(std::size_t index) const;
    // The entry for a type description, copied; nullopt when none.
    std::optional<InvRegIntfEntry> EntryOf(const InterfaceDescription& info) const;

private:
    // The entry for a type description, or nullptr. The caller holds the lock.
    const InvRegIntfEntry* FindEntry(const InterfaceDescription& info) const noexcept;
    InvRegIntfEntry* FindEntry(const InterfaceDescription& info) noexcept;

    mutable std::recursive_mutex m_lock;
    std::vector<InvRegIntfEntry> m_interfaces;
    std::vector<InvRegClassEntry> m_classes;
};

// A SOAPAction header value without its quotes: one leading double quote,
// then one trailing one, removed where present (a lone quote becomes empty).
std::string_view UnquotedSoapAction(std::string_view soapAction) noexcept;
// A SOAPAction that names no action: empty, or a pair of quotes around
// nothing. The path then chooses the target.
bool IsEmptySoapAction(std::string_view soapAction) noexcept;

// One mapping of a type to its XML name.
struct TRemRegEntry {
    const TypeRecord* ClassType = nullptr;
    std::string URI;   // wide
    std::string Name;  // wide
    std::string ExtName;
};

// A type's XML namespace and name (both wide text).
struct XmlName {
    std::string URI;
    std::string Name;
};

class TRemotableTypeRegistry {
public:
    // A mapping the registry starts with: static data, consulted in place.
    struct StaticMapping {
        const TypeRecord* ClassType;
        std::string_view URI;
        std::string_view Name;
    };

    TRemotableTypeRegistry();
    // Starts with `builtIns` (which outlive the registry), ahead of anything
    // registered later.
    explicit TRemotableTypeRegistry(std::span<const StaticMapping> builtIns) noexcept : m_builtIns(builtIns) {}
    // Adds a mapping; a type registered again keeps answering with its first.
    void RegisterXSInfo(const TypeRecord& info, std::string_view uri, std::string_view name,
                        std::string_view extName = {});
    // The first registration of the type; nullopt when it has none.
    std::optional<XmlName> TypeInfoToXSD(const TypeRecord& info) const;
    // Calls visit(uri, name) with that registration, without copying it,
    // while the registry is locked (visit must not register types); false,
    // without a call, when the type has none.
    template <class Visit>
    bool VisitXSDName(const TypeRecord& info, Visit&& visit) const {
        std::lock_guard lock(m_lock);
        const std::optional<NameView> found = FindEntry(info);
        if (!found) return false;
        visit(found->URI, found->Name);
        return true;
    }
    bool IsRegistered(const TypeRecord& info) const;
    // Every registration, in order.
    std::vector<TRemRegEntry> Entries() const;

private:
    struct NameView {
        std::string_view URI;
        std::string_view Name;
    };
    // The first registration of a type; nullopt when it has none. The
    // caller holds the lock.
    std::optional<NameView> FindEntry(const TypeRecord& info) const noexcept;

    mutable std::recursive_mutex m_lock;
    std::span<const StaticMapping> m_builtIns;
    std::vector<TRemRegEntry> m_entries;
};

// Registers the XML Schema types that have no platform type of their own
// (float, decimal, dateTime, base64Binary, hexBinary: kSingleType and
// the others) and sets the codecs that read every scalar's text in the
// converter (int, double and boolean included). A program whose contracts
// use them calls it at start-up; the others keep their types table as it is
// and leave the scalars' text to the value traits.
void RegisterXSValueTypes();

// The number of dimensions of an array type (see TypeRecord::ElementType),
// and the type of its items; 0 and nullptr for a type that is no array.
std::size_t ArrayRank(const TypeRecord& type);
const TypeRecord* ArrayItemType(const TypeRecord& type);

// The registries, created together on the first call of either accessor,
// with the platform's built-in type mappings. They live until the process ends.
TInvokableClassRegistry& InvRegistry();

// The wire names of an operation and of one of its parameters, for the
// interface that `metaData` describes (its registered names); the declared
// names for metadata of no interface.
std::string ExternalOperationName(const TIntfMetaData& metaData, const TIntfMethEntry& method);
std::string ExternalParameterName(const TIntfMetaData& metaData, const TIntfMethEntry& method,
                                  const TIntfParamEntry& param);
TRemotableTypeRegistry& RemTypeRegistry();

}  // namespace soap
