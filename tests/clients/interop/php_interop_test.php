<?php
// PHP's SoapClient against Interop.cgi: builds its client from the WSDL
// document of InteropTestPortType and calls every operation with ordinary
// and edge values, checking each value that comes back. HELLO_URL is the
// program's URL behind the web server. With HELLO_SOAP_VERSION=1.2 the client
// reads the SOAP 1.2 description and speaks SOAP 1.2 (its encoding too).
$url = rtrim(getenv('HELLO_URL'), '/');
$soap12 = getenv('HELLO_SOAP_VERSION') === '1.2';
$client = new SoapClient($url . '/wsdl/InteropTestPortType' . ($soap12 ? '?soap=1.2' : ''),
                         ['cache_wsdl' => WSDL_CACHE_NONE, 'exceptions' => true, 'trace' => true,
                          'soap_version' => $soap12 ? SOAP_1_2 : SOAP_1_1]);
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

function same_float($got, $sent) {
    if (is_nan($sent)) return is_float($got) && is_nan($got);
    if (!is_float($got) && !is_int($got)) return false;
    // Compared as the single-precision numbers they are, the sign of a
    // zero included (1/-0 is -INF).
    return unpack('g', pack('g', $got))[1] === unpack('g', pack('g', $sent))[1]
        && (fdiv(1, $got) < 0) === (fdiv(1, $sent) < 0);
}

function attempt($what, $call) {
    try {
        $call();
    } catch (Throwable $e) {
        check($what, false, get_class($e) . ': ' . $e->getMessage());
    }
}

