// A client compiled against the proxies Mono's wsdl -protocol:Soap12
// generates from the SOAP 1.2 document/literal descriptions: calls every
// operation the tests name in SOAP 1.2, and one call that faults. Exits 1
// after printing every difference.
using System;
using System.Linq;
using System.Web.Services.Protocols;

public static class Soap12HelloClient {
    static int failures = 0;

    static void Check(bool condition, string what) {
        if (condition) return;
        ++failures;
        Console.Error.WriteLine("FAIL: " + what);
    }

    public static int Main(string[] args) {
        string baseUrl = args[0];
        var hello = new Hello.IHelloservice();
        hello.Timeout = 20000;
        Check(hello.SoapVersion == SoapProtocolVersion.Soap12, "the proxy speaks " + hello.SoapVersion);
        string greeting = hello.SayHello();
        Check(greeting == "Hello World!", "SayHello: " + greeting);

        var publisher = new Publish.IWSDLPublishservice();
        publisher.Timeout = 20000;
        string[] names = publisher.GetPortTypeList();
        Check(names != null && names.SequenceEqual(new[] {"InquireSoap", "IWSDLPublish", "IHello"}),
              "GetPortTypeList: " + (names == null ? "null" : string.Join(",", names)));
        string wsdl = publisher.GetWSDLForPortType("IHello");
        Check(wsdl != null && wsdl.Contains("name=\"IHelloservice\"") && wsdl.Contains("urn:HelloIntf-IHello#SayHello"),
              "GetWSDLForPortType(IHello): " + wsdl);

        // The Hello proxy pointed at the publishing service's endpoint: an
        // operation that interface lacks.
        hello.Url = baseUrl + "/soap/literal/IWSDLPublish";
        try {
            string unexpected = hello.SayHello();
            Check(false, "the misdirected call answered " + unexpected);
        } catch (SoapException e) {
            Check(e.Message == "Aucune m\u00e9thode nomm\u00e9e 'SayHello' n'est support\u00e9e par l'interface 'IWSDLPublish'",
                  "fault string: " + e.Message);
            Check(e.Code.Name == "Sender" && e.Code.Namespace == "http://www.w3.org/2003/05/soap-envelope",
                  "fault code: " + e.Code);
        }
        if (failures > 0) return 1;
        Console.WriteLine("mono: SayHello, GetPortTypeList, GetWSDLForPortType and a Sender fault in SOAP 1.2");
        return 0;
    }
}
