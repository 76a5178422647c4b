#include "web/WebRequest.h"

#include "base/HexDigit.h"
#include "base/Text.h"
#include "web/RequestBodyLimit.h"
#include "web/WebException.h"

namespace web {

TWebRequest::~TWebRequest() = default;

long long TWebRequest::IntegerField(RequestField field) const {
    long long value = 0;
    return base::ParseInt64(Field(field), value) ? value : -1;
}

namespace {

// URL-decodes one query entry; positions in the messages count from 1
// within the entry.
std::string DecodeQueryEntry(std::string_view entry) {
    std::string out;
    out.reserve(entry.size());
    for (std::size_t i = 0; i < entry.size(); ++i) {
        char c = entry[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < entry.size() && entry[i + 1] == '%') {
            // Tested before the length check below, so "%%" gives one percent sign even at the end
            // of an entry.
            out += '%';
            ++i;
        } else if (i + 2 >= entry.size()) {
            // "x=%4" fails here: the sign is at i = 2, 2 + 2 reaches the size 4, and the message
            // says position 3.
            throw EWebException(base::Format(
                base::Utf8ToCp1252("Erreur lors du décodage du style d'URL (%%XX) chaîne encodée en position %d"),
                {std::to_string(static_cast<long long>(i) + 1)}));
        } else {
            int high = base::HexDigitValue(entry[i + 1]), low = base::HexDigitValue(entry[i + 2]);
            if (high < 0 || low < 0)
                throw base::EConvertError(
                    base::Format(base::Utf8ToCp1252("Caractère incorrect codé dans l'URL (%s) à la position %d"),
                                 {entry.substr(i, 3), std::to_string(static_cast<long long>(i) + 1)}));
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
    // Owns the text that the views below point into.
    std::string query = Query();
    std::string_view text = query;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == '\r' || text[i] == '\n')) ++i;
        std::size_t start = i;
        // Quotes shield '&' within one entry only: a line break ends the entry even inside them.
        // The quotes stay in the text.
        bool quoted = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') break;
            if (c == '"')
                quoted = !quoted;
            else if (c == '&' && !quoted)
                break;
        }
        std::string_view entry = text.substr(start, i - start);
        // Steps over one '&', so "a=1&&b=2" meets an empty entry, which is dropped.
        if (i < text.size() && text[i] == '&') ++i;
        if (!entry.empty()) m_queryFields->push_back(DecodeQueryEntry(entry));
    }
}

std::string TWebRequest::QueryField(std::string_view name) {
    if (!m_queryFields) BuildQueryFields();
    for (const std::string& entry : *m_queryFields) {
        // Splits at the first '=': "a=b=c" gives "b=c" for a. An entry without '=' never matches.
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
    return *m_queryFields;
}

long long TWebRequest::BodyLimit() const noexcept { return kDefaultMaxRequestBody; }

}  // namespace web
