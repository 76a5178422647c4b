// Root exception class and the text helpers every layer shares.
//
// Text model: "8-bit text" (std::string without further note) is Windows-1252,
// as the pages and status lines send it; every byte sequence is valid 8-bit
// text, so bytes that come from the client need no validation. "Wide text" is
// carried as UTF-8 in std::string and is what the XML layer reads and writes.
// The system's own messages are written as UTF-8 literals and turned into
// 8-bit text with Ansi() where an exception is raised.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sys {

// Root of every failure the system raises. The message is 8-bit text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    ~Exception() override;

    const std::string& Message() const noexcept { return m_message; }
    // The class name, as the error pages print it.
    virtual std::string_view ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Declares an exception class that only adds its own class name.
#define SYS_DECLARE_EXCEPTION(Name, Base)                                          \
    class Name : public Base {                                                     \
        using BaseType = Base;                                                     \
                                                                                   \
    public:                                                                        \
        using BaseType::BaseType;                                                  \
        std::string_view ClassName() const noexcept override { return #Name; }     \
    }

SYS_DECLARE_EXCEPTION(EConvertError, Exception);
SYS_DECLARE_EXCEPTION(EResNotFound, Exception);
// A file that exists but cannot be opened or read.
SYS_DECLARE_EXCEPTION(EFOpenError, Exception);
// The process ran out of memory (std::bad_alloc, worded as the system's own).
SYS_DECLARE_EXCEPTION(EOutOfMemory, Exception);

// The system's own failure for a std::bad_alloc: EOutOfMemory with
// "Mémoire insuffisante".
EOutOfMemory OutOfMemory();

// UTF-8 to Windows-1252; characters the code page lacks, and malformed
// sequences, become '?'.
std::string Ansi(std::string_view utf8);
// Windows-1252 to UTF-8; total (the five unassigned bytes map to U+0081 etc.).
std::string AnsiToUtf8(std::string_view ansi);

// Length of the well-formed UTF-8 sequence at text[i] and its code point in
// `c`, or 0 for a malformed or truncated one (overlong forms and surrogates
// included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) noexcept;
void AppendUtf8(std::string& out, char32_t c);

// Fills a template: %s and %d take the next argument; %0:s, %1:d ... take the
// numbered one and continue after it; %% is one percent sign. Numbers are
// passed already written as text. A missing argument is empty.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

std::string IntToStr(long long value);
// Decimal integer with optional sign, surrounding blanks not allowed; false
// when the text is empty, not a number or out of range.
bool TryStrToInt64(std::string_view text, long long& value);

// ASCII letter case only, as the platform compares names.
bool SameText(std::string_view a, std::string_view b) noexcept;
bool StartsText(std::string_view prefix, std::string_view text) noexcept;
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// Removes blanks and control characters (bytes up to 0x20) at both ends.
std::string_view Trim(std::string_view text) noexcept;

// Escapes & < > " for HTML text and double-quoted attribute values.
std::string HtmlEscape(std::string_view text);

}  // namespace sys
