#include "Common.h"
#include "soap/StructDeclaration.h"

const soap::InterfaceDescription description =
    soap::DescribeInterface<IShape>("IShape", "ShapeIntf", soap::Operation("Name", &IShape::Name, "Prefix"));
const soap::ClassRecord record = soap::DescribeClass<TShape, IShape>("TShape");

struct Point {
    std::string X;
    std::string Y;
    static constexpr auto Declaration() {
        return soap::Struct<Point>("TPoint", soap::Member("X", &Point::X), soap::Member("Y", &Point::Y));
    }
};
const soap::TypeRecord& pointRecord = soap::ValueTraits<Point>::Type();
