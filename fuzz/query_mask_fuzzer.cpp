// Query decoding and path masks against small reference implementations
// written from their grammar, not from the code under test.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "web/CGIApp.h"
#include "web/Mask.h"

namespace {

// Folds ASCII letters only, independent of the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One token of a mask: a literal byte, "?", "*", or a set.
struct Token {
    enum Kind { Literal, Any, Star, Set } kind = Literal;
    char literal = 0;
    bool negate = false;
    // Inclusive bounds in lower case; a single character is a range whose two ends are equal.
    std::vector<std::pair<char, char>> ranges;
};

Token MakeToken(Token::Kind kind, char literal = 0) {
    Token t;
    t.kind = kind;
    t.literal = literal;
    return t;
}

// Nullopt for an invalid pattern: a "[" whose set is never closed, or
// is empty.
std::optional<std::vector<Token>> Tokens(std::string_view p) {
    std::vector<Token> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '*') {
            out.push_back(MakeToken(Token::Star));
        } else if (p[i] == '?') {
            out.push_back(MakeToken(Token::Any));
        } else if (p[i] == '[') {
            Token t = MakeToken(Token::Set);
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == '!') {
                t.negate = true;
                ++j;
            }
            // The first "]" after the opening closes the set, so "]" can't be a member: "[]a]"
            // counts as empty and is invalid.
            std::size_t close = p.find(']', j);
            if (close == std::string_view::npos || close == j) return std::nullopt;
            std::string_view body = p.substr(j, close - j);
            for (std::size_t k = 0; k < body.size(); ++k) {
                // A "-" makes a range only with a character on both sides. "a-cx" gives a to c and
                // then x, while "a-" gives two single characters.
                if (k + 2 < body.size() && body[k + 1] == '-') {
                    t.ranges.emplace_back(Lower(body[k]), Lower(body[k + 2]));
                    k += 2;
                } else {
                    t.ranges.emplace_back(Lower(body[k]), Lower(body[k]));
                }
            }
            out.push_back(t);
            i = close;
        } else {
            out.push_back(MakeToken(Token::Literal, p[i]));
        }
    }
    return out;
}

bool TokenHolds(const Token& t, char c) {
    if (t.kind == Token::Any) return true;
    if (t.kind == Token::Literal) return Lower(t.literal) == Lower(c);
    // Compares as unsigned, so bytes above 127 sort after ASCII even where char is signed.
    unsigned char lc = static_cast<unsigned char>(Lower(c));
    bool found = false;
    for (auto [first, last] : t.ranges)
        found = found || (lc >= static_cast<unsigned char>(first) && lc <= static_cast<unsigned char>(last));
    return found != t.negate;
}

// Whole-text match by dynamic programming over tokens and text.
bool ReferenceMatch(const std::vector<Token>& tokens, std::string_view text) {
    // row[j] tells whether the tokens so far match exactly the first j characters.
    std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
    row[0] = 1;
    for (const Token& t : tokens) {
        // Clears what the swap left behind; next[0] is not written for a token that needs a
        // character.
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t j = 0; j <= text.size(); ++j) {
            if (t.kind == Token::Star) {
                // A star takes nothing (row[j]) or one more character (next[j - 1]). For "a*" on
                // "abc" the row goes from 0100 to 0111, and its last cell is the match.
                next[j] = row[j] || (j > 0 && next[j - 1]);
            } else if (j > 0) {
                next[j] = row[j - 1] && TokenHolds(t, text[j - 1]);
            }
        }
        std::swap(row, next);
    }
    return row[text.size()];
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The decoded entries of a query, up to the first faulty escape.
std::vector<std::string> ReferenceQuery(std::string_view q) {
    // Splits first and decodes afterwards, so an escaped "&" (%26) never separates entries.
    std::vector<std::string> raw;
    std::string current;
    bool quoted = false;
    auto end = [&] {
        if (!current.empty()) raw.push_back(current);
        current.clear();
        // A line break ends an entry even inside quotes, and the next entry starts unquoted.
        quoted = false;
    };
    for (char c : q) {
        if (c == '\r' || c == '\n') {
            end();
        } else if (c == '&' && !quoted) {
            end();
        } else {
            // Quotes only shield "&" and stay in the text: a="x&y"&b gives a="x&y" and b.
            if (c == '"') quoted = !quoted;
            current += c;
        }
    }
    end();
    std::vector<std::string> out;
    for (const std::string& e : raw) {
        std::string d;
        for (std::size_t i = 0; i < e.size(); ++i) {
            if (e[i] == '+') {
                d += ' ';
            } else if (e[i] != '%') {
                d += e[i];
            } else if (i + 1 < e.size() && e[i + 1] == '%') {
                d += '%';
                ++i;
            } else if (i + 2 < e.size() && Hex(e[i + 1]) >= 0 && Hex(e[i + 2]) >= 0) {
                // "%41" becomes 4 * 16 + 1 = 65, the letter A.
                d += static_cast<char>(Hex(e[i + 1]) * 16 + Hex(e[i + 2]));
                i += 2;
            } else {
                // Drops the faulty entry and all after it but keeps the earlier ones:
                // a=1&b=%zz&c=2 gives only a=1.
                return out;
            }
        }
        out.push_back(d);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // "pattern\ntext": a mask and a path; the whole input is also a query.
    std::size_t cut = input.find('\n');
    // Bounds the matching work: a pattern of at most 64 bytes and a text of at most 511, since the
    // difference counts the line break.
    if (cut != std::string_view::npos && cut <= 64 && input.size() - cut <= 512) {
        std::string_view pattern = input.substr(0, cut), text = input.substr(cut + 1);
        std::optional<std::vector<Token>> tokens = Tokens(pattern);
        std::optional<bool> matched;
        try {
            matched = web::TMask(pattern).Matches(text);
        } catch (const web::EMaskException&) {
        }
        // An exception leaves matched empty, just as an invalid pattern leaves tokens empty.
        // Finding does not return, so tokens can be dereferenced below whenever matched holds a
        // value.
        if (matched.has_value() != tokens.has_value())
            fuzzsupport::Finding("mask validity differs from the reference", input);
        if (matched && *matched != ReferenceMatch(*tokens, text))
            fuzzsupport::Finding(*matched ? "mask matches, reference does not" : "reference matches, mask does not",
                                 input);
    }
    // Runs for every input, even one that was not tried as a mask; a line break in it separates
    // query entries.
    web::TCGIRequest request({{"QUERY_STRING", std::string(input)}}, nullptr);
    if (request.QueryFields() != ReferenceQuery(input))
        fuzzsupport::Finding("query fields differ from the reference", input);
    return 0;
}
