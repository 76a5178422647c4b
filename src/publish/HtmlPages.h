// The publisher's HTML pages: the service information page, the port-type
// list page and the fixed and error pages. Every page is a function of what
// it shows; texts from the registries, the request and the program's file
// name are escaped, so none can add markup. Pages are 8-bit text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "soap/InvokeRegistry.h"

namespace publish {

// The stylesheet, one rule per line ending in CR LF; `zeroMargins` gives the
// body rule the zero left, top and right margins of the two listing pages.
std::string_view Stylesheet(bool zeroMargins) noexcept;

// The page heads, up to and including "<body>" (the error head: "<body><h1>").
// The service page points discovery clients at its WS-Inspection document by
// an absolute address: the page's own address has no trailing slash, so a
// relative one would leave the program.
std::string ServiceInfoHead(std::string_view title, std::string_view scriptBaseURL);
std::string PortTypeListHead(std::string_view title);
std::string ErrorPageHead();

// The service information page of `interfaces` (the published list, in
// order): the overview, or the detail of the interface named `intf` when
// one of them carries exactly that name. `typesTable` is appended as it is:
// the markup RegisteredTypesTable gives, or empty.
std::string ServiceInfoPage(std::string_view programName, std::string_view scriptBaseURL,
                            const std::vector<soap::InvRegIntfEntry>& interfaces, std::string_view intf,
                            std::string_view typesTable);
// The registered-types table of `entries` (empty when there are none).
std::string RegisteredTypesTable(const std::vector<soap::TRemRegEntry>& entries);

// The port-type list page, every line followed by CR LF; `pageURL` is the
// script base URL followed by the path info.
std::string PortTypeListPage(std::string_view programName, const std::vector<soap::InvRegIntfEntry>& interfaces,
                             std::string_view pageURL);

// The fixed pages of the "/wsdl" paths.
inline constexpr std::string_view kForbiddenPage =
    "<html><head></head><body><h1>Interdiction (403)</h1><P>Acc&egrave;s interdit</P></body></html>";
std::string InterfaceNotFoundPage(std::string_view name);
// The publisher's error pages: one for an error with a message and a class
// name, one for an error that carries neither.
std::string PublisherErrorPage(std::string_view message, std::string_view className);
std::string UnknownErrorPage();

}  // namespace publish
