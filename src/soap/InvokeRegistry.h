// The process-wide invocation registry and remotable-type registry.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "soap/IntfInfo.h"
#include "soap/Namespaces.h"

namespace soap {

BASE_DECLARE_EXCEPTION(ETypeRegistryException, base::Exception);

// Fault raised by service code: a fault code and a fault actor besides the
// message. Subclasses register as remotable types for their fault detail.
class ERemotableException : public base::Exception {
public:
    explicit ERemotableException(std::string message, std::string faultCode = {},
                                 std::string faultActor = {});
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
// ERemotableException as a class type (tkClass, unit "InvokeRegistry"), for
// registering it as a remotable type when a fault detail first names it.
extern const TTypeInfo TypeInfo_ERemotableException;

enum TIntfInvokeOption : std::uint16_t {
    ioDefault = 0,
    ioDocument = 1 << 0,
    ioLiteral = 1 << 1,
    ioHasDefaultSOAPAction = 1 << 2,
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
struct IntfHeaderItem {
    std::string ClassName;
};
struct IntfExceptionItem {
    std::string ClassName;
};

// Texts documented as 8-bit are 8-bit text; wide ones are UTF-8.
struct InvRegIntfEntry {
    std::string Name;            // 8-bit
    std::string ExtName;         // wide
    std::string UnitName;        // 8-bit
    TGUID GUID;
    const TIntfTypeInfo* Info = nullptr;
    const TClassInfo* Impl = nullptr;
    std::string Namespace;       // wide
    std::string WSDLEncoding;    // wide
    std::string Documentation;   // 8-bit
    std::string SOAPAction;      // 8-bit
    std::string ReturnParamNames;
    TIntfInvokeOptions InvokeOptions = 0;
    std::vector<ExtNameMapItem> MethNameMap;
    std::vector<ParamNameMapItem> ParamNameMap;
    std::vector<IntfHeaderItem> HeaderRegs;
    std::vector<IntfExceptionItem> FaultRegs;
    std::string UDDIOperator;
    std::string UDDIBindingKey;
};

struct InvRegClassEntry {
    const TClassInfo* ClassType = nullptr;
    TInvokableClass* (*Factory)() = nullptr;  // factory, or nullptr
};

class TInvokableClassRegistry {
public:
    TInvokableClassRegistry();
    void AddInterfaceEntry(const TIntfTypeInfo& info, std::string_view namespaceURI = {},
                           std::string_view wsdlEncoding = {}, std::string_view documentation = {},
                           std::string_view extName = {});
    // Throws ETypeRegistryException when neither the class nor its parent
    // has an interface table.
    void AddClassEntry(const TClassInfo& classType, TInvokableClass* (*factory)() = nullptr);
    void SetRegisteredSoapAction(const TIntfTypeInfo& info, std::string_view soapAction);
    void AddInvokeOption(const TIntfTypeInfo& info, TIntfInvokeOption option);

    struct Target {
        bool Found = false;
        const TClassInfo* ClassType = nullptr;
        const TIntfTypeInfo* Info = nullptr;
    };
    // By SOAPAction first (unquoted, cut at "#"), then by the path's last
    // segment; an empty argument is not tried.
    Target FindInvocationTarget(std::string_view path, std::string_view soapAction) const;
    // A new object for the class (factory or constructor), or an empty pointer.
    TInvokablePtr NewInvocationObject(const TClassInfo& classType) const;
    TIntfInvokeOptions InvokeOptionsOf(const TIntfTypeInfo& info) const;
    std::string NamespaceOfGuid(const TGUID& guid) const;
    // The last entry whose name (and unit name, when given) matches ignoring
    // case; Info is nullptr when none.
    struct Found {
        const TIntfTypeInfo* Info = nullptr;
        TGUID GUID;
    };
    Found InterfaceByName(std::string_view unitName, std::string_view name) const;
    std::string SoapActionOf(const TIntfTypeInfo& info, std::string_view operationName) const;
    std::string ExternalInterfaceName(const TIntfTypeInfo& info, std::string_view name) const;
    std::string ExternalOperationName(const TIntfTypeInfo& info, std::string_view operationName) const;
    std::string InternalOperationName(const TIntfTypeInfo& info, std::string_view externalName) const;
    std::string ExternalParameterName(const TIntfTypeInfo& info, std::string_view operationName,
                                      std::string_view parameterName) const;

    std::size_t GetInterfaceCount() const;
    InvRegIntfEntry GetInterface(std::size_t index) const;
    bool HasClass(std::size_t index) const;
    // The entry for a type description, copied; false when none.
    bool GetIntfEntry(const TIntfTypeInfo& info, InvRegIntfEntry& entry) const;

private:
    // The entry for a type description, or nullptr. The caller holds the lock.
    const InvRegIntfEntry* FindEntry(const TIntfTypeInfo& info) const noexcept;
    InvRegIntfEntry* FindEntry(const TIntfTypeInfo& info) noexcept;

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
    const TTypeInfo* ClassType = nullptr;
    std::string URI;   // wide
    std::string Name;  // wide
    std::string ExtName;
};

class TRemotableTypeRegistry {
public:
    // A mapping the registry starts with: static data, consulted in place.
    struct StaticMapping {
        const TTypeInfo* ClassType;
        std::string_view URI;
        std::string_view Name;
    };

    TRemotableTypeRegistry();
    // Starts with `builtIns` (which outlive the registry), ahead of anything
    // registered later.
    explicit TRemotableTypeRegistry(std::span<const StaticMapping> builtIns) noexcept : m_builtIns(builtIns) {}
    // Adds a mapping; a type registered again keeps answering with its first.
    void RegisterXSInfo(const TTypeInfo& info, std::string_view uri, std::string_view name,
                        std::string_view extName = {});
    // The first registration of the type; false when it has none.
    bool TypeInfoToXSD(const TTypeInfo& info, std::string& uri, std::string& name) const;
    bool IsRegistered(const TTypeInfo& info) const;
    // Every registration, in order.
    std::vector<TRemRegEntry> Entries() const;

private:
    // The first registration of a type; false when it has none. The caller
    // holds the lock.
    bool FindEntry(const TTypeInfo& info, std::string_view& uri, std::string_view& name) const noexcept;

    mutable std::recursive_mutex m_lock;
    std::span<const StaticMapping> m_builtIns;
    std::vector<TRemRegEntry> m_entries;
};

// Registers the XML Schema types that have no platform type of their own
// (float, decimal, dateTime, base64Binary, hexBinary: TypeInfo_Single and
// the others). A program whose contracts use them calls it at start-up; the
// others keep their types table as it is.
void RegisterXSValueTypes();

// The number of dimensions of an array type (see TTypeInfo::ElementType),
// and the type of its items; 0 and nullptr for a type that is no array.
std::size_t ArrayRank(const TTypeInfo& type);
const TTypeInfo* ArrayItemType(const TTypeInfo& type);

// The registries, created together on the first call of either accessor,
// with the platform's built-in type mappings. They live until the process ends.
TInvokableClassRegistry& InvRegistry();
TRemotableTypeRegistry& RemTypeRegistry();

}  // namespace soap
