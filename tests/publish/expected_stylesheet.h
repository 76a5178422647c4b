// The stylesheet of the publisher's pages as a client must receive it,
// written out once for the unit and the process tests.
#pragma once

#include <string>

namespace expected {

// Ends in "; " so that further properties can follow directly in the same rule. It must stay above
// the strings below: they read its value while they are being initialised, and variables defined
// in this order in each including source file are initialised in this order.
inline const std::string kFont = "font-family: Verdana, Arial, Helvetica, sans-serif; ";
// Holds what both stylesheets share; the body rule is missing because it is the one that differs,
// and each sheet puts its own in front. Rules end in CR LF, the last one included. Order, spacing
// and letter case of the colours matter, since the text is meant for exact comparison. Headings,
// .h1Style, .MainBkgnd and .Off carry no font family.
inline const std::string kRules =
    "h1 {color: #333333; font-style: normal; font-weight: bold; font-size: 18pt}\r\n"
    "h2 {color: #333333; font-style: normal; font-weight: bold; font-size: 14pt}\r\n"
    "h3 {color: #333333; font-style: normal; font-weight: bold; font-size: 12pt}\r\n"
    ".h1Style {color: #333333; font-size: 18pt; font-style: normal; font-weight: bold}\r\n"
    ".TblRow {" +
    kFont +
    "color: #333333; font-size: 10pt; font-weight: normal}\r\n"
    ".TblRow1 {" +
    kFont +
    "color: #333333; background-color: #f5f5dc; font-size: 9pt; font-weight: normal}\r\n"
    ".TblRow0 {" +
    kFont +
    "color: #333333; background-color: #d9d4aa; font-size: 9pt; font-weight: normal}\r\n"
    ".TblHdr {" +
    kFont +
    "color: #CCCC99; background-color: #333333; font-size: 10pt; font-weight: bold; text-align: center}\r\n"
    ".IntfName {" +
    kFont +
    "color: #660000; font-size: 10pt; font-weight: bold}\r\n"
    ".MethName {" +
    kFont +
    "color: #333333; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n"
    ".ParmName {" +
    kFont +
    "color: #333333; font-size: 8pt; text-decoration: none}\r\n"
    ".Namespace {" +
    kFont +
    "color: #333333; font-size: 9pt; font-style: italic}\r\n"
    ".WSDL {" +
    kFont +
    "color: #990000; font-size: 8pt; font-weight: bold}\r\n"
    ".MainBkgnd {background-color: #d9d4aa}\r\n"
    ".Info {" +
    kFont +
    "font-size: 12pt; font-weight: bold}\r\n"
    ".NavBar {" +
    kFont +
    "color: #660000; background-color: #f5f5dc; font-size: 8pt; font-weight: bold; text-decoration: none}\r\n"
    ".Off {color: #A0A0A0}\r\n"
    ".Tip {" +
    kFont + "color: #666666; font-weight: normal; font-size: 9pt}\r\n";
// The listing pages' stylesheet, whose body has no left, top or right margin.
inline const std::string kZeroMarginCss =
    "body {" + kFont + "font-size: 9pt; margin-left: 0px; margin-top: 0px; margin-right: 0px}\r\n" + kRules;
// The error page's.
inline const std::string kPlainCss = "body {" + kFont + "font-size: 9pt}\r\n" + kRules;

}  // namespace expected
