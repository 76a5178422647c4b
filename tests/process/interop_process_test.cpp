// Interop.cgi end to end: the interoperability suite's operations, run as a
// process with a CGI environment and a body, their answers compared byte for
// byte. Edge values of every type, multi-reference requests (shared and
// nested references), and the faults for values that do not fit.
#include "support/CgiOutput.h"
#include "support/CgiProcess.h"
#include "support/SoapMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::CgiEnv;
using testsupport::ConverterFault;
using testsupport::Env;
using testsupport::RunCgi;

// Each case here starts as text: Request wraps the fragment of a call in an envelope, Call posts
// it to one process run, and the whole of standard output is compared with a string built by
// Answer. What should come back is assembled from the same kind of fragments, so a difference of
// one byte in a header, an attribute or the order of elements fails the test. The rows of kCases
// feed one parameterised test, and two separate tests cover an answer and a request that do not
// suit the table. Strings at namespace scope are initialised from top to bottom, so a constant has
// to stand above the rows that use it.
const std::string kRequestStart =
    R"(<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/")"
    R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
    R"( xmlns:enc="http://schemas.xmlsoap.org/soap/encoding/" xmlns:s="http://soapinterop.org/xsd">)"
    R"(<soap:Body soap:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)";

// A call of `operation` with `parts` inside its element, and `after` (the
// multi-reference values) behind it in the Body.
std::string Request(const std::string& operation, const std::string& parts, const std::string& after = "") {
    // The arguments go in as raw XML, so a caller escapes its own text and may use the prefixes s,
    // enc, xsd and xsi that kRequestStart declares. `after` lands beside the call element, not
    // inside it, which is where an href such as "#a" finds its target.
    return kRequestStart + "<m:" + operation + " xmlns:m=\"http://soapinterop.org/\">" + parts + "</m:" + operation +
           ">" + after + "</soap:Body></soap:Envelope>";
}

