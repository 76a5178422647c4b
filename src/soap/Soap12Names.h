// SOAP 1.2's names on the wire, and how a request says it speaks it: its
// content type is application/soap+xml, whose "action" parameter plays the
// part of SOAP 1.1's SOAPAction header.
#pragma once

#include <string_view>

#include "base/Text.h"

namespace soap {

inline constexpr std::string_view kSoap12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kSoap12EncodingNamespace = "http://www.w3.org/2003/05/soap-encoding";
inline constexpr std::string_view kSoap12RpcNamespace = "http://www.w3.org/2003/05/soap-rpc";
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// The prefixes every SOAP 1.2 envelope this program writes binds.
inline constexpr std::string_view kSoap12EnvelopePrefix = "env";
inline constexpr std::string_view kSoap12EncodingPrefix = "enc";
inline constexpr std::string_view kSoap12RpcPrefix = "rpc";

// The roles a header block may be addressed to. This program is every
// request's ultimate receiver, so it plays "next" and "ultimateReceiver";
// "none" and every other role are someone else's.
inline constexpr std::string_view kSoap12RoleNext = "http://www.w3.org/2003/05/soap-envelope/role/next";
inline constexpr std::string_view kSoap12RoleUltimateReceiver =
    "http://www.w3.org/2003/05/soap-envelope/role/ultimateReceiver";
inline constexpr std::string_view kSoap12RoleNone = "http://www.w3.org/2003/05/soap-envelope/role/none";

inline constexpr std::string_view kSoap12MediaType = "application/soap+xml";
inline constexpr std::string_view kSoap12ContentType = "application/soap+xml; charset=utf-8";

// Whether a request's content type is SOAP 1.2's: its media type, letter
// case ignored, parameters aside.
inline bool IsSoap12ContentType(std::string_view contentType) noexcept {
    const std::size_t semicolon = contentType.find(';');
    return base::EqualsIgnoreCase(base::Trim(contentType.substr(0, semicolon)), kSoap12MediaType);
}

}  // namespace soap
