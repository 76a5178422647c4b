#include "web/WebDispatch.h"

#include <gtest/gtest.h>

namespace {

TEST(TWebDispatch, CompilesNormalisedSettingOrOwnerName) {
    base::TComponent owner("Publisher1");
    web::TWebDispatch dispatch(owner, web::mtPost, "soap*");
    EXPECT_EQ(dispatch.PathInfo(), "soap*");  // untouched until compiled
    EXPECT_TRUE(dispatch.Mask().Matches("/SOAP/IHello"));
    EXPECT_EQ(dispatch.PathInfo(), "/soap*");
    EXPECT_EQ(dispatch.Mask().Pattern(), "/soap*");

    dispatch.SetPathInfo("wsdl*");  // a new setting is compiled afresh
    EXPECT_TRUE(dispatch.Mask().Matches("/wsdl"));
    EXPECT_FALSE(dispatch.Mask().Matches("/soap"));

    dispatch.SetPathInfo("");
    EXPECT_TRUE(dispatch.Mask().Matches("/publisher1"));
    EXPECT_EQ(dispatch.PathInfo(), "/Publisher1");
    EXPECT_EQ(dispatch.MethodType(), web::mtPost);

    // A setting that does not compile reads back as it was set.
    dispatch.SetPathInfo("bad[");
    EXPECT_THROW(dispatch.Mask(), web::EMaskException);
    EXPECT_EQ(dispatch.PathInfo(), "bad[");
}

}  // namespace
