#include "publish/LiteralWSDL.h"

#include <gtest/gtest.h>

#include <string>

#include "soap/InvokeRegistry.h"
#include "support/XmlTree.h"

namespace {

// Kinds the published services do not have: var and out parameters, an
// integer, a procedure without result; two ports.
const soap::TIntfTypeInfo TypeInfo_IShapes{
    "IShapes",
    "ShapesIntf",
    {0x0B3C1F10, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x77}},
    nullptr,
    {
        {"Swap", 0, soap::ccStdCall,
         {{"A", soap::pfVar, &soap::TypeInfo_Integer}, {"B", soap::pfOut, &soap::TypeInfo_TWideStringDynArray}}, nullptr,
         nullptr},
    },
};

TEST(LiteralWSDL, VarAndOutParametersAndSeveralPorts) {
    soap::InvRegistry().AddInterfaceEntry(TypeInfo_IShapes);
    const std::string document = publish::BuildLiteralWSDLDocument(TypeInfo_IShapes, "urn:t", {"http://a/soap/literal/IShapes", "http://b/x"},
                                                                   {"One", "Two"});
    testsupport::ExpectSameTree(R"(<?xml version="1.0"?>
<definitions xmlns="http://schemas.xmlsoap.org/wsdl/" xmlns:xs="http://www.w3.org/2001/XMLSchema" name="IShapesservice"
    targetNamespace="urn:t" xmlns:tns="urn:t" xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/" xmlns:ns1="urn:ShapesIntf-IShapes">
  <types><xs:schema targetNamespace="urn:ShapesIntf-IShapes">
    <xs:element name="Swap"><xs:complexType><xs:sequence>
      <xs:element name="A" type="xs:int"/>
    </xs:sequence></xs:complexType></xs:element>
    <xs:element name="SwapResponse"><xs:complexType><xs:sequence>
      <xs:element name="A" type="xs:int"/>
      <xs:element name="B" type="xs:string" minOccurs="0" maxOccurs="unbounded"/>
    </xs:sequence></xs:complexType></xs:element>
  </xs:schema></types>
  <message name="Swap0Request"><part name="parameters" element="ns1:Swap"/></message>
  <message name="Swap0Response"><part name="parameters" element="ns1:SwapResponse"/></message>
  <portType name="IShapes"><operation name="Swap"><input message="tns:Swap0Request"/><output message="tns:Swap0Response"/></operation></portType>
  <binding name="IShapesbinding" type="tns:IShapes">
    <soap:binding style="document" transport="http://schemas.xmlsoap.org/soap/http"/>
    <operation name="Swap">
      <soap:operation soapAction="urn:ShapesIntf-IShapes#Swap" style="document"/>
      <input><soap:body use="literal"/></input>
      <output><soap:body use="literal"/></output>
    </operation>
  </binding>
  <service name="IShapesservice">
    <port name="One" binding="tns:IShapesbinding"><soap:address location="http://a/soap/literal/IShapes"/></port>
    <port name="Two" binding="tns:IShapesbinding"><soap:address location="http://b/x"/></port>
  </service>
</definitions>)",
                                document);
}

}  // namespace
