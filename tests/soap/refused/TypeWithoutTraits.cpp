/*
 * Declares an interface whose method takes and returns a plain char. Its GUID is braced and its
 * parameter is named, so the type alone is at fault.
 */
#include "Common.h"

class IChars : public soap::IInvokable {
public:
    static constexpr soap::Guid kGuid = soap::Guid::FromText("{7A1B2C3D-0000-4000-8000-0000000000A3}");
    virtual char Pick(char Letter) = 0;

protected:
    ~IChars() = default;
};

const soap::InterfaceDescription description =
    soap::DescribeInterface<IChars>("IChars", "CharsIntf", soap::Operation("Pick", &IChars::Pick, "Letter"));
