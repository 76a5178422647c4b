/*
 * Passes FromText a GUID without its braces in a constant expression.
 */
#include "Common.h"

constexpr soap::Guid kBad = soap::Guid::FromText("7A1B2C3D-0000-4000-8000-0000000000A4");
