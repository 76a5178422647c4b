<?php
// PHP's SoapClient against Interop.cgi, the suite's header and fault groups:
// header entries sent with echoVoid (__setSoapHeaders' SoapHeader, for this
// service or another actor), the entries of the answer's Header as
// SoapClient decodes them, the MustUnderstand fault; every operation of the
// fault port types, each fault's detail as SoapFault->detail carries it.
// HELLO_URL is the program's URL behind the web server.
$url = rtrim(getenv('HELLO_URL'), '/');
$options = ['cache_wsdl' => WSDL_CACHE_NONE, 'exceptions' => true, 'trace' => true];
$failures = 0;
$checks = 0;

function check($what, $ok, $detail = '') {
    global $failures, $checks;
    $checks++;
    if (!$ok) {
        $failures++;
        fwrite(STDERR, "FAIL: $what $detail\n");
    }
}

// A struct value as SoapClient hands it back: the object, or a SoapVar
// around it when the answer names its type.
function value_of($value) { return $value instanceof SoapVar ? $value->enc_value : $value; }

// --- The header group ---------------------------------------------------------
$interop = new SoapClient($url . '/wsdl/InteropTestPortType', $options);
$ns = 'http://soapinterop.org/echoheader/';
$other = 'http://example.org/another-actor';
$struct = (object)['varString' => 'é <&>', 'varInt' => -3, 'varFloat' => 0.5];

// The answer's header entries for one echoVoid with `headers`, or the fault.
function echo_void($client, $headers) {
    $client->__setSoapHeaders($headers);
    $out = [];
    try {
        $client->__soapCall('echoVoid', [], null, null, $out);
    } catch (SoapFault $fault) {
        return $fault;
    } finally {
        $client->__setSoapHeaders(null);
    }
    return $out;
}

foreach ([false, true] as $must) {
    foreach ([SOAP_ACTOR_NEXT, null] as $actor) {
        $label = ($must ? 'mandatory' : 'optional') . ($actor === null ? ', no actor' : ', next actor');
        $out = $actor === null
            ? echo_void($interop, [new SoapHeader($ns, 'echoMeStringRequest', 'é <&>', $must)])
            : echo_void($interop, [new SoapHeader($ns, 'echoMeStringRequest', 'é <&>', $must, $actor)]);
        check("string entry, $label", is_array($out) && ($out['echoMeStringResponse'] ?? null) === 'é <&>',
              var_export($out, true));
        $out = echo_void($interop, [new SoapHeader($ns, 'echoMeStructRequest', $struct, $must, SOAP_ACTOR_NEXT)]);
        check("struct entry, $label",
              is_array($out) && isset($out['echoMeStructResponse'])
                  && value_of($out['echoMeStructResponse']) == $struct, var_export($out, true));
    }
    foreach (['echoMeStringRequest' => 'x', 'echoMeStructRequest' => $struct, 'echoMeUnknown' => 'u'] as $name => $value) {
        $out = echo_void($interop, [new SoapHeader($ns, $name, $value, $must, $other)]);
        check("$name for another actor, " . ($must ? 'mandatory' : 'optional'), $out === [], var_export($out, true));
    }
    $out = echo_void($interop, [new SoapHeader($ns, 'echoMeUnknown', 'u', $must, SOAP_ACTOR_NEXT)]);
    if ($must)
        check('a mandatory unknown entry', $out instanceof SoapFault && $out->faultcode === 'SOAP-ENV:MustUnderstand'
              && strpos($out->getMessage(), 'echoMeUnknown') !== false, var_export($out, true));
    else
        check('an optional unknown entry', $out === [], var_export($out, true));
}
$out = echo_void($interop, [new SoapHeader('http://unknown.org/echoheader/', 'echoMeStringRequest', 'x', true)]);
check('an entry in another namespace', $out instanceof SoapFault && $out->faultcode === 'SOAP-ENV:MustUnderstand',
      var_export($out, true));

// --- The fault group ----------------------------------------------------------
$simple = new SoapClient($url . '/wsdl/SimpleRpcEncPortType', $options);
$complex = new SoapClient($url . '/wsdl/ComplexRpcEncPortType', $options);
$faults = new SoapClient($url . '/wsdl/SOAPFaultPortType', $options);

// The detail of the fault that `$call` raises: [part name, value].
function detail_of($what, $call) {
    try {
        $call();
    } catch (SoapFault $fault) {
        check("$what: Server", $fault->faultcode === 'SOAP-ENV:Server', $fault->faultcode);
        $parts = get_object_vars($fault->detail ?? new stdClass);
        check("$what: one part", count($parts) === 1, var_export($fault->detail, true));
        foreach ($parts as $name => $value) return [$name, value_of($value)];
    }
    check("$what: a fault", false);
    return [null, null];
}

