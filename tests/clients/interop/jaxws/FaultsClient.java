// A JAX-WS client compiled against what wsimport generates from the
// document/literal description of SimpleRpcEncPortType: each operation whose
// declared faults carry a scalar throws the generated exception class of the
// fault it raised, carrying the value sent. Exits 1 when one differs.
import java.net.URL;
import java.util.Arrays;

import example.hello_soap.wsdl.EnumFault;
import example.hello_soap.wsdl.FloatFault;
import example.hello_soap.wsdl.IntFault;
import example.hello_soap.wsdl.SimpleRpcEncPortType;
import example.hello_soap.wsdl.SimpleRpcEncPortTypeservice;
import example.hello_soap.wsdl.StringFault;
import example.hello_soap.wsdl.StringFault1;
import example.hello_soap.wsdl.StringFault2;

public final class FaultsClient {
    private static int failures = 0;

    private static void check(boolean condition, String what) {
        if (!condition) {
            ++failures;
            System.err.println("FAIL: " + what);
        }
    }

    private interface Call {
        void run() throws Exception;
    }

    // The exception `call` throws, which must be of class `expected`.
    private static <T extends Exception> T thrown(Class<T> expected, String what, Call call) {
        try {
            call.run();
            check(false, what + ": nothing thrown");
        } catch (Exception e) {
            if (expected.isInstance(e)) {
                check(e.getMessage().startsWith("Erreur renvoy\u00e9e par l'op\u00e9ration"), what + ": " + e.getMessage());
                return expected.cast(e);
            }
            check(false, what + ": " + e);
        }
        return null;
    }

    public static void main(String[] args) throws Exception {
        SimpleRpcEncPortType port = new SimpleRpcEncPortTypeservice(
            new URL(args[0] + "/wsdl/SimpleRpcEncPortType?binding=literal")).getSimpleRpcEncPortTypePort();

        StringFault text = thrown(StringFault.class, "echoStringFault", () -> port.echoStringFault("\u00e9 & <x>"));
        check(text != null && "\u00e9 & <x>".equals(text.getFaultInfo()), "echoStringFault's data");
        text = thrown(StringFault.class, "echoMultipleFaults1(2)",
                      () -> port.echoMultipleFaults1(2, "a", Arrays.asList(1.5f, -0.25f)));
        check(text != null && "a".equals(text.getFaultInfo()), "echoMultipleFaults1(2)'s data");
        FloatFault real = thrown(FloatFault.class, "echoMultipleFaults2(1)",
                                 () -> port.echoMultipleFaults2(1, "a", 2.5f, Arrays.asList("p")));
        check(real != null && real.getFaultInfo() == 2.5f, "echoMultipleFaults2(1)'s data");
        text = thrown(StringFault.class, "echoMultipleFaults2(2)",
                      () -> port.echoMultipleFaults2(2, "b", 2.5f, Arrays.asList("p")));
        check(text != null && "b".equals(text.getFaultInfo()), "echoMultipleFaults2(2)'s data");
        // Two faults whose elements share a name, told apart by namespace.
        StringFault1 first = thrown(StringFault1.class, "echoMultipleFaults3(1)",
                                    () -> port.echoMultipleFaults3(1, "one", "two"));
        check(first != null && "one".equals(first.getFaultInfo()), "echoMultipleFaults3(1)'s data");
        StringFault2 second = thrown(StringFault2.class, "echoMultipleFaults3(2)",
                                     () -> port.echoMultipleFaults3(2, "one", "two"));
        check(second != null && "two".equals(second.getFaultInfo()), "echoMultipleFaults3(2)'s data");
        IntFault integer = thrown(IntFault.class, "echoMultipleFaults4(1)",
                                  () -> port.echoMultipleFaults4(1, -2147483648, "1"));
        check(integer != null && integer.getFaultInfo() == -2147483648, "echoMultipleFaults4(1)'s data");

        System.out.println(failures == 0 ? "all checks passed" : failures + " checks failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
