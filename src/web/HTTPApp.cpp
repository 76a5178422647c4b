/*
 * Holds the parts of the web layer that do not depend on how a request arrives: decoding the
 * query, keeping the state of a response, and matching paths. Query entries are split first and
 * decoded afterwards, once per request, and both query accessors then share that list. A response
 * starts as a 200 HTML page, and handlers change it through setters that keep the reason phrase
 * and content length in step. A dispatch setting is normalised and compiled into a mask on first
 * use; matching relies on the check made when the mask was built.
 */
#include "web/HTTPApp.h"

#include "web/ContentTypes.h"

namespace web {

// ---------------------------------------------------------------- request

TWebRequest::~TWebRequest() = default;

long long TWebRequest::GetIntegerVariable(int index) const {
    long long value = 0;
    return base::ParseInt64(GetStringVariable(index), value) ? value : -1;
}

namespace {

int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// URL-decodes one query entry; positions in the messages count from 1
// within the entry.
std::string DecodeQueryEntry(std::string_view entry) {
    // Decoding never lengthens an entry, so this reservation is enough.
    std::string out;
    out.reserve(entry.size());
    for (std::size_t i = 0; i < entry.size(); ++i) {
        char c = entry[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < entry.size() && entry[i + 1] == '%') {
            // A doubled percent sign stands for one. It is tested before the length check below,
            // which would otherwise reject "%%" at the end of an entry as cut short.
            out += '%';
            ++i;
        } else if (i + 2 >= entry.size()) {
            // Fewer than two characters follow the percent sign: "a%4" fails here with position 2.
            throw EWebException(base::Format(
                base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%%XX) chaîne encodée en position %d"),
                {std::to_string(static_cast<long long>(i) + 1)}));
        } else {
            int high = HexValue(entry[i + 1]), low = HexValue(entry[i + 2]);
            if (high < 0 || low < 0)
                throw base::EConvertError(base::Format(base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%s) à la position %d"),
                                                     {entry.substr(i, 3), std::to_string(static_cast<long long>(i) + 1)}));
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The result is one raw byte; no character
            // set is applied.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return out;
}

}  // namespace

void TWebRequest::BuildQueryFields() {
    // The list exists, and stays, before the first entry is decoded: a
    // faulty escape leaves the entries before it in use.
    m_queryFields.emplace();
    std::string query = Query();
    // A view into the local string above, which must therefore stay alive until the loop ends.
    std::string_view text = query;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
        std::size_t start = i;
        // Quotes protect "&" but not line breaks, and they stay in the entry: a="x&y"&b=2 gives
        // a="x&y" and b=2. The scan sees the text still encoded, so %26 never separates entries
        // and %22 never opens a quote. The state starts afresh with each entry.
        bool quoted = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') break;
            if (c == '"') quoted = !quoted;
            else if (c == '&' && !quoted) break;
        }
        std::string_view entry = text.substr(start, i - start);
        // Stepping over the separator guarantees progress. Only one is taken, so "a=1&&b=2" yields
        // an empty entry in the middle, which is dropped below.
        if (i < text.size() && text[i] == '&') ++i;
        if (!entry.empty()) m_queryFields->push_back(DecodeQueryEntry(entry));
    }
}

std::string TWebRequest::QueryField(std::string_view name) {
    if (!m_queryFields) BuildQueryFields();
    for (const std::string& entry : *m_queryFields) {
        // The first "=" of the decoded entry divides name from value, so "a=b=c" gives "b=c" for
        // "a". An entry without "=" never matches here, though QueryFields still lists it.
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos && base::EqualsIgnoreCase(std::string_view(entry).substr(0, eq), name))
            return entry.substr(eq + 1);
    }
    return {};
}

const std::vector<std::string>& TWebRequest::QueryFields() {
    if (!m_queryFields) {
        try {
            BuildQueryFields();
        } catch (const base::Exception&) {
            // The entries before the faulty escape are what the list holds.
        }
    }
    // The list exists even after a failed build, because BuildQueryFields creates it before
    // decoding anything.
    return *m_queryFields;
}

