// The root of every failure the system raises, and the few failures that
// every layer may raise.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace base {

// A message given as UTF-8: one that quotes text from a request, which 8-bit
// text cannot always hold.
struct Utf8Text {
    std::string Text;
};

// Root of every failure the system raises. The message is 8-bit text; one
// given as UTF-8 keeps that form too, for the answers written in UTF-8.
class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    explicit Exception(Utf8Text message);
    ~Exception() override;

    // 8-bit text.
    const std::string& Message() const noexcept { return m_message; }
    // The message as UTF-8: as it was given, or converted from 8-bit text.
    std::string MessageUtf8() const;
    // The class name, as the error pages print it.
    virtual std::string_view ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
    // Empty unless the message was given as UTF-8.
    std::string m_utf8;
};

// Declares an exception class that only adds its own class name.
#define BASE_DECLARE_EXCEPTION(Name, Base)                                     \
    class Name : public Base {                                                 \
        using BaseType = Base;                                                 \
                                                                               \
    public:                                                                    \
        using BaseType::BaseType;                                              \
        std::string_view ClassName() const noexcept override { return #Name; } \
    }

BASE_DECLARE_EXCEPTION(EConvertError, Exception);
BASE_DECLARE_EXCEPTION(EResNotFound, Exception);
// A file that exists but cannot be opened or read.
BASE_DECLARE_EXCEPTION(EFOpenError, Exception);
// The process ran out of memory (std::bad_alloc, worded as the system's own).
BASE_DECLARE_EXCEPTION(ENotEnoughMemory, Exception);

// The system's own failure for a std::bad_alloc: ENotEnoughMemory with
// "Mémoire insuffisante".
ENotEnoughMemory OutOfMemory();

}  // namespace base
