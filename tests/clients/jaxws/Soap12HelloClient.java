// A JAX-WS client compiled against what wsimport generates from the SOAP 1.2
// document/literal descriptions: calls every operation the tests name in
// SOAP 1.2 through the literal port, and one call that faults. Exits 1 after
// printing every difference.
import java.net.URL;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import javax.xml.ws.BindingProvider;
import javax.xml.ws.soap.SOAPFaultException;

public final class Soap12HelloClient {
    private static int failures = 0;

    private static void check(boolean condition, String what) {
        if (!condition) {
            ++failures;
            System.err.println("FAIL: " + what);
        }
    }

    public static void main(String[] args) throws Exception {
        String base = args[0];
        hello.IHello hello =
            new hello.IHelloservice(new URL(base + "/wsdl/IHello?binding=literal&soap=1.2")).getIHelloPort();
        Object binding = ((BindingProvider) hello).getBinding();
        check(binding instanceof javax.xml.ws.soap.SOAPBinding
                  && javax.xml.ws.soap.SOAPBinding.SOAP12HTTP_BINDING.equals(
                      ((javax.xml.ws.soap.SOAPBinding) binding).getBindingID()),
              "the port does not speak SOAP 1.2: " + binding);
        String greeting = hello.sayHello();
        check("Hello World!".equals(greeting), "SayHello: " + greeting);

        publish.IWSDLPublish publisher =
            new publish.IWSDLPublishservice(new URL(base + "/wsdl/IWSDLPublish?binding=literal&soap=1.2")).getIWSDLPublishPort();
        List<String> names = publisher.getPortTypeList();
        check(names.equals(Arrays.asList("InquireSoap", "IWSDLPublish", "IHello")), "GetPortTypeList: " + names);
        String wsdl = publisher.getWSDLForPortType("IHello");
        check(wsdl != null && wsdl.contains("name=\"IHelloservice\"") && wsdl.contains("urn:HelloIntf-IHello#SayHello"),
              "GetWSDLForPortType(IHello): " + wsdl);

        // The Hello port pointed at the publishing service's endpoint: an
        // operation that interface lacks.
        Map<String, Object> context = ((BindingProvider) hello).getRequestContext();
        context.put(BindingProvider.ENDPOINT_ADDRESS_PROPERTY, base + "/soap/literal/IWSDLPublish");
        try {
            String unexpected = hello.sayHello();
            check(false, "the misdirected call answered " + unexpected);
        } catch (SOAPFaultException e) {
            String text = e.getFault().getFaultString();
            check("Aucune m\u00e9thode nomm\u00e9e 'SayHello' n'est support\u00e9e par l'interface 'IWSDLPublish'".equals(text),
                  "fault string: " + text);
            String code = e.getFault().getFaultCodeAsQName().getLocalPart();
            check("Sender".equals(code), "fault code: " + code);
        }
        if (failures > 0) System.exit(1);
        System.out.println("jaxws: SayHello, GetPortTypeList, GetWSDLForPortType and a Sender fault in SOAP 1.2");
    }
}
