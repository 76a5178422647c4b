#include "Common.h"
#include "soap/StructDeclaration.h"

struct Point {
    std::string X;
    char Mark;
    static constexpr auto Declaration() {
        return soap::Struct<Point>("TPoint", soap::Member("X", &Point::X), soap::Member("Mark", &Point::Mark));
    }
};

const soap::TypeRecord& record = soap::ValueTraits<Point>::Type();
