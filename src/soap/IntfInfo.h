// Type descriptions. C++ has no run-time reflection, so every contract
// declares its own description as a table next to the interface: names,
// parameters, result types, calling conventions, and a thunk per operation
// that calls the implementation. The invoker, the envelope reader and writer,
// the WSDL generator and the HTML page all read the same table.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"

namespace soap {

struct TGUID {
    std::uint32_t D1 = 0;
    std::uint16_t D2 = 0, D3 = 0;
    std::array<std::uint8_t, 8> D4{};

    // From "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; throws EConvertError.
    static TGUID Parse(std::string_view text);
    // The braced form, capital hexadecimal digits.
    std::string ToString() const;
    bool operator==(const TGUID&) const = default;
};

enum TTypeKind {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass,
    tkMethod, tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord,
    tkInterface, tkInt64, tkDynArray,
};

struct TTypeInfo;

// A published property of a class: its name on the wire and its type.
struct TMemberInfo {
    std::string_view Name;
    const TTypeInfo* Type = nullptr;
};

// How the text of a scalar reads and writes: as it stands, or through the
// codec of its XML Schema type, which refuses a text that does not fit.
enum class TLexicalForm : std::uint8_t { Text, Int, Float, Double, Boolean, Decimal, DateTime, Base64, HexBinary };

// A run-time type record. Records are static objects; their address
// identifies them for the life of the process.
struct TTypeInfo {
    std::string_view Name;
    TTypeKind Kind;
    // Dynamic arrays: the element type. An array type whose element type is
    // an array without a registration of its own is one array of several
    // dimensions (an array of arrays of strings: xsd:string[,]).
    const TTypeInfo* ElementType = nullptr;
    // Classes: the unit that declares the class.
    std::string_view UnitName = {};
    // Classes: the published properties, in order.
    std::span<const TMemberInfo> Members = {};
    // Scalars: how their text reads.
    TLexicalForm Form = TLexicalForm::Text;
};

// The platform's own types.
extern const TTypeInfo TypeInfo_String;       // 8-bit string (tkLString)
extern const TTypeInfo TypeInfo_WideString;   // wide string (tkWString)
extern const TTypeInfo TypeInfo_TWideStringDynArray;  // array of WideString
extern const TTypeInfo TypeInfo_Integer;      // 32-bit integer (tkInteger)
extern const TTypeInfo TypeInfo_Int64;        // 64-bit integer (tkInt64)
extern const TTypeInfo TypeInfo_Boolean;      // (tkEnumeration)
extern const TTypeInfo TypeInfo_Double;       // (tkFloat)
// The XML Schema types that have no platform type of their own; none is
// registered as a remotable type until RegisterXSValueTypes() runs.
extern const TTypeInfo TypeInfo_Single;        // float (tkFloat)
extern const TTypeInfo TypeInfo_TXSDecimal;    // decimal, as text
extern const TTypeInfo TypeInfo_TXSDateTime;   // dateTime
extern const TTypeInfo TypeInfo_TBase64Binary; // bytes, as base64Binary
extern const TTypeInfo TypeInfo_THexBinary;    // bytes, as hexBinary

struct TCompoundValue;
// A value in an invocation context. 8-bit strings hold 8-bit text, wide
// strings UTF-8, arrays of wide strings a vector of UTF-8 texts; a scalar of
// another lexical form holds its canonical text (its codec has read it).
// Objects and the other arrays are compound values; std::monostate is a
// value that is absent or nil.
using TValue = std::variant<std::monostate, std::string, std::vector<std::string>, TCompoundValue>;

// An object (its members' values in the class's property order, no
// dimensions) or an array (its items in row order, one size per dimension,
// whose product is the number of items).
struct TCompoundValue {
    std::vector<TValue> Items;
    std::vector<std::size_t> Dimensions;
    bool operator==(const TCompoundValue&) const = default;
};

// Arguments and result of one call.
class TInvContext {
public:
    TInvContext() = default;
    // Sized once the operation is known.
    void SetArgCount(std::size_t count) { m_args.assign(count, TValue{}); }
    TValue& Arg(std::size_t index) { return m_args.at(index); }
    const TValue& Arg(std::size_t index) const { return m_args.at(index); }
    std::size_t ArgCount() const noexcept { return m_args.size(); }
    TValue& Result() noexcept { return m_result; }
    const TValue& Result() const noexcept { return m_result; }

private:
    std::vector<TValue> m_args;
    TValue m_result;
};

enum TCallConv { ccReg, ccCdecl, ccPascal, ccStdCall, ccSafeCall };
// The convention's name in capitals: "REGISTER", "CDECL", ...
std::string_view CallConvName(TCallConv callConv) noexcept;

enum TParamFlag : unsigned { pfVar = 1, pfConst = 2, pfArray = 4, pfAddress = 8, pfReference = 16, pfOut = 32 };

struct TIntfParamEntry {
    std::string_view Name;
    unsigned Flags = 0;
    const TTypeInfo* Info = nullptr;
};

// Calls one operation on `intf`, the object's interface pointer for the
// description's GUID, taking arguments from and storing the result into
// the context. Throws whatever the operation throws.
using TMethodThunk = void (*)(void* intf, TInvContext& context);

struct TIntfMethEntry {
    std::string_view Name;
    // Position in the interface's method table.
    int Pos = 0;
    TCallConv CC = ccStdCall;
    // The parameters that travel on the wire (the receiver is not listed).
    std::vector<TIntfParamEntry> Params;
    // nullptr: a procedure.
    const TTypeInfo* ResultInfo = nullptr;
    TMethodThunk Invoke = nullptr;
};

// The type description of an invokable interface; `Methods` are the
// interface's own, in declaration order. Descriptions are static objects and
// their address is the registry's key.
struct TIntfTypeInfo {
    std::string_view Name;
    std::string_view UnitName;
    TGUID IID;
    const TIntfTypeInfo* Parent = nullptr;  // nullptr: IInvokable
    std::vector<TIntfMethEntry> Methods;
};

// The metadata record the platform builds from a type description.
struct TIntfMetaData {
    std::string Name;
    std::string UnitName;
    TGUID IID;
    const TIntfTypeInfo* Info = nullptr;
    const TIntfTypeInfo* Parent = nullptr;
    std::vector<TIntfMethEntry> Methods;
};
TIntfMetaData GetIntfMetaData(const TIntfTypeInfo& info);

// --- Invokable objects ---------------------------------------------------

// Base of every interface that can be called remotely. Objects are never
// destroyed through it: their lifetime is their reference count.
class IInvokable {
protected:
    ~IInvokable() = default;
};

extern const TGUID IID_IInterface;
extern const TGUID IID_ISOAPHeaders;
extern const TGUID IID_IHeadersSetter;

class TInvokableClass;

// A SOAP header object and the lists of them that a call carries in and out
// (the converter defines the class).
class TSOAPHeader;
using THeaderList = std::vector<std::unique_ptr<TSOAPHeader>>;

// The SOAP-headers object contained in every invokable object (and in the
// invoker). It counts its references on its container. The invoker hands it
// the call's inbound and outbound header lists (its IHeadersSetter role) for
// the duration of a call; the lists are the invoker's and outlive the call.
class TSOAPHeaders {
public:
    explicit TSOAPHeaders(TInvokableClass& controller) noexcept : m_controller(&controller) {}
    // For a container that is not reference counted (the invoker).
    TSOAPHeaders() noexcept = default;
    TSOAPHeaders(const TSOAPHeaders&) = delete;
    TSOAPHeaders& operator=(const TSOAPHeaders&) = delete;
    // The containing object; nullptr for the invoker's own.
    TInvokableClass* Controller() const noexcept { return m_controller; }

