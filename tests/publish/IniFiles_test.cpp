#include "publish/IniFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Diagnostics.h"
#include "base/Exception.h"
#include "base/Text.h"

namespace {

using publish::ReadPortListFile;
using publish::SectionPorts;
using publish::TPortList;

// Owns a fresh directory for the life of the object and removes it with its content at the end, so
// tests do not meet each other's files.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/hello-ini-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // With ec a failed removal is reported there instead of being thrown out of the
        // destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const {
        // The unnamed stream is closed at the end of this statement, so the content is on file
        // before the path is returned.
        std::ofstream(File(name), std::ios::binary) << content;
        return File(name);
    }

private:
    std::string m_path;
};

TEST(ReadPortListFile, MissingFileReadsAsNone) {
    TempDir dir;
    // The old content shows that text is cleared even when the result is false.
    std::string text = "stale";
    EXPECT_FALSE(ReadPortListFile(dir.File("Hello_WSDLADMIN.INI"), text));
    EXPECT_EQ(text, "");
    // A path through a file that is not a directory is missing too.
    std::string notADir = dir.Write("plain", "x");
    EXPECT_FALSE(ReadPortListFile(notADir + "/Hello_WSDLADMIN.INI", text));
}

TEST(ReadPortListFile, ReadsTheBytesAsTheyAre) {
    TempDir dir;
    // The explicit length carries the string past the zero byte, where a plain literal would end.
    std::string content("[IHello]\r\nA=\xE9\0b\r\n", 15);
    std::string text;
    ASSERT_TRUE(ReadPortListFile(dir.Write("f.ini", content), text));
    EXPECT_EQ(text, content);
}

TEST(ReadPortListFile, SomethingElseInItsPlaceIsAnOpenError) {
    TempDir dir;
    std::string directory = dir.File("adir");
    std::filesystem::create_directory(directory);
    std::string fifo = dir.File("afifo");
    // A plain blocking open of a FIFO waits for a writer, and there is none here, so such a read
    // would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string Path, Reason;
    } cases[] = {{directory, "Is a directory"}, {fifo, "Invalid argument"}};
    std::vector<std::string> diagnostics;
    // The lambda refers to the local vector, so the previous writer must be put back before this
    // test returns.
    base::TDiagnosticWriter previous =
        base::SetDiagnosticWriter([&diagnostics](std::string_view line) { diagnostics.emplace_back(line); });
    for (const Case& c : cases) {
        std::string text;
        diagnostics.clear();
        try {
            ReadPortListFile(c.Path, text);
            ADD_FAILURE() << c.Path << " was read";
        } catch (const base::EFOpenError& e) {
            // The exception carries the bare file name, while the diagnostic line carries the full
            // path and the system's reason.
            std::string baseName = c.Path.substr(c.Path.rfind('/') + 1);
            EXPECT_EQ(e.Message(), "Impossible d'ouvrir le fichier \"" + baseName + "\".");
            EXPECT_EQ(e.ClassName(), "EFOpenError");
        }
        EXPECT_EQ(diagnostics,
                  std::vector<std::string>{"Impossible d'ouvrir le fichier \"" + c.Path + "\". " + c.Reason});
    }
    base::SetDiagnosticWriter(std::move(previous));
}

TEST(ReadPortListFile, AnOversizedFileIsCutAtALineBreak) {
    TempDir dir;
    std::string head = "[IHello]\nA=http://a/\n";
    // The head is 21 bytes long, so the limit falls inside the line of x, 21 bytes before its end.
    // The text is then cut back to the last line break before that point, which is the end of the
    // head.
    std::string tail(publish::kMaxPortListFileSize, 'x');
    std::string text;
    ASSERT_TRUE(ReadPortListFile(dir.Write("big.ini", head + tail + "\nB=http://b/\n"), text));
    EXPECT_EQ(text, head);
    // One line longer than the limit leaves nothing.
    ASSERT_TRUE(ReadPortListFile(dir.Write("line.ini", tail + tail), text));
    EXPECT_EQ(text, "");
    // Exactly at the limit nothing is cut.
    std::string exact = head + std::string(publish::kMaxPortListFileSize - head.size(), 'y');
    ASSERT_TRUE(ReadPortListFile(dir.Write("exact.ini", exact), text));
    EXPECT_EQ(text, exact);
}

// The reading rules as the process tests exercise them through WSDL
// documents; here only what those cannot show cheaply.
TEST(SectionPorts, ReadingRules) {
    struct Case {
        std::string Name, Text, Section;
        TPortList Ports;
    } cases[] = {
        {"sections of one name count as one", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "A", {{"x", "1"}, {"z", "3"}}},
        {"a lone bracket is a line, not a section", "[A]\n[\nx=1\n", "A", {{"", ""}, {"x", "1"}}},
        {"empty brackets name the empty section", "[]\nx=1\n", "", {{"x", "1"}}},
        {"value keeps its inner equals signs", "[A]\nx = a=b \n", "A", {{"x", "a=b"}}},
        {"byte-order mark and UTF-8", "\xEF\xBB\xBF[A]\nx=caf\xC3\xA9\n", "A", {{"x", "caf\xE9"}}},
        {"missing section", "[A]\nx=1\n", "B", {}},
        {"section of comments only", "[A]\n;x=1\n", "A", {}},
        {"tabs count as blanks", "\t[A]\t\n\tx\t=\t1\t\n", "A", {{"x", "1"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SectionPorts(c.Text, c.Section), c.Ports) << c.Name;
}

TEST(SectionPorts, ManyLinesStayLinear) {
    std::string text = "[A]\n";
    for (int i = 0; i < 200000; ++i) text += "p" + std::to_string(i % 1000) + "=v" + std::to_string(i) + "\n";
    TPortList ports = SectionPorts(text, "A");
    ASSERT_EQ(ports.size(), 200000u);
    EXPECT_EQ(ports[199999].Name, "p999");
    EXPECT_EQ(ports[199999].Address, "v999");  // the first line of that name
}

}  // namespace
