// The values of an interop call and of its answer as the generic XML tree
// holds them, read without the converter: the other side of the
// differential check of the typed road. Each value becomes one canonical
// text (scalars through their codecs, objects as their members in order,
// arrays as their sizes and items, references followed, nil as "nil"), so
// that a request and the answer that echoes it compare as texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soap {
struct TIntfMethEntry;
}  // namespace soap

namespace fuzzsupport {

struct GenericCall {
    const soap::TIntfMethEntry* Method = nullptr;
    // The in parameters in declaration order.
    std::vector<std::string> Values;
};

// The operation of InteropTestPortType that `body` calls and its
// parameters; nullopt for a body this reader does not follow (one that is
// not well-formed, names no operation, or holds arrays sent in part or as
// arrays of arrays, references that lead nowhere or back).
std::optional<GenericCall> ReadGenericCall(std::string_view body);

// The out parameters and then the result of `method` in the answer `body`,
// in the order the operation declares them; nullopt as above.
std::optional<std::vector<std::string>> ReadGenericAnswer(std::string_view body, const soap::TIntfMethEntry& method);

}  // namespace fuzzsupport