// `parts` are the response element's content and then the multi-reference
// values, which follow it in the Body: they start at the first "<NS2:SOAP".
std::string Response(const std::string& operation, const std::string& parts) {
    // find gives npos when there is no such element, and substr(npos) would throw; the minimum
    // turns that into the length, so the second part is just empty. For `<return href="#1"/>`
    // followed by a struct, refs is 19 and the struct goes behind the closing Response tag. The
    // search includes the "<", so the "NS2:SOAPStruct[3]" inside an arrayType attribute does not
    // split the text too early.
    const std::size_t refs = std::min(parts.find("<NS2:SOAP"), parts.size());
    // The element is written as an opening and a closing tag even when nothing stands between
    // them, so this cannot produce the self-closed form that the echoVoid test expects.
    return testsupport::kEnvelopeOpen +
           R"(<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)" +
           "<NS1:" + operation + "Response xmlns:NS1=\"http://soapinterop.org/\">" + parts.substr(0, refs) +
           "</NS1:" + operation + "Response>" + parts.substr(refs) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A fault answers with status 500, every other call with 200.
std::string Answer(const std::string& body, bool fault = false) {
    return testsupport::Http(fault ? "500 Internal Server Error" : "200 OK", body);
}

// Path and SOAPAction are the same for each call, so only the element in the Body tells the
// operations apart. CONTENT_LENGTH comes from size(), which counts bytes: an "é" in UTF-8 adds
// two, and a count of characters would cut the body short.
testsupport::CgiResult Call(const std::string& body) {
    Env env = CgiEnv("POST", "/soap/InteropTestPortType",
                     {{"CONTENT_TYPE", "text/xml; charset=utf-8"},
                      {"CONTENT_LENGTH", std::to_string(body.size())},
                      {"HTTP_SOAPACTION", "\"http://soapinterop.org/\""},
                      {"SCRIPT_NAME", "/Interop.cgi"}});
    // The third argument selects the program to run. INTEROP_CGI_PATH is a macro, so the build has
    // to define it for this test to compile.
    return RunCgi(env, body, INTEROP_CGI_PATH);
}

// Gives the 256 byte values in rising order, as input for the binary types. The first one is a
// zero byte, so the result has to stay a std::string with its own length; passing it on as a C
// string would leave nothing.
std::string EveryByte() {
    std::string bytes;
    // The counter is an int because a char cannot reach 256 and the loop would not end. Values
    // from 128 up turn negative where char is signed, which is why Base64 and Hex go through
    // unsigned char.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}
// An encoder of the test's own, so that the expected text does not come from the program under
// test. It writes no line breaks. Empty input gives an empty string.
std::string Base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits, the first one highest. Without the inner cast a
        // byte such as 0xFF could be extended with its sign and fill the bits above the group.
        // Bytes missing at the end leave zeros.
        unsigned group = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        // Each step takes six bits from the top down; the shift binds tighter than the &. "fo"
        // packs to 0x666F00, which gives the indexes 25, 38 and 60, so "Zm8" and then one "=".
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        // A group of one byte ends in "==", a group of two in "=". EveryByte has 85 full groups
        // and one byte over, so its text ends in "/w==" and the case covers padding as well.
        out += i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}
// `digits` needs sixteen characters and decides the letter case. The hexBinary case sends small
// letters and expects capitals, so it calls this twice with different tables.
std::string Hex(const std::string& bytes, const char* digits) {
    std::string out;
    for (char c : bytes) {
        // The high half comes first: 0xAB gives index 10 and then 11. The cast matters here, since
        // a negative char shifted right would index before the start of the table.
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// `text` is already escaped and must not be empty: an empty value is answered as a self-closed
// `<return/>`, so the rows for empty values spell that out instead of calling this.
std::string Scalar(const std::string& type, const std::string& text) {
    return "<return xsi:type=\"xsd:" + type + "\">" + text + "</return>";
}
// The struct as the answer writes it, typed member by member. The id has to match the "#1", "#2"
// of the href that points at it. Numbers are passed as text, so a row can fix the exact spelling
// of values such as "-0" or "INF". Members that are nil have another form and are written out in
// their row.
std::string Struct(int id, const std::string& string, const std::string& integer, const std::string& real) {
    return "<NS2:SOAPStruct xmlns:NS2=\"http://soapinterop.org/xsd\" id=\"" + std::to_string(id) +
           "\" xsi:type=\"NS2:SOAPStruct\" SOAP-ENC:root=\"0\"><varString xsi:type=\"xsd:string\">" + string +
           "</varString><varInt xsi:type=\"xsd:int\">" + integer + "</varInt><varFloat xsi:type=\"xsd:float\">" + real +
           "</varFloat></NS2:SOAPStruct>";
}
// Just the three members, without types and without an element around them, so that the same text
// serves inside inputStruct, inside a struct referred to by id and at the start of a nested one.
std::string SentStruct(const std::string& string, const std::string& integer, const std::string& real) {
    return "<varString>" + string + "</varString><varInt>" + integer + "</varInt><varFloat>" + real + "</varFloat>";
}

// Typed array items.
std::string Items(const std::string& type, std::initializer_list<std::string> texts) {
    // Empty texts become self-closed items, as for the fifth cell of the two-dimensional case. The
    // items of the one-dimensional string arrays carry no xsi:type, so those rows do not use this.
    std::string out;
    for (const std::string& text : texts)
        out += text.empty() ? "<item xsi:type=\"xsd:" + type + "\"/>"
                            : "<item xsi:type=\"xsd:" + type + "\">" + text + "</item>";
    return out;
}

// Rows are filled by position, so the order of the fields is part of the table's format. A new
// field belongs at the end with a default, like Fault, or each row has to change.
struct Case {
    const char* Name;
    // Used twice: as the name of the request element and, with "Response" behind it, as the name
    // of the answer's element.
    std::string Operation;
    std::string Parts;
    std::string After;     // multi-reference values behind the call
    std::string Expected;  // the response element's content, or a full fault
    // Decides both the status and how Expected is read: when true, the text is taken as a whole
    // envelope and is not passed through Response.
    bool Fault = false;
};

// Begins with a space so that it can follow a tag name or an attribute directly. The rows below
// read it while the table is being built, so it has to be defined before kCases.
const std::string kNs2 = " xmlns:NS2=\"http://soapinterop.org/xsd\"";

const Case kCases[] = {
    // Strings and the simple types, with their edge values.
    {"String", "echoString", "<inputString>é &lt;&amp;&gt; \xF0\x9F\x98\x80</inputString>", "",
     Scalar("string", "é &lt;&amp;&gt; \xF0\x9F\x98\x80")},
    {"EmptyString", "echoString", "<inputString xsi:type=\"xsd:string\"/>", "", "<return xsi:type=\"xsd:string\"/>"},
    {"IntegerMaximum", "echoInteger", "<inputInteger xsi:type=\"xsd:int\">2147483647</inputInteger>", "",
     Scalar("int", "2147483647")},
    {"IntegerMinimum", "echoInteger", "<inputInteger>-2147483648</inputInteger>", "", Scalar("int", "-2147483648")},
    {"IntegerPlusAndZeros", "echoInteger", "<inputInteger> +0042 </inputInteger>", "", Scalar("int", "42")},
    {"IntegerBeyond32Bits", "echoInteger", "<inputInteger>2147483648</inputInteger>", "",
     ConverterFault("Requête SOAP incorrecte : '2147483648' n'est pas une valeur xsd:int correcte"), true},
    {"IntegerNotANumber", "echoInteger", "<inputInteger>12abc</inputInteger>", "",
     ConverterFault("Requête SOAP incorrecte : '12abc' n'est pas une valeur xsd:int correcte"), true},
    // A parameter that must have a value and has none is no zero.
    {"IntegerAbsent", "echoInteger", "", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputInteger' est absent ou nil"), true},
    {"FloatInfinity", "echoFloat", "<inputFloat>INF</inputFloat>", "", Scalar("float", "INF")},
    {"FloatMinusInfinity", "echoFloat", "<inputFloat>-INF</inputFloat>", "", Scalar("float", "-INF")},
    {"FloatNaN", "echoFloat", "<inputFloat>NaN</inputFloat>", "", Scalar("float", "NaN")},
    {"FloatMinusZero", "echoFloat", "<inputFloat>-0</inputFloat>", "", Scalar("float", "-0")},
    {"FloatLargest", "echoFloat", "<inputFloat>3.4028235E38</inputFloat>", "", Scalar("float", "3.4028235e+38")},
    {"FloatSmallest", "echoFloat", "<inputFloat>1.4E-45</inputFloat>", "", Scalar("float", "1e-45")},
    {"FloatShortest", "echoFloat", "<inputFloat>0.100000001490116</inputFloat>", "", Scalar("float", "0.1")},
    {"FloatBeyondRange", "echoFloat", "<inputFloat>1e39</inputFloat>", "",
     ConverterFault("Requête SOAP incorrecte : '1e39' n'est pas une valeur xsd:float correcte"), true},
    // Too small to be told from zero is outside the range as much as too
    // large is: neither becomes a value the client did not send.
    {"FloatBelowRange", "echoFloat", "<inputFloat>1e-400</inputFloat>", "",
     ConverterFault("Requête SOAP incorrecte : '1e-400' n'est pas une valeur xsd:float correcte"), true},
    {"FloatBelowTheSmallestSubnormal", "echoFloat", "<inputFloat>-1e-46</inputFloat>", "",
     ConverterFault("Requête SOAP incorrecte : '-1e-46' n'est pas une valeur xsd:float correcte"), true},
    {"FloatZeroWithAnExponent", "echoFloat", "<inputFloat>0e-400</inputFloat>", "", Scalar("float", "0")},
    {"FloatSmallLetters", "echoFloat", "<inputFloat>-inf</inputFloat>", "", Scalar("float", "-INF")},
    {"FloatComma", "echoFloat", "<inputFloat>1,5</inputFloat>", "",
     ConverterFault("Requête SOAP incorrecte : '1,5' n'est pas une valeur xsd:float correcte"), true},
    // The fault shows what was sent, characters beyond any 8-bit code page included.
    {"IntegerOutsideEveryCodePage", "echoInteger", "<inputInteger>\xC5\x9D\xE2\x82\xAC\xF0\x9F\x98\x80</inputInteger>",
     "",
     ConverterFault(
         "Requête SOAP incorrecte : '\xC5\x9D\xE2\x82\xAC\xF0\x9F\x98\x80' n'est pas une valeur xsd:int correcte"),
     true},
    {"ArrayTypeOutsideEveryCodePage", "echoIntegerArray", "<inputIntegerArray enc:arrayType=\"xsd:int[\xC5\x9D]\"/>",
     "", ConverterFault("Requête SOAP incorrecte : arrayType 'xsd:int[\xC5\x9D]' incorrect"), true},
    {"BooleanOne", "echoBoolean", "<inputBoolean>1</inputBoolean>", "", Scalar("boolean", "true")},
    {"BooleanZero", "echoBoolean", "<inputBoolean>0</inputBoolean>", "", Scalar("boolean", "false")},
    {"BooleanFalse", "echoBoolean", "<inputBoolean>false</inputBoolean>", "", Scalar("boolean", "false")},
    {"BooleanYes", "echoBoolean", "<inputBoolean>yes</inputBoolean>", "",
     ConverterFault("Requête SOAP incorrecte : 'yes' n'est pas une valeur xsd:boolean correcte"), true},
    {"DecimalEveryDigit", "echoDecimal", "<inputDecimal>+0012345678901234567890.12345678901234567890</inputDecimal>",
     "", Scalar("decimal", "12345678901234567890.12345678901234567890")},
    {"DecimalExponent", "echoDecimal", "<inputDecimal>1e5</inputDecimal>", "",
     ConverterFault("Requête SOAP incorrecte : '1e5' n'est pas une valeur xsd:decimal correcte"), true},
    {"DateWithOffsetAndFraction", "echoDate", "<inputDate>2001-02-03T04:05:06.789+05:30</inputDate>", "",
     Scalar("dateTime", "2001-02-03T04:05:06.789+05:30")},
    {"DateZeroOffset", "echoDate", "<inputDate>1999-12-31T23:59:59.000-00:00</inputDate>", "",
     Scalar("dateTime", "1999-12-31T23:59:59Z")},
    {"DateWithoutZone", "echoDate", "<inputDate>2004-02-29T12:00:00</inputDate>", "",
     Scalar("dateTime", "2004-02-29T12:00:00")},
    {"DateThatIsNot", "echoDate", "<inputDate>2001-02-29T00:00:00Z</inputDate>", "",
     ConverterFault("Requête SOAP incorrecte : '2001-02-29T00:00:00Z' n'est pas une valeur xsd:dateTime correcte"),
     true},
    {"Base64EveryByte", "echoBase64", "<inputBase64>" + Base64(EveryByte()) + "</inputBase64>", "",
     Scalar("base64Binary", Base64(EveryByte()))},
    {"Base64Empty", "echoBase64", "<inputBase64/>", "", "<return xsi:type=\"xsd:base64Binary\"/>"},
    {"Base64Broken", "echoBase64", "<inputBase64>Zm9</inputBase64>", "",
     ConverterFault("Requête SOAP incorrecte : 'Zm9' n'est pas une valeur xsd:base64Binary correcte"), true},
    {"HexEveryByteInSmallLetters", "echoHexBinary",
     "<inputHexBinary>" + Hex(EveryByte(), "0123456789abcdef") + "</inputHexBinary>", "",
     Scalar("hexBinary", Hex(EveryByte(), "0123456789ABCDEF"))},
    {"HexOdd", "echoHexBinary", "<inputHexBinary>ABC</inputHexBinary>", "",
     ConverterFault("Requête SOAP incorrecte : 'ABC' n'est pas une valeur xsd:hexBinary correcte"), true},

    // Arrays: with and without a declared size, empty, of every item type.
    {"StringArray", "echoStringArray",
     "<inputStringArray xsi:type=\"enc:Array\" enc:arrayType=\"xsd:string[3]\"><item>a</item><item/><item>é</item>"
     "</inputStringArray>",
     "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[3]\"><item>a</item><item/><item>é</item>"
     "</return>"},
    {"EmptyStringArrayWithoutSize", "echoStringArray", "<inputStringArray enc:arrayType=\"xsd:string[]\"/>", "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[0]\"/>"},
    {"IntegerArray", "echoIntegerArray",
     "<inputIntegerArray enc:arrayType=\"xsd:int[]\"><i>1</i><i>-2147483648</i><i>+3</i></inputIntegerArray>", "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[3]\"><item xsi:type=\"xsd:int\">1</item>"
     "<item xsi:type=\"xsd:int\">-2147483648</item><item xsi:type=\"xsd:int\">3</item></return>"},
    {"EmptyIntegerArray", "echoIntegerArray", "<inputIntegerArray enc:arrayType=\"xsd:int[0]\"/>", "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:int[0]\"/>"},
    {"IntegerArrayWithABadItem", "echoIntegerArray",
     "<inputIntegerArray enc:arrayType=\"xsd:int[2]\"><i>1</i><i>1.5</i></inputIntegerArray>", "",
     ConverterFault("Requête SOAP incorrecte : '1.5' n'est pas une valeur xsd:int correcte"), true},
    {"ArrayShorterThanDeclared", "echoIntegerArray",
     "<inputIntegerArray enc:arrayType=\"xsd:int[3]\"><i>1</i></inputIntegerArray>", "",
     ConverterFault("Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"),
     true},
    {"FloatArrayOfEdges", "echoFloatArray",
     "<inputFloatArray enc:arrayType=\"xsd:float[4]\"><i>-0</i><i>NaN</i><i>-INF</i><i>1.5E2</i></inputFloatArray>", "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:float[4]\"><item xsi:type=\"xsd:float\">-0</item>"
     "<item xsi:type=\"xsd:float\">NaN</item><item xsi:type=\"xsd:float\">-INF</item>"
     "<item xsi:type=\"xsd:float\">150</item></return>"},
    {"TwoDimensions", "echo2DStringArray",
     "<input2DStringArray enc:arrayType=\"xsd:string[2,3]\"><i>r0c0</i><i>r0c1</i><i>r0c2</i><i>r1c0</i><i/>"
     "<i>r1c2</i></input2DStringArray>",
     "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2,3]\">" +
         Items("string", {"r0c0", "r0c1", "r0c2", "r1c0", "", "r1c2"}) + "</return>"},
    {"TwoDimensionsWithoutSizes", "echo2DStringArray", "<input2DStringArray><i>a</i><i>b</i></input2DStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : un tableau à 2 dimensions sans arrayType qui en donne les tailles"),
     true},
    {"TwoDimensionsEmpty", "echo2DStringArray", "<input2DStringArray enc:arrayType=\"xsd:string[0,0]\"/>", "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[0,0]\"/>"},

    // Objects, inline and by reference: written once each, with an id.
    {"StructInline", "echoStruct",
     "<inputStruct xsi:type=\"s:SOAPStruct\">" + SentStruct("x", "1", "1.5") + "</inputStruct>", "",
     "<return href=\"#1\"/>" + Struct(1, "x", "1", "1.5")},
    {"StructByReference", "echoStruct", "<inputStruct href=\"#id1\"/>",
     "<s:SOAPStruct id=\"id1\" enc:root=\"0\">" + SentStruct("é", "-7", "-0") + "</s:SOAPStruct>",
     "<return href=\"#1\"/>" + Struct(1, "é", "-7", "-0")},
    {"StructWithNilMembers", "echoStruct",
     "<inputStruct><varString xsi:nil=\"true\"/><varInt xsi:nil=\"1\"/></inputStruct>", "",
     "<return href=\"#1\"/><NS2:SOAPStruct" + kNs2 +
         " id=\"1\" xsi:type=\"NS2:SOAPStruct\" SOAP-ENC:root=\"0\"><varString xsi:nil=\"true\"/><varInt "
         "xsi:nil=\"true\"/>"
         "<varFloat xsi:nil=\"true\"/></NS2:SOAPStruct>"},
    {"StructWithABadMember", "echoStruct", "<inputStruct>" + SentStruct("x", "one", "1") + "</inputStruct>", "",
     ConverterFault("Requête SOAP incorrecte : 'one' n'est pas une valeur xsd:int correcte"), true},
    {"StructArraySharedReferences", "echoStructArray",
     "<inputStructArray enc:arrayType=\"s:SOAPStruct[3]\"><item href=\"#a\"/><item href=\"#b\"/><item href=\"#a\"/>"
     "</inputStructArray>",
     "<s:SOAPStruct id=\"a\">" + SentStruct("a", "1", "1") + "</s:SOAPStruct><s:SOAPStruct id=\"b\">" +
         SentStruct("b", "2", "2") + "</s:SOAPStruct>",
     "<return xsi:type=\"SOAP-ENC:Array\"" + kNs2 +
         " SOAP-ENC:arrayType=\"NS2:SOAPStruct[3]\"><item href=\"#1\"/><item href=\"#2\"/><item href=\"#3\"/>"
         "</return>" +
         Struct(1, "a", "1", "1") + Struct(2, "b", "2", "2") + Struct(3, "a", "1", "1")},
    {"EmptyStructArray", "echoStructArray", "<inputStructArray enc:arrayType=\"s:SOAPStruct[0]\"/>", "",
     "<return xsi:type=\"SOAP-ENC:Array\"" + kNs2 + " SOAP-ENC:arrayType=\"NS2:SOAPStruct[0]\"/>"},
    {"ReferenceToAReference", "echoStruct", "<inputStruct href=\"#r\"/>",
     "<ref id=\"r\" href=\"#s\"/><s:SOAPStruct id=\"s\">" + SentStruct("x", "1", "1") + "</s:SOAPStruct>",
     "<return href=\"#1\"/>" + Struct(1, "x", "1", "1")},
    {"ReferenceThatLeadsBack", "echoStruct", "<inputStruct href=\"#r\"/>", "<ref id=\"r\" href=\"#r\"/>",
     ConverterFault("Requête SOAP incorrecte : référence #r circulaire"), true},

    // Values that must be sent: a missing, misnamed or nil one is refused,
    // whatever its type, unless it is a string (an empty one) or its C++
    // type may be absent (the struct members, the out parameters).
    {"IntegerNil", "echoInteger", "<inputInteger xsi:nil=\"true\"/>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputInteger' est absent ou nil"), true},
    {"IntegerMisnamed", "echoInteger", "<inputInt>1</inputInt>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputInteger' est absent ou nil"), true},
    {"FloatNil", "echoFloat", "<inputFloat xsi:nil=\"1\"/>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputFloat' est absent ou nil"), true},
    {"BooleanAbsent", "echoBoolean", "", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputBoolean' est absent ou nil"), true},
    {"DateAbsent", "echoDate", "", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputDate' est absent ou nil"), true},
    {"DecimalNil", "echoDecimal", "<inputDecimal xsi:nil=\"true\"/>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputDecimal' est absent ou nil"), true},
    {"Base64Nil", "echoBase64", "<inputBase64 xsi:nil=\"true\"/>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputBase64' est absent ou nil"), true},
    {"StructNil", "echoStruct", "<inputStruct xsi:nil=\"true\"/>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputStruct' est absent ou nil"), true},
    {"StructArrayAbsent", "echoStructArray", "", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputStructArray' est absent ou nil"), true},
    {"StringArrayNil", "echoStringArray", "<inputStringArray xsi:nil=\"true\"/>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputStringArray' est absent ou nil"), true},
    {"OneOfSeveralAbsent", "echoSimpleTypesAsStruct", "<inputString>s</inputString><inputFloat>1</inputFloat>", "",
     ConverterFault("Requête SOAP incorrecte : le paramètre 'inputInteger' est absent ou nil"), true},
    {"IntegerArrayWithANilItem", "echoIntegerArray",
     "<inputIntegerArray enc:arrayType=\"xsd:int[2]\"><i>1</i><i xsi:nil=\"true\"/></inputIntegerArray>", "",
     ConverterFault("Requête SOAP incorrecte : un élément du tableau 'ArrayOfint' est absent ou nil"), true},
    {"StringAbsentIsEmpty", "echoString", "", "", "<return xsi:type=\"xsd:string\"/>"},
    {"StringNilIsEmpty", "echoString", "<inputString xsi:nil=\"true\"/>", "", "<return xsi:type=\"xsd:string\"/>"},

    // A simple value is text: markup inside it is refused, not dropped; an
    // array or an object holds elements, not text.
    {"StringWithMarkup", "echoString", "<inputString>ab<b>c</b>de</inputString>", "",
     ConverterFault("Requête SOAP incorrecte : la valeur simple 'inputString' contient des éléments"), true},
    {"StringArrayAsText", "echoStringArray", "<inputStringArray>abc</inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : la valeur 'inputStringArray' contient du texte hors de ses éléments"),
     true},
    {"StringArrayItemWithElements", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[1]\"><i><j>x</j></i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : la valeur simple 'i' contient des éléments"), true},
    {"StructAsText", "echoStruct", "<inputStruct>abc</inputStruct>", "",
     ConverterFault("Requête SOAP incorrecte : la valeur 'inputStruct' contient du texte hors de ses éléments"), true},

    // The declared shape of every array, strings included: sizes checked,
    // partly sent and sparse arrays placed where their offset and positions
    // say (the items not sent are nil, so empty strings).
    {"StringArrayWithAnOffset", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[3]\" enc:offset=\"[1]\"><i>a</i><i>b</i></inputStringArray>", "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[3]\"><item/><item>a</item><item>b</item>"
     "</return>"},
    {"SparseStringArray", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[4]\"><i enc:position=\"[3]\">a</i><i enc:position=\"[1]\">b</i>"
     "</inputStringArray>",
     "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[4]\"><item/><item>b</item><item/>"
     "<item>a</item></return>"},
    {"SparseTwoDimensions", "echo2DStringArray",
     "<input2DStringArray enc:arrayType=\"xsd:string[2,2]\"><i enc:position=\"[1,1]\">d</i>"
     "<i enc:position=\"[0,0]\">a</i></input2DStringArray>",
     "",
     "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2,2]\">" +
         Items("string", {"a", "", "", "d"}) + "</return>"},
    {"StringArrayShorterThanDeclared", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[2]\"><i>a</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"),
     true},
    {"StringArrayOfTwoDimensions", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[1,1]\"><i>a</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"),
     true},
    {"StringArrayOfNegativeSize", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[-1]\"><i>a</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : arrayType 'xsd:string[-1]' incorrect"), true},
    {"PositionOutsideTheArray", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[2]\"><i enc:position=\"[2]\">a</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : position '[2]' incorrecte"), true},
    {"OffsetPastTheEnd", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[2]\" enc:offset=\"[1]\"><i>a</i><i>b</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : le nombre d'éléments du tableau ne correspond pas à sa taille déclarée"),
     true},
    {"PositionGivenTwice", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[2]\"><i enc:position=\"[0]\">a</i><i enc:position=\"[0]\">b</i>"
     "</inputStringArray>",
     "", ConverterFault("Requête SOAP incorrecte : deux éléments du tableau à la position 0"), true},
    {"OffsetWithoutASize", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[]\" enc:offset=\"[1]\"><i>a</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : un tableau transmis en partie sans arrayType qui en donne la taille"),
     true},
    {"SparseIntegerArrayWithAGap", "echoIntegerArray",
     "<inputIntegerArray enc:arrayType=\"xsd:int[2]\"><i enc:position=\"[1]\">5</i></inputIntegerArray>", "",
     ConverterFault("Requête SOAP incorrecte : un élément du tableau 'ArrayOfint' est absent ou nil"), true},
    {"SparseArrayOfAHugeDeclaredSize", "echoStringArray",
     "<inputStringArray enc:arrayType=\"xsd:string[100000000]\"><i enc:position=\"[5]\">a</i></inputStringArray>", "",
     ConverterFault("Requête SOAP incorrecte : plus de 131072 valeurs"), true},

    // References and types that cannot be read as one value of the type.
    {"IdGivenTwice", "echoString", "<inputString href=\"#a\"/>", "<x id=\"a\">1</x><x id=\"a\">2</x>",
     ConverterFault("Requête SOAP incorrecte : identifiant a donné deux fois"), true},
    {"ItemThatIsItsArray", "echoStringArray", "<inputStringArray href=\"#arr\"/>",
     "<x id=\"arr\" enc:arrayType=\"xsd:string[1]\"><i href=\"#arr\"/></x>",
     ConverterFault("Requête SOAP incorrecte : valeur qui se contient elle-même"), true},
    {"TypeThatContradicts", "echoInteger", "<inputInteger xsi:type=\"xsd:string\">1</inputInteger>", "",
     ConverterFault(
         "Requête SOAP incorrecte : la valeur 'inputInteger' de type 'xsd:string' n'est pas du type attendu"),
     true},
    {"TypeOfAnotherStruct", "echoStruct",
     "<inputStruct xsi:type=\"s:SOAPStructStruct\">" + SentStruct("x", "1", "1") + "</inputStruct>", "",
     ConverterFault(
         "Requête SOAP incorrecte : la valeur 'inputStruct' de type 's:SOAPStructStruct' n'est pas du type attendu"),
     true},
    {"TypeOfTheReferredValue", "echoInteger", "<inputInteger href=\"#v\"/>",
     "<v id=\"v\" xsi:type=\"xsd:boolean\">1</v>",
     ConverterFault("Requête SOAP incorrecte : la valeur 'v' de type 'xsd:boolean' n'est pas du type attendu"), true},
    {"TypeWithAPrefixBoundNowhere", "echoInteger", "<inputInteger xsi:type=\"q:int\">1</inputInteger>", "",
     ConverterFault("Requête SOAP incorrecte : le préfixe du type 'q:int' n'est pas déclaré"), true},
    {"ItemTypeThatContradicts", "echoFloatArray",
     "<inputFloatArray enc:arrayType=\"xsd:float[1]\"><i xsi:type=\"xsd:dateTime\">1</i></inputFloatArray>", "",
     ConverterFault("Requête SOAP incorrecte : la valeur 'i' de type 'xsd:dateTime' n'est pas du type attendu"), true},
    {"IntegerTypeForAFloat", "echoFloat", "<inputFloat xsi:type=\"xsd:int\">3</inputFloat>", "", Scalar("float", "3")},
    {"EncodingTypeForBase64", "echoBase64", "<inputBase64 xsi:type=\"enc:base64\">QQ==</inputBase64>", "",
     Scalar("base64Binary", "QQ==")},
    {"TypeInADefaultNamespace", "echoString",
     "<inputString xmlns:t=\"http://www.w3.org/2001/XMLSchema\" xsi:type=\"t:string\">x</inputString>", "",
     Scalar("string", "x")},

    // Group B.
    {"StructAsSimpleTypes", "echoStructAsSimpleTypes", "<inputStruct href=\"#a\"/>",
     "<s:SOAPStruct id=\"a\">" + SentStruct("&lt;x&gt;", "-1", "INF") + "</s:SOAPStruct>",
     "<outputString xsi:type=\"xsd:string\">&lt;x&gt;</outputString><outputInteger "
     "xsi:type=\"xsd:int\">-1</outputInteger>"
     "<outputFloat xsi:type=\"xsd:float\">INF</outputFloat>"},
    {"StructAsSimpleTypesNil", "echoStructAsSimpleTypes", "<inputStruct><varString>s</varString></inputStruct>", "",
     "<outputString xsi:type=\"xsd:string\">s</outputString><outputInteger xsi:nil=\"true\"/>"
     "<outputFloat xsi:nil=\"true\"/>"},
    {"SimpleTypesAsStruct", "echoSimpleTypesAsStruct",
     "<inputString>s</inputString><inputInteger>2147483647</inputInteger><inputFloat>-1.5</inputFloat>", "",
     "<return href=\"#1\"/>" + Struct(1, "s", "2147483647", "-1.5")},
    {"NestedStructByReferences", "echoNestedStruct", "<inputStruct href=\"#outer\"/>",
     "<s:SOAPStructStruct id=\"outer\">" + SentStruct("o", "1", "1") +
         "<varStruct href=\"#inner\"/></s:SOAPStructStruct><s:SOAPStruct id=\"inner\">" + SentStruct("i", "2", "2") +
         "</s:SOAPStruct>",
     "<return href=\"#1\"/><NS2:SOAPStructStruct" + kNs2 +
         " id=\"1\" xsi:type=\"NS2:SOAPStructStruct\" SOAP-ENC:root=\"0\"><varString "
         "xsi:type=\"xsd:string\">o</varString>"
         "<varInt xsi:type=\"xsd:int\">1</varInt><varFloat xsi:type=\"xsd:float\">1</varFloat><varStruct href=\"#2\"/>"
         "</NS2:SOAPStructStruct>" +
         Struct(2, "i", "2", "2")},
    {"NestedArray", "echoNestedArray",
     "<inputStruct>" + SentStruct("o", "1", "1") +
         "<varArray enc:arrayType=\"xsd:string[2]\"><i>a</i><i>b</i></varArray></inputStruct>",
     "",
     "<return href=\"#1\"/><NS2:SOAPArrayStruct" + kNs2 +
         " id=\"1\" xsi:type=\"NS2:SOAPArrayStruct\" SOAP-ENC:root=\"0\"><varString "
         "xsi:type=\"xsd:string\">o</varString>"
         "<varInt xsi:type=\"xsd:int\">1</varInt><varFloat xsi:type=\"xsd:float\">1</varFloat>"
         "<varArray xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[2]\"><item>a</item><item>b</item>"
         "</varArray></NS2:SOAPArrayStruct>"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a parameter would be printed as a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

class InteropCall : public ::testing::TestWithParam<Case> {};

// One body for the whole table; a new case needs a row and no code. The checks are EXPECTs, so a
// wrong exit code does not hide the text that was answered.
TEST_P(InteropCall, AnswersWithWhatWasSentOrTheConverterFault) {
    const Case& c = GetParam();
    const testsupport::CgiResult result = Call(Request(c.Operation, c.Parts, c.After));
    // A fault is an ordinary answer for the process: it reports through the status line and the
    // envelope, and still has to exit with 0 and leave standard error empty.
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.Stdout, Answer(c.Fault ? c.Expected : Response(c.Operation, c.Expected), c.Fault));
}

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores; GoogleTest rejects others when the tests are registered.
INSTANTIATE_TEST_SUITE_P(Cases, InteropCall, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// A call without a result is answered by a self-closed element. Response would write two tags
// here, so the envelope is put together by hand.
TEST(InteropVoid, AnswersWithAnEmptyResponseElement) {
    const testsupport::CgiResult result = Call(Request("echoVoid", ""));
    EXPECT_EQ(
        result.Stdout,
        Answer(testsupport::kEnvelopeOpen +
               R"(<SOAP-ENV:Body SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)"
               R"(<NS1:echoVoidResponse xmlns:NS1="http://soapinterop.org/"/></SOAP-ENV:Body></SOAP-ENV:Envelope>)"));
}

// Goes past one digit in ids and sizes and checks that order holds over a long list, which the
// short rows of the table cannot show.
TEST(InteropStructArray, AHundredStructsComeBackInOrder) {
    std::string items, after, expected;
    // Ids in the request count from 0 and those in the answer from 1. For i = 7 the item refers to
    // "#s7", its struct holds "s7", 7 and 7.5, and the answer is expected to carry it as id 8.
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        items += "<item href=\"#s" + n + "\"/>";
        // The fraction .5 is exact in a float, so the number returns with the same spelling and no
        // rounding enters the comparison.
        after += "<s:SOAPStruct id=\"s" + n + "\">" + SentStruct("s" + n, n, n + ".5") + "</s:SOAPStruct>";
        expected += Struct(i + 1, "s" + n, n, n + ".5");
    }
    std::string refs;
    for (int i = 1; i <= 100; ++i) refs += "<item href=\"#" + std::to_string(i) + "\"/>";
    // The size in arrayType has to agree with the number of items built above; a different count
    // would be answered with the fault that the ArrayShorterThanDeclared row expects.
    const testsupport::CgiResult result =
        Call(Request("echoStructArray",
                     "<inputStructArray enc:arrayType=\"s:SOAPStruct[100]\">" + items + "</inputStructArray>", after));
    // All the references come first, inside the return element, and the structs follow in the same
    // order. Response finds the boundary by itself at the first struct.
    EXPECT_EQ(result.Stdout, Answer(Response("echoStructArray", "<return xsi:type=\"SOAP-ENC:Array\"" + kNs2 +
                                                                    " SOAP-ENC:arrayType=\"NS2:SOAPStruct[100]\">" +
                                                                    refs + "</return>" + expected)));
}

// One string that a hundred thousand references share expands, item by
// item, into far more than the body: the copies made are counted as they
// are made, and the request is refused before they take the memory.
TEST(InteropExpansion, SharedValuesAreBoundedAsTheyAreCopied) {
    std::string items;
    for (int i = 0; i < 9990; ++i) items += "<i href=\"#s\"/>";
    const std::string body = Request(
        "echoStringArray", "<inputStringArray enc:arrayType=\"xsd:string[9990]\">" + items + "</inputStringArray>",
        "<x id=\"s\">" + std::string(10000, 'x') + "</x>");
    ASSERT_LT(body.size(), 200000u);
    const testsupport::CgiResult result = Call(body);
    EXPECT_EQ(result.Stdout,
              Answer(ConverterFault("Requête SOAP incorrecte : des valeurs de plus de 16777216 octets en tout"), true));
    if (!testsupport::ThroughFastCgi()) {
#ifdef __SANITIZE_ADDRESS__
        const long bound = 512 << 10;  // the sanitizer's own shadow and quarantine
#else
        const long bound = 64 << 10;
#endif
        EXPECT_LT(result.PeakMemoryKiB, bound);
    }
}

// A client of wide use types its values with "xsd:" in envelopes that bind
// the schema to another prefix: the usual prefixes mean what they always do.
TEST(InteropTypes, TheUsualSchemaPrefixReadsUnbound) {
    const std::string body =
        "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
        " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<soap:Body><m:echoInteger xmlns:m=\"http://soapinterop.org/\"><inputInteger xsi:type=\"xsd:int\">7"
        "</inputInteger></m:echoInteger></soap:Body></soap:Envelope>";
    EXPECT_EQ(Call(body).Stdout, Answer(Response("echoInteger", Scalar("int", "7"))));
}

// A value that refers to the call's own element would hold the call.
TEST(InteropReferences, AValueThatIsTheCallIsRefused) {
    const std::string body = kRequestStart +
                             "<m:echoString id=\"op\" xmlns:m=\"http://soapinterop.org/\"><inputString href=\"#op\"/>"
                             "</m:echoString></soap:Body></soap:Envelope>";
    EXPECT_EQ(Call(body).Stdout,
              Answer(ConverterFault("Requête SOAP incorrecte : valeur qui se contient elle-même"), true));
}

// The element budget follows the body limit: an array of 2,500 typed
// structs, under half of the default 1 MiB, is read whole.
TEST(InteropStructArray, TwoThousandFiveHundredTypedStructsAreRead) {
    std::string items, expected, refs;
    for (int i = 0; i < 2500; ++i) {
        const std::string n = std::to_string(i);
        items += "<item xsi:type=\"s:SOAPStruct\"><varString xsi:type=\"xsd:string\">s" + n +
                 "</varString><varInt xsi:type=\"xsd:int\">" + n + "</varInt><varFloat xsi:type=\"xsd:float\">" + n +
                 ".5</varFloat></item>";
        expected += Struct(i + 1, "s" + n, n, n + ".5");
        refs += "<item href=\"#" + std::to_string(i + 1) + "\"/>";
    }
    const std::string body =
        Request("echoStructArray", "<inputStructArray xsi:type=\"enc:Array\" enc:arrayType=\"s:SOAPStruct[2500]\">" +
                                       items + "</inputStructArray>");
    ASSERT_GT(body.size(), 400000u);
    ASSERT_LT(body.size(), 1u << 20);
    EXPECT_EQ(Call(body).Stdout,
              Answer(Response("echoStructArray", "<return xsi:type=\"SOAP-ENC:Array\"" + kNs2 +
                                                     " SOAP-ENC:arrayType=\"NS2:SOAPStruct[2500]\">" + refs +
                                                     "</return>" + expected)));
}

}  // namespace
