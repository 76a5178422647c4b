/*
 * Checks wildcard patterns once, when a TMask is built, then matches texts against them byte by
 * byte without changing the mask. The constructor and Matches both find the end of a set with
 * SetEnd, so they agree on where each one closes. MaskCache keeps one mask and rebuilds it when
 * the pattern text differs.
 */
#include "web/Mask.h"

#include "base/Text.h"

namespace web {

namespace {

constexpr char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Index of the "]" closing the set that opens at pattern[open], or npos.
std::size_t SetEnd(std::string_view pattern, std::size_t open) noexcept {
    std::size_t i = open + 1;
    if (i < pattern.size() && pattern[i] == '!') ++i;
    // Both "[]" and "[!]" stop here, so a "]" can't be a set's first member.
    if (i < pattern.size() && pattern[i] == ']') return std::string_view::npos;  // empty set
    for (; i < pattern.size(); ++i)
        if (pattern[i] == ']') return i;
    return std::string_view::npos;
}

// Whether the set pattern[open..close] holds `c`.
bool SetHolds(std::string_view pattern, std::size_t open, std::size_t close, char c) noexcept {
    // Needs a `close` that SetEnd found; for npos the loop would run past the pattern.
    std::size_t i = open + 1;
    bool negate = pattern[i] == '!';
    if (negate) ++i;
    char lc = Lower(c);
    bool found = false;
    for (; i < close && !found; ++i) {
        char first = Lower(pattern[i]);
        // A "-" makes a range only with a member on both sides: in "[a-]" it is a plain member.
        if (i + 2 < close && pattern[i + 1] == '-') {
            char last = Lower(pattern[i + 2]);
            // Compared unsigned, so bytes from 128 up sort after ASCII even where char is signed.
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

TMask::TMask(std::string_view pattern) : m_pattern(pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '[') continue;
        std::size_t close = SetEnd(pattern, i);
        if (close == std::string_view::npos)
            throw EMaskException(base::Format(base::Utf8ToCp1252("'%s' est un masque incorrect à (%d)"),
                                              {pattern, std::to_string(static_cast<long long>(i) + 1)}));
        // Skipping to the "]" leaves a "[" inside the set as a plain member: "[[]" is valid.
        i = close;
    }
}

bool TMask::Matches(std::string_view text) const {
    std::string_view p = m_pattern;
    // Every token but "*" consumes exactly one byte, so backtracking to the
    // last "*" alone is enough and the walk stays linear in practice.
    std::size_t pi = 0, ti = 0;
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
                // The constructor refused unclosed sets, so `close` is a real index here.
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
        // The last "*" takes one more byte and the rest is retried. For "*ab" on "aab", "b" fails
        // at the second "a"; starT goes from 0 to 1 and "ab" then matches.
        pi = starP + 1;
        ti = ++starT;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

std::string NormalizePathInfo(std::string_view pathInfo) {
    std::string out;
    out.reserve(pathInfo.size() + 1);
    if (!pathInfo.empty() && pathInfo[0] != '/' && pathInfo[0] != '\\') out += '/';
    for (char c : pathInfo) out += c == '\\' ? '/' : c;
    return out;
}

const TMask& MaskCache::For(std::string_view pattern) {
    // A pattern that throws leaves the cache empty. The reference returned lasts until a different
    // text is compiled.
    if (!CompiledFrom(pattern)) m_mask.emplace(pattern);
    return *m_mask;
}

}  // namespace web