attempt('echoString', function () use ($client) {
    foreach (["Hello", "é <&> \u{1F600}", str_repeat('a', 5000)] as $text)
        check("echoString($text)", $client->echoString($text) === $text);
});
attempt('echoStringArray', function () use ($client) {
    foreach ([["a", "b", "é"], []] as $items)
        check('echoStringArray', ($client->echoStringArray($items) ?? []) == $items, json_encode($client->echoStringArray($items)));
});
attempt('echoInteger', function () use ($client) {
    foreach ([0, -1, 2147483647, -2147483648] as $n) check("echoInteger($n)", $client->echoInteger($n) === $n);
});
attempt('echoIntegerArray', function () use ($client) {
    $sent = [1, -2147483648, 2147483647];
    check('echoIntegerArray', $client->echoIntegerArray($sent) === $sent, json_encode($client->echoIntegerArray($sent)));
});
attempt('echoFloat', function () use ($client) {
    foreach ([1.5, 0.1, 3.4028234663852886e38, 1.401298464324817e-45, INF, -INF, NAN] as $x)
        check("echoFloat($x)", same_float($client->echoFloat($x), $x), var_export($client->echoFloat($x), true));
    // SoapClient reads "-0" as 0: the sign is checked on the wire.
    $client->echoFloat(-0.0);
    check('echoFloat(-0)', strpos($client->__getLastResponse(), '<return xsi:type="xsd:float">-0</return>') !== false,
          $client->__getLastResponse());
});
attempt('echoFloatArray', function () use ($client) {
    $sent = [1.5, -2.25, 0.1];
    $got = $client->echoFloatArray($sent);
    check('echoFloatArray', count($got) === 3 && same_float($got[0], 1.5) && same_float($got[1], -2.25)
          && same_float($got[2], 0.1), json_encode($got));
});
$struct = function ($s, $i, $f) {
    return ['varString' => $s, 'varInt' => $i, 'varFloat' => $f];
};
$same_struct = function ($got, $s, $i, $f) {
    return is_object($got) && $got->varString === $s && $got->varInt === $i && same_float($got->varFloat, $f);
};
attempt('echoStruct', function () use ($client, $struct, $same_struct) {
    $got = $client->echoStruct($struct("é<", -7, 1.5));
    check('echoStruct', $same_struct($got, "é<", -7, 1.5), json_encode($got));
});
attempt('echoStructArray', function () use ($client, $struct, $same_struct) {
    $sent = [];
    for ($i = 0; $i < 5; $i++) $sent[] = $struct("s$i", $i, $i + 0.5);
    $got = $client->echoStructArray($sent);
    $ok = is_array($got) && count($got) === 5;
    for ($i = 0; $ok && $i < 5; $i++) $ok = $same_struct($got[$i], "s$i", $i, $i + 0.5);
    check('echoStructArray', $ok, json_encode($got));
});
attempt('echoVoid', function () use ($client) { check('echoVoid', $client->echoVoid() === null); });
attempt('echoBase64', function () use ($client) {
    $every = '';
    for ($i = 0; $i < 256; $i++) $every .= chr($i);
    check('echoBase64', $client->echoBase64($every) === $every);
});
attempt('echoDate', function () use ($client) {
    foreach (['2001-02-03T04:05:06Z', '2001-02-03T04:05:06.789+05:30'] as $date)
        check("echoDate($date)", $client->echoDate($date) === $date, $client->echoDate($date));
});
attempt('echoHexBinary', function () use ($client) {
    $every = '';
    for ($i = 0; $i < 256; $i++) $every .= chr($i);
    check('echoHexBinary', $client->echoHexBinary($every) === $every);
});
attempt('echoDecimal', function () use ($client) {
    foreach (['123.45', '-0.001', '12345678901234567890.12345678901234567890'] as $d)
        check("echoDecimal($d)", (string)$client->echoDecimal($d) === $d, var_export($client->echoDecimal($d), true));
});
attempt('echoBoolean', function () use ($client) {
    check('echoBoolean(true)', $client->echoBoolean(true) === true);
    check('echoBoolean(false)', $client->echoBoolean(false) === false);
});
attempt('echoStructAsSimpleTypes', function () use ($client, $struct) {
    $got = $client->echoStructAsSimpleTypes($struct("x", 42, -0.5));
    check('echoStructAsSimpleTypes', is_array($got) && $got['outputString'] === 'x' && $got['outputInteger'] === 42
          && same_float($got['outputFloat'], -0.5), json_encode($got));
});
attempt('echoSimpleTypesAsStruct', function () use ($client, $same_struct) {
    $got = $client->echoSimpleTypesAsStruct("y", -2147483648, 2.5);
    check('echoSimpleTypesAsStruct', $same_struct($got, "y", -2147483648, 2.5), json_encode($got));
});
attempt('echo2DStringArray', function () use ($client) {
    $sent = [["a", "b", "c"], ["d", "e", "f"]];
    $got = $client->echo2DStringArray($sent);
    check('echo2DStringArray', $got == $sent, json_encode($got) . ' sent: ' . $client->__getLastRequest());
});
attempt('echoNestedStruct', function () use ($client, $struct, $same_struct) {
    $sent = $struct("outer", 1, 1.5);
    $sent['varStruct'] = $struct("inner", 2, 2.5);
    $got = $client->echoNestedStruct($sent);
    check('echoNestedStruct', $same_struct($got, "outer", 1, 1.5) && $same_struct($got->varStruct, "inner", 2, 2.5),
          json_encode($got));
});
attempt('echoNestedArray', function () use ($client, $struct, $same_struct) {
    $sent = $struct("outer", 1, 1.5);
    $sent['varArray'] = ["a", "b"];
    $got = $client->echoNestedArray($sent);
    check('echoNestedArray', $same_struct($got, "outer", 1, 1.5) && $got->varArray === ["a", "b"], json_encode($got));
});

if ($soap12)
    check('sent as SOAP 1.2', strpos($client->__getLastRequest(), 'http://www.w3.org/2003/05/soap-envelope') !== false,
          $client->__getLastRequest());
echo "php SoapClient" . ($soap12 ? ' (SOAP 1.2)' : '') . ": $checks checks, $failures failed\n";
exit($failures === 0 && $checks > 0 ? 0 : 1);
