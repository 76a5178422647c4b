/*
 * Sets the 8-bit message in every case and the UTF-8 form in one constructor.
 */
#include "base/Exception.h"

#include "base/Text.h"

namespace base {

Exception::Exception(std::string message) : m_message(std::move(message)) {}
// m_message is declared first, so it converts Text before the move empties it.
Exception::Exception(Utf8Text message) : m_message(Utf8ToCp1252(message.Text)), m_utf8(std::move(message.Text)) {}
Exception::~Exception() = default;

std::string Exception::MessageUtf8() const { return m_utf8.empty() ? Cp1252ToUtf8(m_message) : m_utf8; }

ENotEnoughMemory OutOfMemory() { return ENotEnoughMemory(Utf8ToCp1252("Mémoire insuffisante")); }

}  // namespace base
