/*
 * Describes TShape under IOther, an interface it does not derive from.
 */
#include "Common.h"

const soap::ClassRecord record = soap::DescribeClass<TShape, IOther>("TShape");
