// The document/literal endpoint's place beside the rpc/encoded one: a path
// info under "/soap/literal/". A request does not show which description its
// client read, so the path says which envelopes it speaks.
#pragma once

#include <string_view>

#include "base/Text.h"

namespace soap {

inline constexpr std::string_view kLiteralPathPrefix = "/soap/literal/";

// Letter case ignored, as the "soap" route ignores it.
inline bool IsLiteralPath(std::string_view pathInfo) noexcept {
    return pathInfo.size() >= kLiteralPathPrefix.size() &&
           base::EqualsIgnoreCase(pathInfo.substr(0, kLiteralPathPrefix.size()), kLiteralPathPrefix);
}

}  // namespace soap
