#include "soap/IntfInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include "soap/InvokeRegistry.h"

namespace {

using soap::TGUID;

TEST(Guid, ParsesAndPrintsTheBracedForm) {
    const TGUID expected{0x6192D77D, 0x1EA3, 0x44D1, {0xAB, 0xE5, 0xFA, 0x2E, 0x30, 0x63, 0xBD, 0x3B}};
    TGUID guid = TGUID::Parse("{6192d77d-1EA3-44D1-ABE5-FA2E3063BD3B}");
    EXPECT_EQ(guid, expected);
    EXPECT_EQ(guid.ToString(), "{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B}");
    for (const char* bad : {"", "6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B", "{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3}",
                            "{6192D77D+1EA3-44D1-ABE5-FA2E3063BD3B}", "{6192D77D-1EA3-44D1-ABE5-FA2E3063BDXB}"}) {
        EXPECT_THROW(TGUID::Parse(bad), base::EConvertError) << bad;
    }
}

TEST(CallConv, NamesInCapitals) {
    EXPECT_EQ(soap::CallConvName(soap::ccReg), "REGISTER");
    EXPECT_EQ(soap::CallConvName(soap::ccStdCall), "STDCALL");
    EXPECT_EQ(soap::CallConvName(soap::ccSafeCall), "SAFECALL");
}

// --- Reference counting ---------------------------------------------------

const TGUID kIID{0x0BADF00D, 0x1234, 0x5678, {1, 1, 2, 3, 5, 8, 13, 21}};
int g_alive = 0;
int g_countInConstructor = -1;

class TCounted : public soap::TInvokableClass {
public:
    TCounted() { ++g_alive; }
    ~TCounted() override { --g_alive; }
    const soap::TClassInfo& ClassType() const noexcept override;
};

// Hands itself out from its constructor and takes itself back, as a
// constructor that registers `this` somewhere and fails half-way would.
class TSelfReferencing : public TCounted {
public:
    TSelfReferencing() {
        soap::TInvokablePtr self(this);
        g_countInConstructor = RefCount();
    }
};

const soap::TClassInfo ClassInfo_TCounted{"TCounted", &soap::ClassInfo_TInvokableClass, {kIID},
                                          []() -> soap::TInvokableClass* { return new TCounted; }};
const soap::TClassInfo ClassInfo_TSelfReferencing{"TSelfReferencing", &soap::ClassInfo_TInvokableClass, {kIID},
                                                  []() -> soap::TInvokableClass* { return new TSelfReferencing; }};
const soap::TClassInfo& TCounted::ClassType() const noexcept { return ClassInfo_TCounted; }

TEST(InvokableClass, CountsReferencesAndDiesAtZero) {
    g_alive = 0;
    {
        soap::TInvokablePtr one = soap::MakeInvokable<TCounted>();
        EXPECT_EQ(one->RefCount(), 1);
        soap::TInvokablePtr two = one;
        EXPECT_EQ(one->RefCount(), 2);
        two = soap::TInvokablePtr();
        EXPECT_EQ(one->RefCount(), 1);
        EXPECT_EQ(g_alive, 1);
    }
    EXPECT_EQ(g_alive, 0);
}

// The count is held during construction: a constructor that takes a counted
// reference to `this` and drops it must not free the object, however the
// object is made.
TEST(InvokableClass, AConstructorMayTakeAndDropAReferenceToItself) {
    soap::TInvokableClassRegistry registry;
    registry.AddClassEntry(ClassInfo_TSelfReferencing);
    const std::function<soap::TInvokablePtr()> makers[] = {
        [] { return soap::MakeInvokable<TSelfReferencing>(); },
        [&registry] { return registry.NewInvocationObject(ClassInfo_TSelfReferencing); },
    };
    for (const auto& make : makers) {
        g_alive = 0;
        g_countInConstructor = -1;
        {
            soap::TInvokablePtr object = make();
            EXPECT_EQ(g_countInConstructor, 2);
            EXPECT_EQ(g_alive, 1) << "freed during its own construction";
            ASSERT_TRUE(object);
            EXPECT_EQ(object->RefCount(), 1);
        }
        EXPECT_EQ(g_alive, 0);
    }
}

TEST(InvokableClassDeathTest, DestroyingAHeldObjectAborts) {
    EXPECT_DEATH(
        {
            TCounted object;
            object.EndConstruction();
            object.AddRef();
        },
        "Opération de pointeur incorrecte");
}

}  // namespace
