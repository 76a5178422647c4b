#!/usr/bin/perl
# SOAP::Lite against Interop.cgi: every operation with ordinary and edge
# values, each value that comes back checked. The proxy built from the WSDL
# document of InteropTestPortType (service()) carries the simple types; its
# stubs send any array or struct as nil, so those go through SOAP::Lite's
# own call(), which encodes Perl arrays and hashes as SOAP-encoded arrays and
# structs, to the address and namespace the WSDL gives. HELLO_URL is the
# program's URL.
use strict;
use warnings;
use utf8;
use Test::More;
use SOAP::Lite;

binmode(Test::More->builder->$_, ':encoding(UTF-8)') for qw(output failure_output todo_output);

my $url = $ENV{HELLO_URL} or BAIL_OUT("HELLO_URL is not set");
my $service = SOAP::Lite->service("$url/wsdl/InteropTestPortType");
ok($service, 'proxy built from /wsdl/InteropTestPortType');

my $client = SOAP::Lite->proxy("$url/soap/InteropTestPortType")->uri('http://soapinterop.org/')
                        ->on_action(sub { '"http://soapinterop.org/"' });

sub typed { my ($name, $type, $value) = @_; SOAP::Data->name($name)->type($type)->value($value) }
sub call {
    my ($name, @args) = @_;
    my $result = eval { $service->$name(@args) };
    is($@, '', "$name raises nothing");
    return $result;
}
# The whole answer of an operation called with call().
sub som {
    my ($name, @args) = @_;
    my $som = eval { $client->call($name => @args) };
    is($@, '', "$name raises nothing");
    ok($som && !$som->fault, "$name answers without a fault") or diag($som ? $som->faultstring : '');
    return $som;
}
sub direct { my $som = som(@_); return $som ? $som->result : undef }
sub struct {
    my ($s, $i, $f) = @_;
    return SOAP::Data->type('ns:SOAPStruct' => {varString => $s, varInt => typed('varInt', 'int', $i),
                                                  varFloat => typed('varFloat', 'float', $f)})
                     ->attr({'xmlns:ns' => 'http://soapinterop.org/xsd'});
}
sub param { my ($name, $value) = @_; SOAP::Data->name($name => $value) }

is(call('echoString', 'é <&> x'), 'é <&> x', 'echoString');
is(call('echoString', ''), '', 'echoString of the empty string');
# SOAP::Lite sends a text that is not ASCII as base64 unless told it is a string.
is_deeply(direct('echoStringArray', param('inputStringArray', ['a', 'b', SOAP::Data->type(string => 'é')])),
          ['a', 'b', 'é'],
          'echoStringArray');
is(call('echoInteger', typed('inputInteger', 'int', 2147483647)), 2147483647, 'echoInteger of the largest int');
is(call('echoInteger', typed('inputInteger', 'int', -2147483648)), -2147483648, 'echoInteger of the smallest int');
is_deeply(direct('echoIntegerArray', param('inputIntegerArray', [1, -2147483648, 2147483647])),
          [1, -2147483648, 2147483647], 'echoIntegerArray');
is(call('echoFloat', typed('inputFloat', 'float', '1.5')), 1.5, 'echoFloat');
is(call('echoFloat', typed('inputFloat', 'float', 'INF')), 'INF', 'echoFloat of INF');
is(call('echoFloat', typed('inputFloat', 'float', '-0')), '-0', 'echoFloat of -0');
is(call('echoFloat', typed('inputFloat', 'float', 'NaN')), 'NaN', 'echoFloat of NaN');
is_deeply(direct('echoFloatArray', param('inputFloatArray', [map { typed('item', 'float', $_) } 1.5, -2.25, 'INF'])),
          [1.5, -2.25, 'INF'],
          'echoFloatArray');

my $struct = direct('echoStruct', param('inputStruct', struct('x<', 7, '1.5')));
is_deeply($struct, {varString => 'x<', varInt => 7, varFloat => 1.5}, 'echoStruct');
my $structs = direct('echoStructArray', param('inputStructArray', [map { struct("s$_", $_, $_ + 0.5) } 0 .. 4]));
is_deeply($structs, [map { {varString => "s$_", varInt => $_, varFloat => $_ + 0.5} } 0 .. 4], 'echoStructArray');
call('echoVoid');

my $every = join('', map { chr } 0 .. 255);
is(direct('echoBase64', typed('inputBase64', 'base64Binary', $every)), $every, 'echoBase64 of every byte value');
is(call('echoDate', typed('inputDate', 'dateTime', '2001-02-03T04:05:06.789+05:30')), '2001-02-03T04:05:06.789+05:30',
   'echoDate with an offset and a fraction');
# SOAP::Lite hands hexBinary back in small letters.
is(lc direct('echoHexBinary', typed('inputHexBinary', 'hexBinary', unpack('H*', $every))), unpack('H*', $every),
   'echoHexBinary of every byte value');
is(call('echoDecimal', typed('inputDecimal', 'decimal', '12345678901234567890.12345678901234567890')),
   '12345678901234567890.12345678901234567890', 'echoDecimal keeps every digit');
# SOAP::Lite reads xsd:boolean as Perl's 1 and 0.
is(call('echoBoolean', typed('inputBoolean', 'boolean', 1)), 1, 'echoBoolean of 1');
# The WSDL stub sends every boolean as true; call() sends false as it is.
is(direct('echoBoolean', typed('inputBoolean', 'boolean', 'false')), 0, 'echoBoolean of false');

# With out parameters the answer's first part is the result, the others its
# paramsout.
my $som = som('echoStructAsSimpleTypes', param('inputStruct', struct('y', 42, '-0.5')));
is($som && $som->result, 'y', 'echoStructAsSimpleTypes: outputString');
is_deeply([$som ? $som->paramsout : ()], [42, -0.5], 'echoStructAsSimpleTypes: outputInteger and outputFloat');

is_deeply(call('echoSimpleTypesAsStruct', 'z', typed('inputInteger', 'int', -1), typed('inputFloat', 'float', '2.5')),
          {varString => 'z', varInt => -1, varFloat => 2.5}, 'echoSimpleTypesAsStruct');

my $nested = direct('echoNestedStruct', param('inputStruct', {
    varString => 'outer', varInt => typed('varInt', 'int', 1), varFloat => typed('varFloat', 'float', '1.5'),
    varStruct => struct('inner', 2, '2.5')}));
is_deeply($nested, {varString => 'outer', varInt => 1, varFloat => 1.5,
                    varStruct => {varString => 'inner', varInt => 2, varFloat => 2.5}}, 'echoNestedStruct');
my $array = direct('echoNestedArray', param('inputStruct', {
    varString => 'outer', varInt => typed('varInt', 'int', 1), varFloat => typed('varFloat', 'float', '1.5'),
    varArray => ['a', 'b']}));
is_deeply(direct('echo2DStringArray', SOAP::Data->name('input2DStringArray' => [map { SOAP::Data->name('item' => $_) } qw(a b c d e f)])
                                        ->attr({'soapenc:arrayType' => 'xsd:string[2,3]'})),
          [[qw(a b c)], [qw(d e f)]], 'echo2DStringArray: two rows of three');
is_deeply($array, {varString => 'outer', varInt => 1, varFloat => 1.5, varArray => ['a', 'b']}, 'echoNestedArray');

done_testing();
