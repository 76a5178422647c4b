#include "Common.h"
#include "soap/SOAPHeaders.h"

const soap::HeaderOf<std::string, soap::HeaderDirection::In> kSession{"Session", "urn:shape"};

void Write(soap::CallHeaders& headers) { headers.Set(kSession, std::string("s")); }
