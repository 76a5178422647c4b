#include "xml/CheckedName.h"

#include "xml/XMLNames.h"

namespace xml {

CheckedName CheckedName::Of(std::string_view text) {
    CheckName({}, text);
    return CheckedName(text, 0);
}

}  // namespace xml
