// Compares XML documents as trees, where the layout is the writer's to choose.
#pragma once

#include <string>

namespace testsupport {

// One line per element, attribute and text, with prefixes, namespaces and
// order: two documents that dump alike have the same tree whatever their
// whitespace.
std::string DumpXmlTree(const std::string& xmlText);

// Reports the first dump line that differs, which a full-text diff of two
// long dumps buries, followed by the actual document.
void ExpectSameTree(const std::string& expectedXml, const std::string& actualXml);

}  // namespace testsupport
