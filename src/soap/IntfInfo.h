// Type descriptions and invokable objects. C++ has no run-time reflection,
// so every contract declares its description next to the interface, from
// the member pointers of its operations (soap/Registration.h): names,
// parameters, result types, and a typed caller per operation. The invoker,
// the envelope reader and writer, the WSDL generator and the HTML page all
// read that one description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "soap/Guid.h"

namespace soap {

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
};

struct TypeRecord;

// A published property of a class: its name on the wire and its type.
struct MemberRecord {
    std::string_view Name;
    const TypeRecord* Type = nullptr;
};

// How the text of a scalar reads and writes: as it stands, or through the
// codec of its XML Schema type, which refuses a text that does not fit.
enum class LexicalForm : std::uint8_t {
    Text,
    Int,
    Float,
    Double,
    Boolean,
    Decimal,
    DateTime,
    Base64,
    HexBinary,
    Short,
};

// The codec that turns a scalar's text of one form into its canonical text,
// or throws the converter's fault for a text that does not fit. The codecs
// are set at start-up by RegisterXSValueTypes(); until then every form reads
// as it stands and the value traits judge the text, so a program that takes
// no XML Schema scalars links none of them.
using CanonicalTextCodec = std::string (*)(const std::string& text);
void SetCanonicalTextCodec(LexicalForm form, CanonicalTextCodec codec) noexcept;
// nullptr: the text reads as it stands.
CanonicalTextCodec CanonicalTextCodecOf(LexicalForm form) noexcept;

// What the registries and the converter know of a type. Records are static
// objects; their address identifies them for the life of the process.
struct TypeRecord {
    std::string_view Name;
    TTypeKind Kind;
    // Dynamic arrays: the element type. An array type whose element type is
    // an array without a registration of its own is one array of several
    // dimensions (an array of arrays of strings: xsd:string[,]).
    const TypeRecord* ElementType = nullptr;
    // Classes: the unit that declares the class.
    std::string_view UnitName = {};
    // Classes: the published properties, in order.
    std::span<const MemberRecord> Members = {};
    // Scalars: how their text reads.
    LexicalForm Form = LexicalForm::Text;
    // Classes: the class this one extends (its members come first in
    // Members); enumerations: the type whose values they restrict.
    const TypeRecord* BaseType = nullptr;
    // Enumerations: their values, in the canonical form of the base type.
    std::span<const std::string_view> Values = {};
};

// The records of the types operations may take and return (their C++ types
// are in soap/ValueTraits.h).
extern const TypeRecord kStringType;           // 8-bit string (tkLString)
extern const TypeRecord kWideStringType;       // wide string (tkWString)
extern const TypeRecord kWideStringArrayType;  // TWideStringDynArray, array of wide strings
extern const TypeRecord kIntegerType;          // 32-bit integer (tkInteger)
extern const TypeRecord kInt64Type;            // 64-bit integer (tkInt64)
extern const TypeRecord kBooleanType;          // (tkEnumeration)
extern const TypeRecord kDoubleType;           // (tkFloat)
// The XML Schema types that have no platform type of their own; none is
// registered as a remotable type until RegisterXSValueTypes() runs.
extern const TypeRecord kSingleType;        // float (tkFloat)
extern const TypeRecord kDecimalType;       // decimal, as text
extern const TypeRecord kDateTimeType;      // dateTime
extern const TypeRecord kBase64BinaryType;  // bytes, as base64Binary
extern const TypeRecord kHexBinaryType;     // bytes, as hexBinary
extern const TypeRecord kShortType;         // 16-bit integer, as short

struct CompoundValue;
// A value in an invocation context, as the envelope carries it: scalars as
// their text (8-bit strings as 8-bit text, every other type as UTF-8; a
// scalar of another lexical form than text in its canonical form, its codec
// having read it), arrays of wide strings as a vector of UTF-8 texts,
// objects and the other arrays as compound values; std::monostate is a value
// that is absent or nil. ValueTraits converts between these and the
// operations' C++ types.
using CallValue = std::variant<std::monostate, std::string, std::vector<std::string>, CompoundValue>;

// An object (its members' values in the class's property order, no
// dimensions) or an array (its items in row order, one size per dimension,
// whose product is the number of items).
struct CompoundValue {
    std::vector<CallValue> Items;
    std::vector<std::size_t> Dimensions;
    bool operator==(const CompoundValue&) const = default;
};

// Arguments and result of one call.
class TInvContext {
public:
    TInvContext() = default;
    // Sized once the operation is known.
    void SetArgCount(std::size_t count) { m_args.assign(count, CallValue{}); }
    CallValue& Arg(std::size_t index) { return m_args.at(index); }
    const CallValue& Arg(std::size_t index) const { return m_args.at(index); }
    std::size_t ArgCount() const noexcept { return m_args.size(); }
    CallValue& Result() noexcept { return m_result; }
    const CallValue& Result() const noexcept { return m_result; }

private:
    std::vector<CallValue> m_args;
    CallValue m_result;
};