// --------------------------------------------------------------- response

TWebResponse::TWebResponse(TWebRequest& request) : m_request(request) {
    if (request.ProtocolVersion().empty()) m_fields[rsVersion] = "1.0";
    // The member starts at 200, and SetStatusCode returns early for an unchanged code. Without
    // this reset the reason phrase would stay empty.
    m_statusCode = 0;
    SetStatusCode(200);
    SetContentType(std::string(kHtmlContentType));
}

TWebResponse::~TWebResponse() = default;

void TWebResponse::SetStatusCode(int code) {
    // Setting the current code again keeps a reason phrase that a handler has put in place itself.
    if (code == m_statusCode) return;
    m_statusCode = code;
    m_fields[rsReasonString] = std::string(StatusString(code));
}

// An unlisted code gives an empty phrase. The views point at string literals, so they stay valid
// for the whole run.
std::string_view TWebResponse::StatusString(int code) noexcept {
    switch (code) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Moved Temporarily";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "None Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Unless True";
        case 413: return "Request Entity Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return {};
    }
}

std::string TWebResponse::GetStringVariable(int index) const {
    return index >= 0 && index < kResponseFieldCount ? m_fields[index] : std::string();
}

void TWebResponse::SetStringVariable(int index, std::string value) {
    if (index >= 0 && index < kResponseFieldCount) m_fields[index] = std::move(value);
}

double TWebResponse::GetDateVariable(int index) const {
    // An index out of range reads like an unset date.
    return index >= 0 && index < 3 ? m_dates[index] : -1;
}

void TWebResponse::SetDateVariable(int index, double value) {
    if (index >= 0 && index < 3) m_dates[index] = value;
}

void TWebResponse::AddCustomHeader(std::string name, std::string value) {
    // Names are not compared: adding one twice keeps both headers, in the order of the calls.
    m_customHeaders.emplace_back(std::move(name), std::move(value));
}

void TWebResponse::SetContent(std::string content) {
    m_content = std::move(content);
    // A stream takes precedence over the text, so the length keeps describing the stream while one
    // is present.
    if (!m_contentStream) m_contentLength = static_cast<long long>(m_content.size());
}

void TWebResponse::SetContentStream(std::unique_ptr<base::Stream> stream) {
    // Both pointers would own the same object, and the assignment below would delete it while
    // keeping its address. Null on top of null also ends here and leaves the content length as it
    // is.
    if (stream.get() == m_contentStream.get()) {
        (void)stream.release();  // the same stream again: already owned here
        return;
    }
    m_contentStream = std::move(stream);
    m_contentLength = m_contentStream ? m_contentStream->Size() : static_cast<long long>(m_content.size());
}

// ------------------------------------------------------------------- mask

namespace {

constexpr char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Index of the "]" closing the set that opens at pattern[open], or npos.
std::size_t SetEnd(std::string_view pattern, std::size_t open) noexcept {
    std::size_t i = open + 1;
    if (i < pattern.size() && pattern[i] == '!') ++i;
    // Both "[]" and "[!]" are refused, so a "]" cannot be a member of a set.
    if (i < pattern.size() && pattern[i] == ']') return std::string_view::npos;  // empty set
    for (; i < pattern.size(); ++i)
        if (pattern[i] == ']') return i;
    return std::string_view::npos;
}

// Whether the set pattern[open..close] holds `c`.
bool SetHolds(std::string_view pattern, std::size_t open, std::size_t close, char c) noexcept {
    std::size_t i = open + 1;
    bool negate = pattern[i] == '!';
    if (negate) ++i;
    char lc = Lower(c);
    bool found = false;
    for (; i < close && !found; ++i) {
        char first = Lower(pattern[i]);
        // A dash is a range only with a member after it: in "[a-]" it stands for itself. Both ends
        // are lowered like the text, so "[A-F]" also holds "c".
        if (i + 2 < close && pattern[i + 1] == '-') {
            char last = Lower(pattern[i + 2]);
            found = static_cast<unsigned char>(lc) >= static_cast<unsigned char>(first) &&
                    static_cast<unsigned char>(lc) <= static_cast<unsigned char>(last);
            i += 2;
        } else {
            found = lc == first;
        }
    }
    return found != negate;
}

}  // namespace

