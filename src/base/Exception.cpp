#include "base/Exception.h"

#include "base/Text.h"

namespace base {

Exception::Exception(std::string message) : m_message(std::move(message)) {}
Exception::~Exception() = default;

EOutOfMemory OutOfMemory() { return EOutOfMemory(Utf8ToCp1252("Mémoire insuffisante")); }

}  // namespace base
