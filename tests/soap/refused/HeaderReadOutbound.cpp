#include "Common.h"
#include "soap/SOAPHeaders.h"

const soap::HeaderOf<std::string, soap::HeaderDirection::Out> kTrace{"Trace", "urn:shape"};

std::optional<std::string> Read(const soap::CallHeaders& headers) { return headers.Get(kTrace); }
