/*
 * Checks the text form of GUIDs, the names of calling conventions and the reference counting of
 * invokable objects. The counting tests watch objects through file-level counters: fixture
 * constructors and destructors move g_alive, and the self-referencing fixture stores the count it
 * saw in g_countInConstructor. Each test therefore resets the counters it reads before it makes an
 * object, and closes the scope of its pointers before it expects g_alive to be back at 0.
 */
#include "soap/IntfInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include "soap/InvokeRegistry.h"

namespace {

using soap::Guid;

TEST(Guid, ParsesAndPrintsTheBracedForm) {
    constexpr Guid expected = Guid::FromText("{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B}");
    // The lower-case "d77d" shows that hex digits are read in either case, while ToString prints
    // capitals.
    Guid guid = Guid::Parse("{6192d77d-1EA3-44D1-ABE5-FA2E3063BD3B}");
    EXPECT_EQ(guid, expected);
    EXPECT_EQ(guid.ToString(), "{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B}");
    EXPECT_NE(guid, Guid());
    // In turn: empty, braces missing, one digit short, "+" in place of a dash, and a letter that
    // is no hex digit.
    for (const char* bad : {"", "6192D77D-1EA3-44D1-ABE5-FA2E3063BD3B", "{6192D77D-1EA3-44D1-ABE5-FA2E3063BD3}",
                            "{6192D77D+1EA3-44D1-ABE5-FA2E3063BD3B}", "{6192D77D-1EA3-44D1-ABE5-FA2E3063BDXB}"}) {
        EXPECT_THROW(Guid::Parse(bad), base::EConvertError) << bad;
    }
}

TEST(CallingConvention, NamesInCapitals) {
    EXPECT_EQ(soap::CallingConventionName(soap::CallingConvention::Register), "REGISTER");
    EXPECT_EQ(soap::CallingConventionName(soap::CallingConvention::StdCall), "STDCALL");
}

// --- Reference counting ---------------------------------------------------

constexpr Guid kIID = Guid::FromText("{0BADF00D-1234-5678-0101-020305080D15}");
int g_alive = 0;
int g_countInConstructor = -1;

class TCounted : public soap::TInvokableClass {
public:
    TCounted() { ++g_alive; }
    ~TCounted() override { --g_alive; }
};

// Hands itself out from its constructor and takes itself back, as a
// constructor that registers `this` somewhere and fails half-way would.
class TSelfReferencing : public TCounted {
public:
    TSelfReferencing() {
        // Taking the pointer raises the count from 1 to 2, and leaving the constructor drops it to
        // 1 again. Had construction started at 0, that drop would free the object while it is
        // still being built.
        soap::InvokablePtr self(this);
        g_countInConstructor = RefCount();
    }
};

const soap::ClassRecord kSelfReferencingRecord{
    "TSelfReferencing", &soap::kInvokableClassRecord, {kIID}, [](const soap::CallContext&) {
        return soap::MakeInvokable<TSelfReferencing>();
    }};

TEST(InvokableClass, CountsReferencesAndDiesAtZero) {
    g_alive = 0;
    {
        soap::InvokablePtr one = soap::MakeInvokable<TCounted>();
        EXPECT_EQ(one->RefCount(), 1);
        soap::InvokablePtr two = one;
        EXPECT_EQ(one->RefCount(), 2);
        two = soap::InvokablePtr();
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
    registry.AddClassEntry(kSelfReferencingRecord);
    const std::function<soap::InvokablePtr()> makers[] = {
        [] { return soap::MakeInvokable<TSelfReferencing>(); },
        [&registry] { return registry.NewInvocationObject(kSelfReferencingRecord, {}); },
    };
    for (const auto& make : makers) {
        g_alive = 0;
        g_countInConstructor = -1;
        {
            soap::InvokablePtr object = make();
            EXPECT_EQ(g_countInConstructor, 2);
            EXPECT_EQ(g_alive, 1) << "freed during its own construction";
            ASSERT_TRUE(object);
            EXPECT_EQ(object->RefCount(), 1);
        }
        EXPECT_EQ(g_alive, 0);
    }
}

TEST(InvokableClassDeathTest, DestroyingAHeldObjectAborts) {
    // A local object does not come from MakeInvokable, so the test ends construction itself. The
    // reference from AddRef is still out when the block closes and the destructor runs.
    EXPECT_DEATH(
        {
            TCounted object;
            object.EndConstruction();
            object.AddRef();
        },
        "Objet invoquable détruit alors qu'il est encore référencé");
}

}  // namespace
