// Path patterns: the mask a path info is matched against, the normalisation
// of a path setting, and the cache that compiles a setting once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Exception.h"

namespace web {

BASE_DECLARE_EXCEPTION(EMaskException, base::Exception);

// A compiled path pattern. Grammar used here: literal bytes, ASCII letters
// matched regardless of case, and "*" for any run (the empty run included),
// matched against the whole text. "?" matches one byte and "[...]" a set
// (ranges "a-z", negation with "!" first). Example: "/soap*" matches
// "/SOAP/IHello" and "/soap", not "/x/soap".
class TMask {
public:
    // Throws EMaskException "'%s' est un masque incorrect à (%d)" for an
    // invalid pattern (an unclosed "[").
    explicit TMask(std::string_view pattern);
    bool Matches(std::string_view text) const;
    const std::string& Pattern() const noexcept { return m_pattern; }

private:
    std::string m_pattern;
};

// Backslashes become "/" and a "/" is put in front of a text that is not
// empty and does not begin with one.
std::string NormalizePathInfo(std::string_view pathInfo);

// A mask compiled on first use and kept with the text it was compiled from;
// a different text compiles it again.
class MaskCache {
public:
    const TMask& For(std::string_view pattern);
    // Whether the mask held was compiled from exactly this text.
    bool CompiledFrom(std::string_view pattern) const noexcept { return m_mask && m_mask->Pattern() == pattern; }

private:
    std::optional<TMask> m_mask;
};

}  // namespace web