// Checks every set once, so that Matches can use the result of SetEnd without testing for npos.
TMask::TMask(std::string_view pattern) : m_pattern(pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '[') continue;
        std::size_t close = SetEnd(pattern, i);
        if (close == std::string_view::npos)
            throw EMaskException(base::Format(base::Utf8ToCp1252("'%s' est un masque incorrect à (%d)"),
                                             {pattern, std::to_string(static_cast<long long>(i) + 1)}));
        // Continuing after the closing bracket makes a "[" inside a set an ordinary member.
        i = close;
    }
}

bool TMask::Matches(std::string_view text) const {
    std::string_view p = m_pattern;
    // Every token but "*" consumes exactly one byte, so backtracking to the
    // last "*" alone is enough and the walk stays linear in practice.
    std::size_t pi = 0, ti = 0;
    // The last "*" seen and the text position where its run currently ends. With "*ab" on "aab",
    // the "b" fails at the second "a"; the run grows to one byte and "ab" then matches the rest.
    std::size_t starP = std::string_view::npos, starT = 0;
    while (ti < text.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starT = ti;
            continue;
        }
        if (pi < p.size()) {
            std::size_t next = pi + 1;
            bool ok;
            if (p[pi] == '?') {
                ok = true;
            } else if (p[pi] == '[') {
                std::size_t close = SetEnd(p, pi);
                ok = SetHolds(p, pi, close, text[ti]);
                next = close + 1;
            } else {
                ok = Lower(p[pi]) == Lower(text[ti]);
            }
            if (ok) {
                pi = next;
                ++ti;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        pi = starP + 1;
        ti = ++starT;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Stars left over match the empty run, which is how "/soap*" accepts "/soap". Anything else
    // left in the pattern means the text was too short.
    return pi == p.size();
}

std::string NormalizePathInfo(std::string_view pathInfo) {
    std::string out;
    out.reserve(pathInfo.size() + 1);
    // Either slash counts as a leading one, so "\soap" becomes "/soap", not "//soap". Normalising
    // a second time changes nothing.
    if (!pathInfo.empty() && pathInfo[0] != '/' && pathInfo[0] != '\\') out += '/';
    for (char c : pathInfo) out += c == '\\' ? '/' : c;
    return out;
}

// ----------------------------------------------------------- web dispatch

TWebDispatch::TWebDispatch(base::TComponent& owner, TMethodType methodType, std::string pathInfo)
    : m_owner(owner), m_methodType(methodType), m_pathInfo(std::move(pathInfo)) {}

void TWebDispatch::SetPathInfo(std::string pathInfo) {
    if (pathInfo == m_pathInfo) return;
    m_pathInfo = std::move(pathInfo);
    // Destroys the compiled mask, so a reference obtained from Mask() must not be kept across a
    // change of the setting.
    m_mask.reset();
}

const TMask& TWebDispatch::Mask() {
    if (!m_mask) {
        std::string normalized = NormalizePathInfo(m_pathInfo.empty() ? std::string_view(m_owner.Name()) : m_pathInfo);
        // Compiled before the setting is replaced: if the pattern is refused, the setting is
        // untouched and the next call tries again. After success, a later change of the owner's
        // name has no effect on this mask.
        m_mask = std::make_unique<TMask>(normalized);
        m_pathInfo = std::move(normalized);
    }
    return *m_mask;
}

}  // namespace web
