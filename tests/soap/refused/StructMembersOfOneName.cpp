#include "Common.h"
#include "soap/StructDeclaration.h"

struct Point {
    std::string X;
    std::string Y;
    static constexpr auto Declaration() {
        return soap::Struct<Point>("TPoint", soap::Member("X", &Point::X), soap::Member("X", &Point::Y));
    }
};

const soap::TypeRecord& record = soap::ValueTraits<Point>::Type();
