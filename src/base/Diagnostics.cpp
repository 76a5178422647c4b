/*
 * Keeps one writer for the whole process in a function-local static, built at first use, whatever
 * the start-up order.
 */
#include "base/Diagnostics.h"

#include <utility>

namespace base {

namespace {

TDiagnosticWriter& Writer() {
    static TDiagnosticWriter writer;
    return writer;
}

}  // namespace

TDiagnosticWriter SetDiagnosticWriter(TDiagnosticWriter writer) { return std::exchange(Writer(), std::move(writer)); }

void WriteDiagnostic(std::string_view line) noexcept {
    if (Writer()) Writer()(line);
}

}  // namespace base
