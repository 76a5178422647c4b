// A contract's struct, declared once: its name on the wire and, in order,
// each member's name beside its data member. The struct's type record (what
// the converter, the WSDL generator and the pages read), its members' type
// records and its ValueTraits all follow from that one list, so there is no
// second list to disagree with it:
//
//   struct Point {
//       std::optional<soap::WideString> Label;
//       std::optional<std::int32_t> X;
//       static constexpr auto Declaration() {
//           return soap::Struct<Point>("TPoint", soap::Member("Label", &Point::Label),
//                                      soap::Member("X", &Point::X));
//       }
//   };
//
// soap::ValueTraits<Point>::Type() is then the record of TPoint. A member of
// another struct, a member type without ValueTraits, or two members of one
// name does not compile. Members are optional (std::optional) when a peer may
// send them as nil; a nil or absent struct reads as one whose members are all
// absent.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "soap/IntfInfo.h"
#include "soap/ValueTraits.h"
#include "soap/XSValueTraits.h"

namespace soap {

// One member: its name on the wire and the data member of the struct T.
template <class T, class M>
struct MemberDeclaration {
    using ValueType = M;
    std::string_view Name;
    M T::*Pointer = nullptr;
};

template <class T, class M>
constexpr MemberDeclaration<T, M> Member(std::string_view name, M T::*pointer) noexcept {
    return {name, pointer};
}

// The struct T as Struct() declares it; Base is the declared struct it
// extends, or void.
template <class T, class Base, class... M>
struct StructDeclaration {
    std::string_view Name;
    // The unit that declares the struct: an unregistered struct's namespace
    // is "urn:" followed by it (by the struct's name when it is empty).
    std::string_view UnitName;
    std::tuple<MemberDeclaration<T, M>...> Members;
};

// Names the declared struct that a struct extends, first among Struct()'s
// members: the extending struct travels with the base's members first, then
// its own, and its type record names the base's (an XML Schema extension).
template <class B>
struct Extension {};
template <class B>
constexpr Extension<B> Extends() noexcept {
    return {};
}

template <class T, class... Owners, class... M>
constexpr StructDeclaration<T, void, M...> Struct(std::string_view name, std::string_view unitName,
                                                  MemberDeclaration<Owners, M>... members) {
    constexpr bool ownMembers = (std::is_same_v<T, Owners> && ...);
    static_assert(ownMembers, "every member must be one of the struct's own data members");
    if constexpr (ownMembers)
        return {name, unitName, {MemberDeclaration<T, M>{members.Name, members.Pointer}...}};
    else
        return {};
}

template <class T, class B, class... Owners, class... M>
constexpr StructDeclaration<T, B, M...> Struct(std::string_view name, std::string_view unitName, Extension<B>,
                                               MemberDeclaration<Owners, M>... members) {
    static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "a struct extends one of its own base classes");
    constexpr bool ownMembers = (std::is_same_v<T, Owners> && ...);
    static_assert(ownMembers, "every member must be one of the struct's own data members, declared in it");
    if constexpr (ownMembers)
        return {name, unitName, {MemberDeclaration<T, M>{members.Name, members.Pointer}...}};
    else
        return {};
}

template <class T, class... Owners, class... M>
constexpr StructDeclaration<T, void, M...> Struct(std::string_view name, MemberDeclaration<Owners, M>... members) {
    return Struct<T>(name, std::string_view(), members...);
}

// A struct that declares itself.
template <class T>
concept DeclaredStruct = requires {
    T::Declaration();
};

namespace detail {

template <class... Members>
constexpr bool MemberNamesAreDistinct(const std::tuple<Members...>& members) {
    const std::array<std::string_view, sizeof...(Members)> names = std::apply(
        [](const auto&... member) { return std::array<std::string_view, sizeof...(Members)>{member.Name...}; },
        members);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (!names[i].empty() && names[i] == names[j]) return false;
    return true;
}

template <class Member>
using MemberType = std::remove_cv_t<typename std::remove_cvref_t<Member>::ValueType>;

template <class T>
struct StructRecords;

template <class D>
struct BaseOf;
template <class T, class B, class... M>
struct BaseOf<StructDeclaration<T, B, M...>> {
    using Type = B;
};

// The records of a declared struct: static objects, whose address
// identifies them for the life of the process like every type record's. An
// extending struct's members are its base's, then its own.
template <DeclaredStruct T>
struct StructRecords<T> {
    static constexpr auto kDeclaration = T::Declaration();
    using Base = typename BaseOf<std::remove_cv_t<decltype(kDeclaration)>>::Type;
    static_assert(MemberNamesAreDistinct(kDeclaration.Members), "two members of the struct have the same name");
    static constexpr auto kOwnMembers = std::apply(
        [](const auto&... member) {
            return std::array<MemberRecord, sizeof...(member)>{
                MemberRecord{member.Name, &ValueTraits<MemberType<decltype(member)>>::Type()}...};
        },
        kDeclaration.Members);
    static constexpr auto BaseMembers() {
        if constexpr (std::is_void_v<Base>)
            return std::array<MemberRecord, 0>{};
        else
            return StructRecords<Base>::kMembers;
    }
    static constexpr auto kBaseMembers = BaseMembers();
    static constexpr auto kMembers = [] {
        std::array<MemberRecord, kBaseMembers.size() + kOwnMembers.size()> all{};
        std::size_t n = 0;
        for (const MemberRecord& member : kBaseMembers) all[n++] = member;
        for (const MemberRecord& member : kOwnMembers) all[n++] = member;
        return all;
    }();
    static constexpr const TypeRecord* BaseRecord() {
        if constexpr (std::is_void_v<Base>)
            return nullptr;
        else
            return &StructRecords<Base>::kRecord;
    }
    static constexpr TypeRecord kRecord{kDeclaration.Name, tkClass,           nullptr,     kDeclaration.UnitName,
                                        kMembers,          LexicalForm::Text, BaseRecord()};
};

}  // namespace detail

