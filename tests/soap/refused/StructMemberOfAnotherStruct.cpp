// The member list is the struct's only description: a member pointer of
// another struct cannot stand in it.
#include "Common.h"
#include "soap/StructDeclaration.h"

struct Other {
    std::string Y;
};

struct Point {
    std::string X;
    std::string Y;
    static constexpr auto Declaration() {
        return soap::Struct<Point>("TPoint", soap::Member("X", &Point::X), soap::Member("Y", &Other::Y));
    }
};

const soap::TypeRecord& record = soap::ValueTraits<Point>::Type();
