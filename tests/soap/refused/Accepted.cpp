#include "Common.h"
#include "soap/DeclaredFault.h"
#include "soap/SOAPHeaders.h"
#include "soap/StructDeclaration.h"

const soap::HeaderOf<std::string, soap::HeaderDirection::In> kSession{"Session", "urn:shape"};
const soap::HeaderOf<std::string, soap::HeaderDirection::InOut> kTrace{"Trace", "urn:shape"};
const soap::FaultOf<std::string> kRefused{"Refused", "reason", "urn:shape"};

const soap::InterfaceDescription description = soap::DescribeInterface<IShape>(
    "IShape", "ShapeIntf", soap::Operation("Name", &IShape::Name, "Prefix").Throws(kRefused), soap::Header(kSession),
    soap::Header(kTrace));
const soap::ClassRecord record = soap::DescribeClass<TShape, IShape>("TShape");

struct Point {
    std::string X;
    std::string Y;
    static constexpr auto Declaration() {
        return soap::Struct<Point>("TPoint", soap::Member("X", &Point::X), soap::Member("Y", &Point::Y));
    }
};
const soap::TypeRecord& pointRecord = soap::ValueTraits<Point>::Type();
void Echo(soap::CallHeaders& headers) {
    if (std::optional<std::string> session = headers.Get(kSession)) headers.Set(kTrace, *session);
    if (std::optional<std::string> trace = headers.Get(kTrace)) throw kRefused.Fault("refusé", *trace);
}
