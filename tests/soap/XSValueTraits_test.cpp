#include "soap/XSValueTraits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "soap/IntfInfo.h"
#include "soap/Registration.h"
#include "soap/SOAPDomConvertError.h"
#include "soap/StructDeclaration.h"

namespace {

struct Pair {
    std::optional<std::int32_t> Left;
    soap::WideString Right;
    bool operator==(const Pair&) const = default;
    static constexpr auto Declaration() {
        return soap::Struct<Pair>("TPair", "PairIntf", soap::Member("Left", &Pair::Left),
                                  soap::Member("Right", &Pair::Right));
    }
};
constexpr const soap::TypeRecord& kPairType = soap::ValueTraits<Pair>::Type();

const soap::TypeRecord kPairsType{"TPairs", soap::tkDynArray, &kPairType, "PairIntf"};
const soap::TypeRecord kRowType{"TRow", soap::tkDynArray, &soap::kWideStringType, "PairIntf"};
const soap::TypeRecord kGridType{"TGrid", soap::tkDynArray, &kRowType, "PairIntf"};

using Pairs = soap::NamedArray<Pair, kPairsType>;
using Grid = soap::NamedArray2D<soap::WideString, kGridType>;

class IPairs : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{0F0E0D0C-0B0A-0908-0706-050403020100}");
    virtual Pairs Swap(const Pairs& In, std::optional<float>& Count, Grid& Shape) = 0;

protected:
    // Being protected and not virtual, the destructor keeps anyone from deleting an object through
    // the interface.
    ~IPairs() = default;
};

class TPairs : public soap::TInvokableClass, public IPairs {
public:
    Pairs Swap(const Pairs& In, std::optional<float>& Count, Grid& Shape) override {
        Pairs out;
        for (const Pair& pair : In)
            out.push_back({pair.Left ? std::optional<std::int32_t>(-*pair.Left) : std::nullopt, pair.Right});
        Count = static_cast<float>(In.size());
        // One row of two columns needs exactly the two items set below.
        Shape.Rows = 1;
        Shape.Columns = 2;
        Shape.Items = {soap::WideString("a"), soap::WideString("b")};
        return out;
    }
};

TEST(XSValueTraits, ObjectsArraysNilsAndOutParametersTravelThroughTheContext) {
    const soap::OperationOf<IPairs> operation = soap::Operation("Swap", &IPairs::Swap, "In", "Count", "Shape");
    ASSERT_EQ(operation.Entry.Params.size(), 3u);
    EXPECT_EQ(operation.Entry.Params[0].Passing, soap::ParameterPassing::Const);
    EXPECT_EQ(operation.Entry.Params[0].Info, &kPairsType);
    EXPECT_EQ(operation.Entry.Params[1].Passing, soap::ParameterPassing::Out);
    EXPECT_EQ(operation.Entry.Params[1].Info, &soap::kSingleType);
    EXPECT_EQ(operation.Entry.Params[2].Passing, soap::ParameterPassing::Out);
    EXPECT_EQ(operation.Entry.ResultInfo, &kPairsType);

    soap::TInvContext context;
    context.SetArgCount(3);
    context.Arg(0) = soap::ValueTraits<Pairs>::ToValue(Pairs{Pair{7, soap::WideString("x")}, Pair{std::nullopt, {}}});
    TPairs object;
    ASSERT_TRUE(operation.Entry.Invoke(object, context));
    EXPECT_TRUE(soap::ValueTraits<Pairs>::FromValue(context.Result()) ==
                (Pairs{Pair{-7, soap::WideString("x")}, Pair{std::nullopt, {}}}));
    // A nil member stays nil through the context.
    const auto& result = std::get<soap::CompoundValue>(context.Result());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(std::get<soap::CompoundValue>(result.Items[1]).Items[0]));
    EXPECT_EQ(std::get<std::string>(context.Arg(1)), "2");
    EXPECT_EQ(std::get<soap::CompoundValue>(context.Arg(2)).Dimensions, (std::vector<std::size_t>{1, 2}));
}

TEST(XSValueTraits, AValueOfAnotherShapeIsAConverterFault) {
    // An array of one dimension where two are wanted, an object where an
    // array is: the request cannot be read.
    EXPECT_THROW(soap::ValueTraits<Grid>::FromValue(soap::CompoundValue{{}, {3}}), soap::ESOAPDomConvertError);
    EXPECT_THROW(soap::ValueTraits<Pairs>::FromValue(soap::CompoundValue{{}, {}}), soap::ESOAPDomConvertError);
    // Absent values read as empty ones.
    EXPECT_TRUE(soap::ValueTraits<Pairs>::FromValue(soap::CallValue{}).empty());
    EXPECT_EQ(soap::ValueTraits<Pair>::FromValue(soap::CallValue{}), (Pair{std::nullopt, {}}));
    // An absent optional reads as no value, not as 0.
    EXPECT_EQ(soap::ValueTraits<std::optional<float>>::FromValue(soap::CallValue{}), std::nullopt);
}

}  // namespace
