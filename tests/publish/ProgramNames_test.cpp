#include "publish/ProgramNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramNamesOf, StemBaseNameAndPortListFile) {
    struct Case {
        std::string Path, BaseName, PortListFile;
    } cases[] = {
        {"/srv/cgi-bin/Hello.cgi", "Hello", "/srv/cgi-bin/Hello_WSDLADMIN.INI"},
        {"/srv/Hello", "Hello", "/srv/Hello_WSDLADMIN.INI"},
        {"/srv/Hello.v2.cgi", "Hello.v2", "/srv/Hello.v2_WSDLADMIN.INI"},
        {"/srv.d/Hello", "Hello", "/srv.d/Hello_WSDLADMIN.INI"},  // a dot in a directory is no extension
        {"Hello.exe", "Hello", "Hello_WSDLADMIN.INI"},
    };
    for (const Case& c : cases) {
        publish::TProgramNames names = publish::ProgramNamesOf(c.Path);
        EXPECT_EQ(names.ExecutablePath, c.Path);
        EXPECT_EQ(names.BaseName, c.BaseName) << c.Path;
        EXPECT_EQ(names.PortListFileName, c.PortListFile) << c.Path;
    }
}

// The names are derived when first asked for; fixing another path must not
// leave the names of the previous one behind.
TEST(ProgramNames, FollowTheLastPathFixed) {
    publish::SetExecutablePath("/a/First.cgi");
    EXPECT_EQ(publish::ProgramNames().ExecutablePath, "/a/First.cgi");
    EXPECT_EQ(publish::ProgramNames().BaseName, "First");
    publish::SetExecutablePath("/b/Second.cgi");
    const publish::TProgramNames& names = publish::ProgramNames();
    EXPECT_EQ(names.ExecutablePath, "/b/Second.cgi");
    EXPECT_EQ(names.BaseName, "Second");
    EXPECT_EQ(names.PortListFileName, "/b/Second_WSDLADMIN.INI");
}

}  // namespace
