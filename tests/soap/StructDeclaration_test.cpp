#include "soap/StructDeclaration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "soap/SOAPDomConvertError.h"

namespace {

struct Inner {
    std::optional<std::int32_t> Count;
    static constexpr auto Declaration() { return soap::Struct<Inner>("TInner", soap::Member("Count", &Inner::Count)); }
    bool operator==(const Inner&) const = default;
};

struct Outer {
    soap::WideString Label;
    std::optional<Inner> Part;
    std::vector<soap::WideString> Names;
    float Ratio = 0;
    static constexpr auto Declaration() {
        return soap::Struct<Outer>("TOuter", "OuterIntf", soap::Member("label", &Outer::Label),
                                   soap::Member("part", &Outer::Part), soap::Member("names", &Outer::Names),
                                   soap::Member("ratio", &Outer::Ratio));
    }
    bool operator==(const Outer&) const = default;
};

// The record comes from the declaration alone: its members' names in order,
// each with the record of its C++ type.
TEST(StructDeclaration, TheRecordFollowsTheMemberList) {
    const soap::TypeRecord& outer = soap::ValueTraits<Outer>::Type();
    EXPECT_EQ(outer.Name, "TOuter");
    EXPECT_EQ(outer.Kind, soap::tkClass);
    EXPECT_EQ(outer.UnitName, "OuterIntf");
    struct Expected {
        std::string_view Name;
        const soap::TypeRecord* Type;
    };
    const Expected expected[] = {{"label", &soap::kWideStringType},
                                 {"part", &soap::ValueTraits<Inner>::Type()},
                                 {"names", &soap::kWideStringArrayType},
                                 {"ratio", &soap::kSingleType}};
    ASSERT_EQ(outer.Members.size(), std::size(expected));
    for (std::size_t i = 0; i < outer.Members.size(); ++i) {
        EXPECT_EQ(outer.Members[i].Name, expected[i].Name) << i;
        EXPECT_EQ(outer.Members[i].Type, expected[i].Type) << i;
    }
    const soap::TypeRecord& inner = soap::ValueTraits<Inner>::Type();
    EXPECT_EQ(inner.UnitName, "");
    ASSERT_EQ(inner.Members.size(), 1u);
    EXPECT_EQ(inner.Members[0].Type, &soap::kIntegerType);
}

TEST(StructDeclaration, ValuesTravelInTheDeclaredOrder) {
    const Outer value{soap::WideString("x"), Inner{std::nullopt}, {soap::WideString("a")}, 0.5f};
    const soap::CallValue carried = soap::ValueTraits<Outer>::ToValue(value);
    const auto& members = std::get<soap::CompoundValue>(carried).Items;
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(std::get<std::string>(members[0]), "x");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(std::get<soap::CompoundValue>(members[1]).Items[0]));
    EXPECT_EQ(std::get<std::vector<std::string>>(members[2]), std::vector<std::string>{"a"});
    EXPECT_EQ(soap::ValueTraits<Outer>::FromValue(carried), value);
    // A member the value lacks reads as absent where its type may be absent
    // (a string, an optional), and is refused, by name, where it may not.
    soap::CompoundValue partial{
        {soap::CallValue(), soap::CallValue(), members[2], soap::CallValue(std::string("0.25"))}, {}};
    EXPECT_EQ(soap::ValueTraits<Outer>::FromValue(partial), (Outer{soap::WideString(), std::nullopt, {"a"}, 0.25f}));
    try {
        soap::ValueTraits<Outer>::FromValue(soap::CompoundValue{{soap::CallValue(std::string("y"))}, {}});
        ADD_FAILURE() << "an absent required member was read";
    } catch (const soap::ESOAPDomConvertError& e) {
        EXPECT_EQ(e.MessageUtf8(), "Requête SOAP incorrecte : le membre 'names' de 'TOuter' est absent ou nil");
    }
}

}  // namespace