// A declared struct travels as an object whose members are its values in
// the declared order (an extending struct's base members first).
template <DeclaredStruct T>
struct ValueTraits<T> {
    static constexpr const TypeRecord& Type() noexcept { return detail::StructRecords<T>::kRecord; }
    static CallValue ToValue(T object) {
        CompoundValue compound;
        compound.Items.reserve(detail::StructRecords<T>::kMembers.size());
        AppendMembers(std::move(object), compound);
        return CallValue(std::move(compound));
    }
    static T FromValue(const CallValue& value) {
        static const CallValue kAbsent;
        const CompoundValue& compound = detail::CompoundOf(value, 0);
        T object{};
        std::size_t i = 0;
        auto next = [&]() -> const CallValue& {
            const std::size_t at = i++;
            return at < compound.Items.size() ? compound.Items[at] : kAbsent;
        };
        ReadMembers(object, next);
        return object;
    }
    // From a value of its own, every member is moved out of it.
    static T FromValue(CallValue&& value) {
        auto* compound = std::get_if<CompoundValue>(&value);
        if (!compound) return FromValue(std::as_const(value));
        detail::CompoundOf(value, 0);
        CallValue absent;
        T object{};
        std::size_t i = 0;
        auto next = [&]() -> CallValue& {
            const std::size_t at = i++;
            return at < compound->Items.size() ? compound->Items[at] : absent;
        };
        ReadMembers(object, next);
        return object;
    }

    // The members' values, in order, appended to `compound`, and read back
    // from `next` (which gives each member's value in turn): for the structs
    // that extend this one.
    static void AppendMembers(T&& object, CompoundValue& compound) {
        if constexpr (!std::is_void_v<Base>) ValueTraits<Base>::AppendMembers(std::move(object), compound);
        std::apply(
            [&](const auto&... member) {
                (compound.Items.push_back(TraitsOf<decltype(member)>::ToValue(std::move(object.*member.Pointer))), ...);
            },
            kDeclaration.Members);
    }
    template <class Next>
    static void ReadMembers(T& object, Next& next) {
        if constexpr (!std::is_void_v<Base>) ValueTraits<Base>::ReadMembers(object, next);
        std::apply([&](const auto&... member) { ((object.*member.Pointer = ReadMember(member, next())), ...); },
                   kDeclaration.Members);
    }

private:
    using Base = typename detail::StructRecords<T>::Base;
    // A member that is absent or nil reads as such where its type may be
    // absent (detail::kMayBeAbsent) and raises ESOAPDomConvertError, naming
    // it, where it may not.
    template <class Member>
    static auto ReadMember(const Member& member, const CallValue& value) {
        using M = detail::MemberType<Member>;
        if constexpr (!detail::kMayBeAbsent<M>)
            if (std::holds_alternative<std::monostate>(value))
                detail::ThrowAbsentMember(kDeclaration.Name, member.Name);
        return ValueTraits<M>::FromValue(value);
    }
    template <class Member>
    static auto ReadMember(const Member& member, CallValue& value) {
        using M = detail::MemberType<Member>;
        if constexpr (!detail::kMayBeAbsent<M>)
            if (std::holds_alternative<std::monostate>(value))
                detail::ThrowAbsentMember(kDeclaration.Name, member.Name);
        return ValueTraits<M>::FromValue(std::move(value));
    }
    static constexpr const auto& kDeclaration = detail::StructRecords<T>::kDeclaration;
    template <class Member>
    using TraitsOf = ValueTraits<detail::MemberType<Member>>;
};

}  // namespace soap