    void SetHeadersInOut(THeaderList* headersIn, THeaderList* headersOut) noexcept {
        m_headersIn = headersIn;
        m_headersOut = headersOut;
    }
    // nullptr outside a call.
    THeaderList* HeadersIn() const noexcept { return m_headersIn; }
    THeaderList* HeadersOut() const noexcept { return m_headersOut; }

private:
    TInvokableClass* m_controller = nullptr;
    THeaderList* m_headersIn = nullptr;
    THeaderList* m_headersOut = nullptr;
};

struct TClassInfo;

// Base of every class whose objects serve SOAP calls. Reference counted:
// the count is held at 1 from the start of construction until
// EndConstruction, so that a constructor may take and drop a counted
// reference to `this` without destroying the half-built object; after that
// the object deletes itself when the count drops back to 0. Make objects
// through the registry or MakeInvokable, which end their construction, and
// hold them in a TInvokablePtr. Destroying an object whose count is not the
// one it should be (1 before EndConstruction, 0 after) is a fatal
// programming error (the process aborts with "Opération de pointeur
// incorrecte" on standard error).
class TInvokableClass {
public:
    TInvokableClass();
    virtual ~TInvokableClass();
    TInvokableClass(const TInvokableClass&) = delete;
    TInvokableClass& operator=(const TInvokableClass&) = delete;

    // Gives back the count held during construction, without destroying
    // the object: called by whoever made it, once its constructor has
    // returned. Later calls do nothing.
    void EndConstruction() noexcept;
    int AddRef() noexcept;
    int Release() noexcept;
    int RefCount() const noexcept { return m_refCount.load(); }

    // The interface pointer for `iid` (the SOAP-headers interface is answered
    // by the contained object), or nullptr. Classes answer their own
    // interfaces and defer to their base for the rest.
    virtual void* GetInterface(const TGUID& iid);
    virtual const TClassInfo& ClassType() const noexcept = 0;

    TSOAPHeaders& SOAPHeaders() noexcept { return m_headers; }

private:
    std::atomic<int> m_refCount{1};
    bool m_constructing = true;
    TSOAPHeaders m_headers;
};

// Owning reference to an invokable object.
class TInvokablePtr {
public:
    TInvokablePtr() = default;
    explicit TInvokablePtr(TInvokableClass* object) noexcept : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    TInvokablePtr(const TInvokablePtr& other) noexcept : TInvokablePtr(other.m_object) {}
    TInvokablePtr& operator=(TInvokablePtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~TInvokablePtr() { if (m_object) m_object->Release(); }
    TInvokableClass* get() const noexcept { return m_object; }
    TInvokableClass* operator->() const noexcept { return m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

private:
    TInvokableClass* m_object = nullptr;
};

// A new object of class T, its construction ended, held by a pointer.
template <class T, class... Args>
TInvokablePtr MakeInvokable(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->EndConstruction();
    return TInvokablePtr(object);
}

// A class reference: name, parent, its own interface table (empty: none, the
// parent's applies), and a constructor without arguments (nullptr for a
// class that does not descend from TInvokableClass).
struct TClassInfo {
    std::string_view ClassName;
    const TClassInfo* Parent = nullptr;
    std::vector<TGUID> Interfaces;
    TInvokableClass* (*Create)() = nullptr;
};
extern const TClassInfo ClassInfo_TInvokableClass;

}  // namespace soap
