#include "publish/LiteralWSDL.h"

#include <gtest/gtest.h>

#include <string>

#include "soap/InvokeRegistry.h"
#include "support/XmlTree.h"

namespace {

// Kinds the published services do not have: var and out parameters, an
// integer, a procedure without result; two ports.
const soap::InterfaceDescription kShapesDescription{
    "IShapes",
    "ShapesIntf",
    soap::Guid::FromText("{0B3C1F10-0000-4000-8000-000000000077}"),
    nullptr,
    {
        {"Swap",
         0,
         soap::CallingConvention::StdCall,
         {{"A", soap::ParameterPassing::Var, &soap::kIntegerType},
          {"B", soap::ParameterPassing::Out, &soap::kWideStringArrayType}},
         nullptr,
         nullptr},
    },
};

TEST(LiteralWSDL, VarAndOutParametersAndSeveralPorts) {
    soap::InvRegistry().AddInterfaceEntry(kShapesDescription);
    const std::string document = publish::BuildLiteralWSDLDocument(
        kShapesDescription, "urn:t", {{"One", "http://a/soap/literal/IShapes"}, {"Two", "http://b/x"}});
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
