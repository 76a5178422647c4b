<?php
// PHP's SoapClient (php-soap) with soap_version SOAP_1_2 reads the SOAP 1.2
// descriptions (?soap=1.2), document/literal and rpc/encoded, and calls
// through them in SOAP 1.2. HELLO_URL is the program's URL behind the web
// server. Exits 1 after printing every difference.
$base = rtrim(getenv('HELLO_URL'), '/');
$failures = 0;
function check($condition, $what) {
    global $failures;
    if (!$condition) {
        $failures++;
        fwrite(STDERR, "FAIL: $what\n");
    }
}
function client($base, $interface, $query) {
    // No WSDL cache: nothing is kept between runs or written outside the test.
    return new SoapClient("$base/wsdl/$interface?$query", [
        'cache_wsdl' => WSDL_CACHE_NONE, 'exceptions' => true, 'connection_timeout' => 20,
        'features' => SOAP_SINGLE_ELEMENT_ARRAYS, 'soap_version' => SOAP_1_2, 'trace' => true,
    ]);
}
function sentAsSoap12($client, $what) {
    check(stripos($client->__getLastRequestHeaders(), 'Content-Type: application/soap+xml') !== false
          && strpos($client->__getLastRequest(), 'http://www.w3.org/2003/05/soap-envelope') !== false,
          "$what: not sent as SOAP 1.2: " . $client->__getLastRequestHeaders());
}
ini_set('default_socket_timeout', '20');

// Literal: the wrapper's children.
$hello = client($base, 'IHello', 'binding=literal&soap=1.2');
$answer = $hello->SayHello();
check($answer->return === 'Hello World!', 'literal SayHello: ' . var_export($answer, true));
sentAsSoap12($hello, 'literal SayHello');
$publisher = client($base, 'IWSDLPublish', 'binding=literal&soap=1.2');
$names = $publisher->GetPortTypeList()->return;
check($names === ['InquireSoap', 'IWSDLPublish', 'IHello'], 'literal GetPortTypeList: ' . var_export($names, true));
$wsdl = $publisher->GetWSDLForPortType(['PortType' => 'IHello'])->return;
check(is_string($wsdl) && strpos($wsdl, 'name="IHelloservice"') !== false,
      'literal GetWSDLForPortType(IHello): ' . var_export($wsdl, true));

// Rpc: the result itself.
$hello12 = client($base, 'IHello', 'soap=1.2');
$answer = $hello12->SayHello();
check($answer === 'Hello World!', 'rpc SayHello: ' . var_export($answer, true));
sentAsSoap12($hello12, 'rpc SayHello');
$publisher12 = client($base, 'IWSDLPublish', 'soap=1.2');
$names = $publisher12->GetPortTypeList();
check($names === ['InquireSoap', 'IWSDLPublish', 'IHello'], 'rpc GetPortTypeList: ' . var_export($names, true));
$wsdl = $publisher12->GetWSDLForPortType('IHello');
check(is_string($wsdl) && strpos($wsdl, 'name="IHelloservice"') !== false,
      'rpc GetWSDLForPortType(IHello): ' . var_export($wsdl, true));

// A SOAP 1.2 fault: its code, its French reason.
$hello->__setLocation("$base/soap/literal/IWSDLPublish");
try {
    $unexpected = $hello->SayHello();
    check(false, 'the misdirected call answered ' . var_export($unexpected, true));
} catch (SoapFault $fault) {
    check($fault->faultstring === "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'",
          'fault string: ' . $fault->faultstring);
    check(in_array($fault->faultcode, ['Sender', 'env:Sender'], true), 'fault code: ' . $fault->faultcode);
}
if ($failures > 0) exit(1);
echo "php: SayHello, GetPortTypeList, GetWSDLForPortType (literal and rpc) and a Sender fault in SOAP 1.2\n";
