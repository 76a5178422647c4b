// The root of every failure the system raises, and the few failures that
// every layer may raise.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace base {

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
#define BASE_DECLARE_EXCEPTION(Name, Base)                                          \
    class Name : public Base {                                                     \
        using BaseType = Base;                                                     \
                                                                                   \
    public:                                                                        \
        using BaseType::BaseType;                                                  \
        std::string_view ClassName() const noexcept override { return #Name; }     \
    }

BASE_DECLARE_EXCEPTION(EConvertError, Exception);
BASE_DECLARE_EXCEPTION(EResNotFound, Exception);
// A file that exists but cannot be opened or read.
BASE_DECLARE_EXCEPTION(EFOpenError, Exception);
// The process ran out of memory (std::bad_alloc, worded as the system's own).
BASE_DECLARE_EXCEPTION(EOutOfMemory, Exception);

// The system's own failure for a std::bad_alloc: EOutOfMemory with
// "Mémoire insuffisante".
EOutOfMemory OutOfMemory();

}  // namespace base
