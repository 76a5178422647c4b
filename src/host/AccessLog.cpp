#include "host/AccessLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/Text.h"
#include "host/ServiceSettings.h"

namespace {

// The text between `open` and the next '<' after it, from `from` on.
std::string_view TextAfter(std::string_view body, std::string_view open, std::size_t from = 0) {
    const std::size_t start = body.find(open, from);
    if (start == std::string_view::npos) return {};
    const std::size_t begin = start + open.size();
    const std::size_t end = body.find('<', begin);
    return end == std::string_view::npos ? std::string_view{} : body.substr(begin, end - begin);
}

// Appends `text` as a field: "-" when empty, at most `limit` bytes of it,
// and nothing that could end the line or split the field.
void AppendField(std::string& line, std::string_view text, std::size_t limit, bool keepSpaces = false) {
    if (text.empty()) {
        line += '-';
        return;
    }
    auto plain = [keepSpaces](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 ? byte != 0x7f && c != '\\' : byte == 0x20 && keepSpaces;
    };
    const std::size_t start = line.size();
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t room = limit - std::min(limit, line.size() - start);
        if (room == 0) {
            line += "...";
            return;
        }
        // The common case: a run of plain characters, appended at once.
        std::size_t run = i;
        while (run < text.size() && run - i < room && plain(text[run])) ++run;
        if (run > i) {
            line.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(text[i++]);
        const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        line.append(escaped, sizeof escaped);
    }
}

std::string Unescaped(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        // A character reference: &#13; and &#xD; are how the XML writer
        // keeps a carriage return, which the line then shows escaped.
        if (text.substr(i, 2) == "&#") {
            const std::size_t end = text.find(';', i);
            const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            const std::string_view digits = end == std::string_view::npos
                                                ? std::string_view{}
                                                : text.substr(i + (hex ? 3 : 2), end - i - (hex ? 3 : 2));
            unsigned long code = 0;
            const auto [last, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (!digits.empty() && ec == std::errc{} && last == digits.data() + digits.size() && code > 0 &&
                code <= 0x10FFFF) {
                base::AppendUtf8(out, static_cast<char32_t>(code));
                i = end + 1;
                continue;
            }
        }
        if (text[i] == '&')
            for (const auto& [entity, c] : kEntities)
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace

AnswerSummary SummarizeAnswer(std::string_view answer, bool measureBody) {
    AnswerSummary summary;
    constexpr std::string_view kStatus = "Status: ";
    if (answer.starts_with(kStatus) && answer.size() >= kStatus.size() + 3) {
        int status = 0;
        for (std::size_t i = kStatus.size(); i < kStatus.size() + 3; ++i) {
            const char c = answer[i];
            if (c < '0' || c > '9') {
                status = 0;
                break;
            }
            status = status * 10 + (c - '0');
        }
        if (status >= 100) summary.Status = status;
    }
    if (!measureBody && summary.Status < 400) return summary;
    const std::size_t headersEnd = answer.find("\r\n\r\n");
    const std::string_view body =
        headersEnd == std::string_view::npos ? std::string_view{} : answer.substr(headersEnd + 4);
    summary.BodyBytes = body.size();
    if (summary.Status < 400) return summary;
    // SOAP 1.1 (rpc, literal and the fixed-text fault): unqualified
    // faultcode and faultstring; SOAP 1.2: Code/Value and Reason/Text.
    summary.FaultCode = TextAfter(body, "<faultcode>");
    if (!summary.FaultCode.empty()) {
        summary.FaultText = TextAfter(body, "<faultstring>");
        return summary;
    }
    const std::size_t code = body.find(":Code>");
    if (code == std::string_view::npos) return summary;
    const std::size_t value = body.find(":Value>", code);
    if (value != std::string_view::npos) summary.FaultCode = TextAfter(body, ">", value);
    const std::size_t reason = body.find(":Reason>", code);
    if (reason != std::string_view::npos) {
        const std::size_t text = body.find(":Text", reason);
        if (text != std::string_view::npos) summary.FaultText = TextAfter(body, ">", text);
    }
    return summary;
}

std::string_view RequestedOperation(const AccessRecord& request) {
    std::string_view action = request.SoapAction;
    if (action.empty()) {
        // SOAP 1.2: application/soap+xml; charset=utf-8; action="..."
        const std::size_t at = request.ContentType.find("action=");
        if (at != std::string_view::npos) {
            action = request.ContentType.substr(at + 7);
            action = action.substr(0, action.find(';'));
        }
    }
    while (!action.empty() && (action.front() == '"' || action.front() == ' ')) action.remove_prefix(1);
    while (!action.empty() && (action.back() == '"' || action.back() == ' ')) action.remove_suffix(1);
    std::size_t cut = action.rfind('#');
    if (cut == std::string_view::npos) cut = action.rfind('/');
    return cut == std::string_view::npos ? action : action.substr(cut + 1);
}

namespace {

void AppendNumber(std::string& line, unsigned long long value, std::size_t width = 1) {
    char digits[24];
    std::size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    line.append(digits + sizeof digits - n, n);
}

// The time up to its seconds, formatted once a second: most lines of a
// busy service fall in the same second as the one before.
struct SecondText {
    time_t Second = -1;
    char Text[24] = {};
};

}  // namespace

std::string AccessLogLine(const AccessRecord& request, const AnswerSummary& answer, std::chrono::microseconds duration,
                          const timespec& now) {
    static SecondText cached;
    if (cached.Second != now.tv_sec) {
        tm utc{};
        gmtime_r(&now.tv_sec, &utc);
        std::string text;
        AppendNumber(text, static_cast<unsigned long long>(utc.tm_year) + 1900, 4);
        text += '-';
        AppendNumber(text, static_cast<unsigned long long>(utc.tm_mon) + 1, 2);
        text += '-';
        AppendNumber(text, static_cast<unsigned long long>(utc.tm_mday), 2);
        text += 'T';
        AppendNumber(text, static_cast<unsigned long long>(utc.tm_hour), 2);
        text += ':';
        AppendNumber(text, static_cast<unsigned long long>(utc.tm_min), 2);
        text += ':';
        AppendNumber(text, static_cast<unsigned long long>(utc.tm_sec), 2);
        std::memcpy(cached.Text, text.data(), std::min(text.size(), sizeof cached.Text - 1));
        cached.Second = now.tv_sec;
    }
    std::string line;
    line.reserve(160 + request.ScriptName.size() + request.PathInfo.size() + request.QueryString.size());
    line += cached.Text;
    line += '.';
    AppendNumber(line, static_cast<unsigned long long>(now.tv_nsec / 1000000), 3);
    line += "Z ";
    AppendNumber(line, static_cast<unsigned long long>(answer.Status));
    line += ' ';
    AppendField(line, request.Method, kMaxNameField);
    line += ' ';
    // One field, cut at kMaxPathField however it is made up; its room is
    // kept from line to line.
    static std::string path;
    path.assign(request.ScriptName);
    path += request.PathInfo;
    if (!request.QueryString.empty()) {
        path += '?';
        path += request.QueryString;
    }
    AppendField(line, path, kMaxPathField);
    if (path.capacity() > 2 * kMaxPathField) std::string().swap(path);
    line += ' ';
    AppendField(line, RequestedOperation(request), kMaxNameField);
    line += ' ';
    AppendField(line, answer.FaultCode, kMaxNameField);
    line += ' ';
    AppendNumber(line, answer.BodyBytes);
    line += ' ';
    const auto micros = static_cast<unsigned long long>(std::max<std::chrono::microseconds::rep>(duration.count(), 0));
    AppendNumber(line, micros / 1000000);
    line += '.';
    AppendNumber(line, micros % 1000000, 6);
    line += '\n';
    return line;
}

std::string FaultLogLine(const AnswerSummary& answer, std::string_view method, std::string_view path) {
    std::string line = "SOAP fault ";
    AppendField(line, answer.FaultCode, kMaxNameField);
    line += ": ";
    AppendField(line, Unescaped(answer.FaultText), kMaxFaultText, true);
    line += " (";
    AppendField(line, method, kMaxNameField);
    line += ' ';
    AppendField(line, path, kMaxPathField);
    line += ')';
    return line;
}

std::unique_ptr<AccessLog> AccessLog::Open(const std::string& target) {
    if (target == "-") return std::unique_ptr<AccessLog>(new AccessLog(2, false));
    const int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
    if (fd < 0)
        throw ESettingsError(base::Utf8Text{"HELLO_FASTCGI_ACCESS_LOG : le fichier « " + target +
                                            " » ne peut être ouvert (" + std::strerror(errno) + ")"});
    return std::unique_ptr<AccessLog>(new AccessLog(fd, true));
}

AccessLog::~AccessLog() {
    if (m_owned) close(m_fd);
}

bool AccessLog::Write(std::string_view line) noexcept {
    for (;;) {
        const ssize_t n = write(m_fd, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        return n == static_cast<ssize_t>(line.size());
    }
}
