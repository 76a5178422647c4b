// Reads the service's WSDL documents as strict Java toolkits do: the XML is
// first validated against the WSDL 1.1 and SOAP binding schemas, then WSDL4J
// reads it and every reference (messages, port type, binding, port address)
// must resolve.
//   java ReadWsdl SCHEMA_DIR BASE_URL
// SCHEMA_DIR holds wsdl.xsd and wsdl-soap.xsd; BASE_URL is the program's URL.
// The documents of each interface are read: GET BASE_URL/wsdl/NAME, the
// answer of GetWSDLForPortType through BASE_URL/soap/IWSDLPublish, and the
// document/literal one, GET BASE_URL/wsdl/NAME?binding=literal.
import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

import javax.wsdl.Binding;
import javax.wsdl.BindingOperation;
import javax.wsdl.Definition;
import javax.wsdl.Message;
import javax.wsdl.Operation;
import javax.wsdl.Port;
import javax.wsdl.PortType;
import javax.wsdl.Service;
import javax.wsdl.extensions.soap.SOAPAddress;
import javax.wsdl.factory.WSDLFactory;
import javax.wsdl.xml.WSDLReader;
import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilder;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.transform.Source;
import javax.xml.transform.dom.DOMSource;
import javax.xml.transform.stream.StreamSource;
import javax.xml.validation.Schema;
import javax.xml.validation.SchemaFactory;

import org.w3c.dom.Document;
import org.w3c.dom.NodeList;

public class ReadWsdl {
    static final String TYPES = "http://hello-soap.example/soap/types";
    static final List<String> failures = new ArrayList<>();

    static DocumentBuilder builder() throws Exception {
        DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
        factory.setNamespaceAware(true);
        factory.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
        factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
        return factory.newDocumentBuilder();
    }

    static byte[] fetch(String url, byte[] body) throws Exception {
        HttpURLConnection connection = (HttpURLConnection) new URL(url).openConnection();
        connection.setConnectTimeout(20000);
        connection.setReadTimeout(20000);
        if (body != null) {
            connection.setRequestMethod("POST");
            connection.setDoOutput(true);
            connection.setRequestProperty("Content-Type", "text/xml; charset=utf-8");
            connection.setRequestProperty("SOAPAction", "\"" + TYPES + "-IWSDLPublish\"");
            try (OutputStream out = connection.getOutputStream()) {
                out.write(body);
            }
        }
        if (connection.getResponseCode() != 200)
            throw new Exception(url + ": status " + connection.getResponseCode());
        try (InputStream in = connection.getInputStream()) {
            return in.readAllBytes();
        }
    }

    static Document parse(byte[] bytes) throws Exception {
        return builder().parse(new ByteArrayInputStream(bytes));
    }

    static Document throughSoap(String base, String name) throws Exception {
        String envelope = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                + "<soap:Body><ns:GetWSDLForPortType xmlns:ns=\"" + TYPES + "\"><PortType>" + name
                + "</PortType></ns:GetWSDLForPortType></soap:Body></soap:Envelope>";
        Document answer = parse(fetch(base + "/soap/IWSDLPublish", envelope.getBytes(StandardCharsets.UTF_8)));
        NodeList returns = answer.getElementsByTagNameNS("", "return");
        if (returns.getLength() != 1) throw new Exception("GetWSDLForPortType(" + name + "): no return element");
        return parse(returns.item(0).getTextContent().getBytes(StandardCharsets.UTF_8));
    }

    static void check(boolean condition, String what) {
        if (!condition) failures.add(what);
    }

    static void read(String label, Document document, Schema schema) {
        try {
            schema.newValidator().validate(new DOMSource(document));
            WSDLReader reader = WSDLFactory.newInstance().newWSDLReader();
            reader.setFeature("javax.wsdl.verbose", false);
            reader.setFeature("javax.wsdl.importDocuments", false);
            Definition definition = reader.readWSDL(null, document);
            check(definition.getTargetNamespace() != null && !definition.getTargetNamespace().isEmpty(),
                  label + ": no targetNamespace");
            for (Object m : definition.getMessages().values())
                check(!((Message) m).isUndefined(), label + ": undefined message " + ((Message) m).getQName());
            for (Object b : definition.getBindings().values()) {
                Binding binding = (Binding) b;
                PortType portType = binding.getPortType();
                check(portType != null && !portType.isUndefined(), label + ": binding of an undefined port type");
                for (Object o : binding.getBindingOperations()) {
                    Operation operation = ((BindingOperation) o).getOperation();
                    check(operation != null && !operation.isUndefined(), label + ": binding of an undefined operation");
                    if (operation == null) continue;
                    check(operation.getInput() != null && operation.getInput().getMessage() != null
                              && !operation.getInput().getMessage().isUndefined(),
                          label + ": an operation without its input message");
                    check(operation.getOutput() != null && operation.getOutput().getMessage() != null
                              && !operation.getOutput().getMessage().isUndefined(),
                          label + ": an operation without its output message");
                }
            }
            int ports = 0;
            for (Object s : definition.getServices().values()) {
                for (Object p : ((Service) s).getPorts().values()) {
                    Port port = (Port) p;
                    check(port.getBinding() != null && !port.getBinding().isUndefined(),
                          label + ": port " + port.getName() + " names no binding");
                    String location = null;
                    for (Object e : port.getExtensibilityElements())
                        if (e instanceof SOAPAddress) location = ((SOAPAddress) e).getLocationURI();
                    check(location != null && location.startsWith("http"), label + ": port without an address");
                    ++ports;
                }
            }
            check(ports > 0, label + ": no usable port");
        } catch (Exception e) {
            failures.add(label + ": " + e);
        }
    }

    public static void main(String[] args) throws Exception {
        SchemaFactory factory = SchemaFactory.newInstance(XMLConstants.W3C_XML_SCHEMA_NS_URI);
        factory.setProperty(XMLConstants.ACCESS_EXTERNAL_SCHEMA, "file");
        Schema schema = factory.newSchema(new Source[] {
            new StreamSource(new File(args[0], "wsdl.xsd")), new StreamSource(new File(args[0], "wsdl-soap.xsd"))});
        String base = args[1];
        for (String name : new String[] {"IHello", "IWSDLPublish"}) {
            read("GET /wsdl/" + name, parse(fetch(base + "/wsdl/" + name, null)), schema);
            read("GetWSDLForPortType(" + name + ")", throughSoap(base, name), schema);
            read("GET /wsdl/" + name + "?binding=literal", parse(fetch(base + "/wsdl/" + name + "?binding=literal", null)),
                 schema);
        }
        for (String failure : failures) System.err.println("FAIL: " + failure);
        if (!failures.isEmpty()) System.exit(1);
        System.out.println("wsdl4j: the three documents of IHello and IWSDLPublish read and resolved");
    }
}