// The two conventions an operation may be declared with; the invoker calls
// only STDCALL ones.
enum class CallingConvention { Register, StdCall };
// "REGISTER" or "STDCALL".
std::string_view CallingConventionName(CallingConvention convention) noexcept;

// How a parameter travels: in only (by value or const), in and out (var),
// or out only.
enum class ParameterPassing { Value, Const, Var, Out };

struct TIntfParamEntry {
    std::string_view Name;
    ParameterPassing Passing = ParameterPassing::Value;
    const TypeRecord* Info = nullptr;
    // A parameter whose C++ type has no room for an absent value: a request
    // that leaves it out or sends it nil cannot be read (a string reads as
    // the empty string). Its C++ type says so (std::optional may be absent).
    bool Required = false;
};

class TInvokableClass;

// A SOAP header entry an interface understands or sends: its element's name
// and namespace, the type of its value, and which way it travels.
// Declarations are static objects (soap::HeaderOf, in soap/SOAPHeaders.h);
// their address identifies them.
enum class HeaderDirection : std::uint8_t { In, Out, InOut };
struct HeaderDeclaration {
    std::string_view Name;
    std::string_view Namespace;
    const TypeRecord* Type = nullptr;
    HeaderDirection Direction = HeaderDirection::In;
    bool IsInbound() const noexcept { return Direction != HeaderDirection::Out; }
    bool IsOutbound() const noexcept { return Direction != HeaderDirection::In; }
};

// A fault an operation declares it may raise (soap::FaultOf, in
// soap/DeclaredFault.h): the element the fault's detail holds, named
// `ElementName` in `Namespace` (empty: the type's own name and registered
// namespace), carrying a value of `Type`; `MessageName` names the fault's
// message and the fault in the WSDL documents. Static objects, identified by
// their address.
struct FaultDeclaration {
    std::string_view MessageName;
    std::string_view ElementName;
    std::string_view Namespace;
    const TypeRecord* Type = nullptr;
};

// Calls one operation on `object`, taking the arguments from and storing the
// result into the context. Answers false, calling nothing, when the object
// does not implement the operation's interface. Throws whatever the
// operation or the conversion of its arguments throws.
using OperationCaller = std::function<bool(TInvokableClass& object, TInvContext& context)>;

struct TIntfMethEntry {
    std::string_view Name;
    // Position in the interface's method table.
    int Pos = 0;
    CallingConvention Convention = CallingConvention::StdCall;
    // The parameters that travel on the wire (the receiver is not listed).
    std::vector<TIntfParamEntry> Params;
    // nullptr: a procedure.
    const TypeRecord* ResultInfo = nullptr;
    OperationCaller Invoke;
    // The faults the operation declares, in order.
    std::vector<const FaultDeclaration*> Faults = {};
};

// The type description of an invokable interface; `Methods` are the
// interface's own, in declaration order. Descriptions are static objects and
// their address is the registry's key.
struct InterfaceDescription {
    std::string_view Name;
    std::string_view UnitName;
    Guid GUID;
    const InterfaceDescription* Parent = nullptr;  // nullptr: IInvokable
    std::vector<TIntfMethEntry> Methods;
    // The header entries the interface understands and sends, in order.
    std::vector<const HeaderDeclaration*> Headers = {};
};

// The metadata record of an interface, read from its description. The
// operations are the description's own, not a copy: the record lives no
// longer than one call, the description as long as the process.
struct TIntfMetaData {
    std::string Name;
    std::string UnitName;
    Guid GUID;
    const InterfaceDescription* Info = nullptr;
    const InterfaceDescription* Parent = nullptr;
    std::span<const TIntfMethEntry> Methods;
    std::span<const HeaderDeclaration* const> Headers;
};
TIntfMetaData MetaDataOf(const InterfaceDescription& info);

// --- Invokable objects ---------------------------------------------------

// Base of every interface that can be called remotely. Objects are never
// destroyed through it, but through TInvokableClass.
class IInvokable {
protected:
    ~IInvokable() = default;
};

// Base of every class whose objects serve SOAP calls. An object made for a
// call is owned by the invoker, which destroys it once the call's answer is
// written.
class TInvokableClass {
public:
    TInvokableClass() = default;
    virtual ~TInvokableClass() = default;
    TInvokableClass(const TInvokableClass&) = delete;
    TInvokableClass& operator=(const TInvokableClass&) = delete;
};

struct CallContext;

// Makes the object that serves one call, from what the call is given.
using ObjectMaker = std::unique_ptr<TInvokableClass> (*)(const CallContext& call);

// A class reference: name, parent, its own interface table (empty: none, the
// parent's applies), and how its objects are made (nullptr for a class that
// does not descend from TInvokableClass, or one that cannot be made).
struct ClassRecord {
    std::string_view ClassName;
    const ClassRecord* Parent = nullptr;
    std::vector<Guid> Interfaces;
    ObjectMaker Create = nullptr;
};
// The record of TInvokableClass itself, the parent of every invokable class.
extern const ClassRecord kInvokableClassRecord;

}  // namespace soap
