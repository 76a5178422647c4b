#include "publish/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "base/Diagnostics.h"
#include "base/Exception.h"
#include "base/Text.h"

namespace publish {

namespace {

// The client learns which file failed, not where it lies nor why: the full
// path and the system's reason go to the server's error log.
[[noreturn]] void ThrowOpenError(const std::string& fileName, int error) {
    base::WriteDiagnostic(base::Format("Impossible d'ouvrir le fichier \"%s\". %s", {fileName, std::strerror(error)}));
    std::string baseName = fileName.substr(fileName.find_last_of('/') + 1);
    throw base::EFOpenError(base::Format(base::Utf8ToCp1252("Impossible d'ouvrir le fichier \"%s\"."), {baseName}));
}

class FileHandle {
public:
    explicit FileHandle(int fd) noexcept : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0) close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const noexcept { return m_fd; }

private:
    int m_fd;
};

// Splits at CR, LF or CR LF, as text files from any host come.
template <class F>
void ForEachLine(std::string_view text, F&& onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        onLine(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
}

struct Line {
    bool HasEquals = false;
    std::string_view Name;
    std::string_view Value;
};

}  // namespace

bool ReadPortListFile(const std::string& fileName, std::string& text) {
    text.clear();
    struct stat info {};
    if (stat(fileName.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        ThrowOpenError(fileName, errno);
    }
    // O_NONBLOCK: a FIFO put in the file's place must not hang the request.
    FileHandle file(open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        if (errno == ENOENT) return false;
        ThrowOpenError(fileName, errno);
    }
    if (fstat(file.Get(), &info) != 0) ThrowOpenError(fileName, errno);
    if (S_ISDIR(info.st_mode)) ThrowOpenError(fileName, EISDIR);
    if (!S_ISREG(info.st_mode)) ThrowOpenError(fileName, EINVAL);

    std::size_t expected = static_cast<std::size_t>(info.st_size);
    bool cut = expected > kMaxPortListFileSize;
    text.resize(cut ? kMaxPortListFileSize : expected);
    std::size_t got = 0;
    while (got < text.size()) {
        ssize_t n = read(file.Get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            text.clear();
            ThrowOpenError(fileName, error);
        }
        if (n == 0) break;  // the file shrank meanwhile
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (cut) {
        std::size_t lastBreak = text.find_last_of("\r\n");
        text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    return true;
}

TPortList SectionPorts(std::string_view text, std::string_view section) {
    // Windows editors put a UTF-8 byte-order mark in front; the rest of the
    // file is then UTF-8, which the port list carries as 8-bit text.
    std::string converted;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        converted = base::Utf8ToCp1252(text.substr(3));
        text = converted;
    }

    std::vector<Line> lines;
    bool inSection = false;
    ForEachLine(text, [&](std::string_view raw) {
        std::string_view line = base::Trim(raw);
        if (line.empty() || line.front() == ';') return;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            inSection = base::EqualsIgnoreCase(base::Trim(line.substr(1, line.size() - 2)), section);
            return;
        }
        if (!inSection) return;
        Line entry;
        std::size_t eq = line.find('=');
        if (eq != std::string_view::npos) {
            entry.HasEquals = true;
            entry.Name = base::Trim(line.substr(0, eq));
            entry.Value = base::Trim(line.substr(eq + 1));
        }
        lines.push_back(entry);
    });

    // The address is looked up by name: the first line of that name wins.
    // A map keeps a section of many lines from costing their square.
    std::unordered_map<std::string, std::string_view> firstValue;
    for (const Line& line : lines)
        if (line.HasEquals) firstValue.emplace(base::ToLowerAscii(line.Name), line.Value);

    TPortList ports;
    ports.reserve(lines.size());
    for (const Line& line : lines) {
        auto found = line.HasEquals ? firstValue.find(base::ToLowerAscii(line.Name)) : firstValue.find(std::string());
        ports.push_back(
            {std::string(line.Name), std::string(found == firstValue.end() ? std::string_view() : found->second)});
    }
    return ports;
}

}  // namespace publish