$soapStruct = (object)['varString' => 'v', 'varInt' => 7, 'varFloat' => 2.5];
$base = (object)['floatMessage' => -1.25, 'shortMessage' => -32768];
$extended = (object)['floatMessage' => 3.0, 'shortMessage' => 32767, 'stringMessage' => '&x', 'intMessage' => 11,
                     'anotherIntMessage' => -12];
$more = (object)['floatMessage' => 3.0, 'shortMessage' => 1, 'stringMessage' => 'm', 'intMessage' => 1,
                 'anotherIntMessage' => 2, 'booleanMessage' => true];
$cases = [
    ['echoEmptyFault', fn() => $simple->echoEmptyFault(), 'part1', new stdClass],
    ['echoStringFault', fn() => $simple->echoStringFault('é & <x>'), 'part2', 'é & <x>'],
    ['echoIntArrayFault', fn() => $simple->echoIntArrayFault([1, -2, 3]), 'part5', [1, -2, 3]],
    ['echoMultipleFaults1(1)', fn() => $simple->echoMultipleFaults1(1, 'a', [1.5, -0.25]), 'part1', new stdClass],
    ['echoMultipleFaults1(2)', fn() => $simple->echoMultipleFaults1(2, 'a', [1.5, -0.25]), 'part2', 'a'],
    ['echoMultipleFaults1(3)', fn() => $simple->echoMultipleFaults1(3, 'a', [1.5, -0.25]), 'part7', [1.5, -0.25]],
    ['echoMultipleFaults2(1)', fn() => $simple->echoMultipleFaults2(1, 'a', 2.5, ['p', 'q']), 'part4', 2.5],
    ['echoMultipleFaults2(2)', fn() => $simple->echoMultipleFaults2(2, 'a', 2.5, ['p', 'q']), 'part2', 'a'],
    ['echoMultipleFaults2(3)', fn() => $simple->echoMultipleFaults2(3, 'a', 2.5, ['p', 'q']), 'part6', ['p', 'q']],
    ['echoMultipleFaults3(1)', fn() => $simple->echoMultipleFaults3(1, 'one', 'two'), 'part2', 'one'],
    ['echoMultipleFaults3(2)', fn() => $simple->echoMultipleFaults3(2, 'one', 'two'), 'part2', 'two'],
    ['echoMultipleFaults4(1)', fn() => $simple->echoMultipleFaults4(1, 42, 1), 'part3', 42],
    ['echoMultipleFaults4(2)', fn() => $simple->echoMultipleFaults4(2, 42, 2), 'part9', 2],
    ['echoSOAPStructFault', fn() => $complex->echoSOAPStructFault(['soapStruct' => $soapStruct]), 'part1',
     (object)['soapStruct' => $soapStruct]],
    ['echoBaseStructFault', fn() => $complex->echoBaseStructFault($base), 'part2', $base],
    ['echoExtendedStructFault', fn() => $complex->echoExtendedStructFault($extended), 'part3', $extended],
    ['Complex echoMultipleFaults1(1)', fn() => $complex->echoMultipleFaults1(1, $soapStruct, $base), 'part1',
     (object)['soapStruct' => $soapStruct]],
    ['Complex echoMultipleFaults1(2)', fn() => $complex->echoMultipleFaults1(2, $soapStruct, $base), 'part2', $base],
    ['Complex echoMultipleFaults2(1)', fn() => $complex->echoMultipleFaults2(1, $base, $extended, $more), 'part2',
     $base],
    ['Complex echoMultipleFaults2(2)', fn() => $complex->echoMultipleFaults2(2, $base, $extended, $more), 'part3',
     $extended],
    ['Complex echoMultipleFaults2(3)', fn() => $complex->echoMultipleFaults2(3, $base, $extended, $more), 'part4',
     $more],
];
foreach ($cases as [$what, $call, $part, $expected]) {
    [$name, $value] = detail_of($what, $call);
    // Nested structs may come back wrapped as well.
    if (is_object($value))
        foreach (get_object_vars($value) as $member => $inner) $value->$member = value_of($inner);
    check("$what: $part", $name === $part, var_export($name, true));
    check("$what: its data", $value == $expected, var_export($value, true));
}
// The two faults of echoMultipleFaults3 are told apart by their namespace.
try {
    $simple->echoMultipleFaults3(2, 'one', 'two');
} catch (SoapFault $fault) {
    check('echoMultipleFaults3(2) namespace',
          strpos($simple->__getLastResponse(), 'xmlns:NS1="http://soapinterop.org/wsdl/fault2"') !== false,
          $simple->__getLastResponse());
}
$faults->__setSoapHeaders([new SoapHeader('http://soapinterop.org/wsdl', 'param', 'p', true)]);
try {
    $faults->echoMustUnderstandFault();
    check('echoMustUnderstandFault', false, 'no fault');
} catch (SoapFault $fault) {
    check('echoMustUnderstandFault', $fault->faultcode === 'SOAP-ENV:MustUnderstand', $fault->faultcode);
}

echo "$checks checks, $failures failed\n";
exit($failures === 0 ? 0 : 1);
