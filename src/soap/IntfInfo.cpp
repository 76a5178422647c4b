#include "soap/IntfInfo.h"

#include "soap/InvokeRegistry.h"
#include "soap/Registration.h"

#include <array>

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

namespace detail {

void ThrowOperationOutOfPlace(std::string_view interfaceName, std::string_view operationName) {
    throw ETypeRegistryException(base::Format(
        base::Utf8ToCp1252("Les opérations de l'interface %s ne suivent pas ses méthodes virtuelles : %s n'est pas "
                           "à sa place (une méthode manque avant elle, ou l'ordre diffère de la déclaration)"),
        {interfaceName, operationName}));
}

}  // namespace detail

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

// TInvokableClass contributes IInterface, the base of every interface.
const ClassRecord kInvokableClassRecord{
    "TInvokableClass", nullptr, {Guid::FromText("{00000000-0000-0000-C000-000000000046}")}, nullptr};

}  // namespace soap
