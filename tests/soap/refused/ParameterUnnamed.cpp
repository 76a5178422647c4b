/*
 * Describes Name without giving a name for its one parameter.
 */
#include "Common.h"

const soap::InterfaceDescription description =
    soap::DescribeInterface<IShape>("IShape", "ShapeIntf", soap::Operation("Name", &IShape::Name));
