#include "soap/IntfInfo.h"

#include <gtest/gtest.h>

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

}  // namespace
