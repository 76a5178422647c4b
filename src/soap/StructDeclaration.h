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

// The struct T as Struct() declares it.
template <class T, class... M>
struct StructDeclaration {
    std::string_view Name;
    // The unit that declares the struct: an unregistered struct's namespace
    // is "urn:" followed by it (by the struct's name when it is empty).
    std::string_view UnitName;
    std::tuple<MemberDeclaration<T, M>...> Members;
};

template <class T, class... Owners, class... M>
constexpr StructDeclaration<T, M...> Struct(std::string_view name, std::string_view unitName,
                                            MemberDeclaration<Owners, M>... members) {
    constexpr bool ownMembers = (std::is_same_v<T, Owners> && ...);
    static_assert(ownMembers, "every member must be one of the struct's own data members");
    if constexpr (ownMembers)
        return {name, unitName, {MemberDeclaration<T, M>{members.Name, members.Pointer}...}};
    else
        return {};
}

template <class T, class... Owners, class... M>
constexpr StructDeclaration<T, M...> Struct(std::string_view name, MemberDeclaration<Owners, M>... members) {
    return Struct<T>(name, std::string_view(), members...);
}

// A struct that declares itself.
template <class T>
concept DeclaredStruct = requires {
    T::Declaration();
};

namespace detail {

template <class... M, class T>
constexpr bool MemberNamesAreDistinct(const std::tuple<MemberDeclaration<T, M>...>& members) {
    const std::array<std::string_view, sizeof...(M)> names = std::apply(
        [](const auto&... member) { return std::array<std::string_view, sizeof...(M)>{member.Name...}; }, members);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            if (!names[i].empty() && names[i] == names[j]) return false;
    return true;
}

template <class Member>
using MemberType = std::remove_cv_t<typename std::remove_cvref_t<Member>::ValueType>;

// The records of a declared struct: static objects, whose address
// identifies them for the life of the process like every type record's.
template <DeclaredStruct T>
struct StructRecords {
    static constexpr auto kDeclaration = T::Declaration();
    static_assert(MemberNamesAreDistinct(kDeclaration.Members), "two members of the struct have the same name");
    static constexpr auto kMembers = std::apply(
        [](const auto&... member) {
            return std::array<MemberRecord, sizeof...(member)>{
                MemberRecord{member.Name, &ValueTraits<MemberType<decltype(member)>>::Type()}...};
        },
        kDeclaration.Members);
    static constexpr TypeRecord kRecord{kDeclaration.Name, tkClass, nullptr, kDeclaration.UnitName, kMembers};
};

}  // namespace detail

// A declared struct travels as an object whose members are its values in
// the declared order.
template <DeclaredStruct T>
struct ValueTraits<T> {
    static constexpr const TypeRecord& Type() noexcept { return detail::StructRecords<T>::kRecord; }
    static CallValue ToValue(T object) {
        CompoundValue compound;
        compound.Items.reserve(std::tuple_size_v<decltype(kDeclaration.Members)>);
        std::apply(
            [&](const auto&... member) {
                (compound.Items.push_back(TraitsOf<decltype(member)>::ToValue(std::move(object.*member.Pointer))), ...);
            },
            kDeclaration.Members);
        return CallValue(std::move(compound));
    }
    static T FromValue(const CallValue& value) {
        static const CallValue kAbsent;
        const CompoundValue& compound = detail::CompoundOf(value, 0);
        T object{};
        std::size_t i = 0;
        std::apply(
            [&](const auto&... member) {
                ((object.*member.Pointer =
                      TraitsOf<decltype(member)>::FromValue(i < compound.Items.size() ? compound.Items[i] : kAbsent),
                  ++i),
                 ...);
            },
            kDeclaration.Members);
        return object;
    }

private:
    static constexpr const auto& kDeclaration = detail::StructRecords<T>::kDeclaration;
    template <class Member>
    using TraitsOf = ValueTraits<detail::MemberType<Member>>;
};

}  // namespace soap
