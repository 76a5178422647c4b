// Standard input, output and error as the web server hands them over. The
// server may give the program non-blocking pipes: a read or write that
// would block waits for the descriptor instead of passing for end of input
// or for a failure.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/Exception.h"
#include "base/Text.h"

BASE_DECLARE_EXCEPTION(EHostIOError, base::Exception);

// Reads up to `count` bytes of standard input: the number read, 0 at end of
// input, negative on failure.
long ReadStandardInput(char* buffer, std::size_t count);

// Writes all of `bytes` to standard output; throws EHostIOError, carrying the
// system's reason, when that fails (the reader went away, for instance).
void WriteStandardOutput(std::string_view bytes);

// One line, and a line end, to standard error (the server's error log), as
// far as it goes; never throws.
void WriteStandardErrorLine(std::string_view line) noexcept;
