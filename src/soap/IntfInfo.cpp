#include "soap/IntfInfo.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "base/HexDigit.h"

namespace soap {

namespace {

// Reads `count` hexadecimal digits at text[pos]; false on any other byte.
bool ReadHex(std::string_view text, std::size_t pos, int count, std::uint32_t& value) noexcept {
    value = 0;
    for (int i = 0; i < count; ++i) {
        int d = base::HexDigitValue(text[pos + static_cast<std::size_t>(i)]);
        if (d < 0) return false;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
}

}  // namespace

TGUID TGUID::Parse(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    TGUID guid;
    bool ok = text.size() == 38 && text[0] == '{' && text[9] == '-' && text[14] == '-' && text[19] == '-' &&
              text[24] == '-' && text[37] == '}';
    std::uint32_t v = 0;
    ok = ok && ReadHex(text, 1, 8, v);
    guid.D1 = v;
    ok = ok && ReadHex(text, 10, 4, v);
    guid.D2 = static_cast<std::uint16_t>(v);
    ok = ok && ReadHex(text, 15, 4, v);
    guid.D3 = static_cast<std::uint16_t>(v);
    for (std::size_t i = 0; ok && i < 8; ++i) {
        std::size_t pos = i < 2 ? 20 + 2 * i : 25 + 2 * (i - 2);
        ok = ReadHex(text, pos, 2, v);
        guid.D4[i] = static_cast<std::uint8_t>(v);
    }
    if (!ok) throw base::EConvertError(base::Format(base::Utf8ToCp1252("'%s' n'est pas une valeur GUID correcte"), {text}));
    return guid;
}

std::string TGUID::ToString() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(38);
    auto put = [&](std::uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
    };
    out += '{';
    put(D1, 8);
    out += '-';
    put(D2, 4);
    out += '-';
    put(D3, 4);
    out += '-';
    put(D4[0], 2);
    put(D4[1], 2);
    out += '-';
    for (std::size_t i = 2; i < 8; ++i) put(D4[i], 2);
    out += '}';
    return out;
}

const TTypeInfo TypeInfo_String{"String", tkLString};
const TTypeInfo TypeInfo_WideString{"WideString", tkWString};
const TTypeInfo TypeInfo_TWideStringDynArray{"TWideStringDynArray", tkDynArray, &TypeInfo_WideString};
const TTypeInfo TypeInfo_Integer{"Integer", tkInteger, nullptr, {}, {}, TLexicalForm::Int};
const TTypeInfo TypeInfo_Int64{"Int64", tkInt64};
const TTypeInfo TypeInfo_Boolean{"Boolean", tkEnumeration, nullptr, {}, {}, TLexicalForm::Boolean};
const TTypeInfo TypeInfo_Double{"Double", tkFloat, nullptr, {}, {}, TLexicalForm::Double};
const TTypeInfo TypeInfo_Single{"Single", tkFloat, nullptr, {}, {}, TLexicalForm::Float};
const TTypeInfo TypeInfo_TXSDecimal{"TXSDecimal", tkLString, nullptr, {}, {}, TLexicalForm::Decimal};
const TTypeInfo TypeInfo_TXSDateTime{"TXSDateTime", tkRecord, nullptr, {}, {}, TLexicalForm::DateTime};
const TTypeInfo TypeInfo_TBase64Binary{"TBase64Binary", tkLString, nullptr, {}, {}, TLexicalForm::Base64};
const TTypeInfo TypeInfo_THexBinary{"THexBinary", tkLString, nullptr, {}, {}, TLexicalForm::HexBinary};

std::string_view CallConvName(TCallConv callConv) noexcept {
    switch (callConv) {
        case ccReg: return "REGISTER";
        case ccCdecl: return "CDECL";
        case ccPascal: return "PASCAL";
        case ccStdCall: return "STDCALL";
        case ccSafeCall: return "SAFECALL";
    }
    return "";
}

TIntfMetaData GetIntfMetaData(const TIntfTypeInfo& info) {
    TIntfMetaData md;
    md.Name = std::string(info.Name);
    md.UnitName = std::string(info.UnitName);
    md.IID = info.IID;
    md.Info = &info;
    md.Parent = info.Parent;
    md.Methods = info.Methods;
    return md;
}

const TGUID IID_IInterface{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const TGUID IID_ISOAPHeaders{0xE240BE0C, 0x256F, 0xD611, {0x96, 0xFA, 0x00, 0xC0, 0x4F, 0xA0, 0x6B, 0x45}};
// The setter role has no published identity; this one is the project's own.
const TGUID IID_IHeadersSetter{0x3B1C6E52, 0x7A0D, 0x4F6B, {0x9E, 0x21, 0x5C, 0x84, 0xD0, 0x17, 0xA3, 0x6F}};

// The count starts at 1 and stays there through every constructor down to
// the most derived one: only the code that made the object knows when that
// has returned, and it calls EndConstruction.
TInvokableClass::TInvokableClass() : m_headers(*this) {}

TInvokableClass::~TInvokableClass() {
    // An object whose construction never ended (one on the stack, or one
    // whose constructor threw) still holds the construction's count.
    if (m_refCount.load() != (m_constructing ? 1 : 0)) {
        // Someone still holds a reference: carrying on would leave it dangling.
        static constexpr char kMessage[] = "Op\xC3\xA9ration de pointeur incorrecte\n";
        (void)!write(2, kMessage, sizeof kMessage - 1);
        std::abort();
    }
}

void TInvokableClass::EndConstruction() noexcept {
    if (!m_constructing) return;
    m_constructing = false;
    m_refCount.fetch_sub(1);
}

int TInvokableClass::AddRef() noexcept { return m_refCount.fetch_add(1) + 1; }

int TInvokableClass::Release() noexcept {
    int count = m_refCount.fetch_sub(1) - 1;
    if (count == 0) delete this;
    return count;
}

void* TInvokableClass::GetInterface(const TGUID& iid) {
    if (iid == IID_ISOAPHeaders || iid == IID_IHeadersSetter) return &m_headers;
    if (iid == IID_IInterface) return this;
    return nullptr;
}

const TClassInfo ClassInfo_TInvokableClass{"TInvokableClass", nullptr, {IID_IInterface}, nullptr};

}  // namespace soap
