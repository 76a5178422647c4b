#include "soap/IntfInfo.h"

#include <unistd.h>
#include <array>
#include <cstdlib>

namespace soap {

const TypeRecord kStringType{"String", tkLString};
const TypeRecord kWideStringType{"WideString", tkWString};
const TypeRecord kWideStringArrayType{"TWideStringDynArray", tkDynArray, &kWideStringType};
const TypeRecord kIntegerType{"Integer", tkInteger, nullptr, {}, {}, LexicalForm::Int};
const TypeRecord kInt64Type{"Int64", tkInt64};
const TypeRecord kBooleanType{"Boolean", tkEnumeration, nullptr, {}, {}, LexicalForm::Boolean};
const TypeRecord kDoubleType{"Double", tkFloat, nullptr, {}, {}, LexicalForm::Double};

const TypeRecord kSingleType{"Single", tkFloat, nullptr, {}, {}, LexicalForm::Float};
const TypeRecord kShortType{"SmallInt", tkInteger, nullptr, {}, {}, LexicalForm::Short};
const TypeRecord kDecimalType{"TXSDecimal", tkLString, nullptr, {}, {}, LexicalForm::Decimal};
const TypeRecord kDateTimeType{"TXSDateTime", tkRecord, nullptr, {}, {}, LexicalForm::DateTime};
const TypeRecord kBase64BinaryType{"TBase64Binary", tkLString, nullptr, {}, {}, LexicalForm::Base64};
const TypeRecord kHexBinaryType{"THexBinary", tkLString, nullptr, {}, {}, LexicalForm::HexBinary};

namespace {

std::array<CanonicalTextCodec, static_cast<std::size_t>(LexicalForm::Short) + 1> g_canonicalTextCodecs{};

}  // namespace

void SetCanonicalTextCodec(LexicalForm form, CanonicalTextCodec codec) noexcept {
    g_canonicalTextCodecs[static_cast<std::size_t>(form)] = codec;
}

CanonicalTextCodec CanonicalTextCodecOf(LexicalForm form) noexcept {
    return g_canonicalTextCodecs[static_cast<std::size_t>(form)];
}

std::string_view CallingConventionName(CallingConvention convention) noexcept {
    switch (convention) {
        case CallingConvention::Register: return "REGISTER";
        case CallingConvention::StdCall: return "STDCALL";
    }
    return "";
}

TIntfMetaData MetaDataOf(const InterfaceDescription& info) {
    TIntfMetaData md;
    md.Name = std::string(info.Name);
    md.UnitName = std::string(info.UnitName);
    md.GUID = info.GUID;
    md.Info = &info;
    md.Parent = info.Parent;
    md.Methods = info.Methods;
    md.Headers = info.Headers;
    return md;
}

// The count starts at 1 and stays there through every constructor down to
// the most derived one: only the code that made the object knows when that
// has returned, and it calls EndConstruction.
TInvokableClass::TInvokableClass() = default;

TInvokableClass::~TInvokableClass() {
    // An object whose construction never ended (one on the stack, or one
    // whose constructor threw) still holds the construction's count.
    if (m_refCount.load() != (m_constructing ? 1 : 0)) {
        // Someone still holds a reference: carrying on would leave it dangling.
        static constexpr char kMessage[] =
            "Objet invoquable d\xC3\xA9truit alors qu'il est encore r\xC3\xA9"
            "f\xC3\xA9renc\xC3\xA9\n";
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

// TInvokableClass contributes IInterface, the base of every interface.
const ClassRecord kInvokableClassRecord{
    "TInvokableClass", nullptr, {Guid::FromText("{00000000-0000-0000-C000-000000000046}")}, nullptr};

}  // namespace soap
