<?php
// PHP's SoapClient (php-soap) reads the document/literal descriptions and
// calls through the literal port. HELLO_URL is the program's URL behind the
// web server. Exits 1 after printing every difference.
$base = rtrim(getenv('HELLO_URL'), '/');
$failures = 0;
function check($condition, $what) {
    global $failures;
    if (!$condition) {
        $failures++;
        fwrite(STDERR, "FAIL: $what\n");
    }
}
function client($base, $interface) {
    // No WSDL cache: nothing is kept between runs or written outside the test.
    return new SoapClient("$base/wsdl/$interface?binding=literal", [
        'cache_wsdl' => WSDL_CACHE_NONE, 'exceptions' => true, 'connection_timeout' => 20,
        'features' => SOAP_SINGLE_ELEMENT_ARRAYS,
    ]);
}
ini_set('default_socket_timeout', '20');

$hello = client($base, 'IHello');
$answer = $hello->SayHello();
check($answer->return === 'Hello World!', 'SayHello: ' . var_export($answer, true));

$publisher = client($base, 'IWSDLPublish');
$names = $publisher->GetPortTypeList()->return;
check($names === ['InquireSoap', 'IWSDLPublish', 'IHello'], 'GetPortTypeList: ' . var_export($names, true));
$wsdl = $publisher->GetWSDLForPortType(['PortType' => 'IHello'])->return;
check(is_string($wsdl) && strpos($wsdl, 'name="IHelloservice"') !== false
      && strpos($wsdl, 'urn:HelloIntf-IHello#SayHello') !== false, 'GetWSDLForPortType(IHello): ' . var_export($wsdl, true));

$hello->__setLocation("$base/soap/literal/IWSDLPublish");
try {
    $unexpected = $hello->SayHello();
    check(false, 'the misdirected call answered ' . var_export($unexpected, true));
} catch (SoapFault $fault) {
    check($fault->faultstring === "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'",
          'fault string: ' . $fault->faultstring);
    check(in_array($fault->faultcode, ['Client', 'SOAP-ENV:Client'], true), 'fault code: ' . $fault->faultcode);
}
if ($failures > 0) exit(1);
echo "php: SayHello, GetPortTypeList, GetWSDLForPortType and a Client fault through the literal port\n";
