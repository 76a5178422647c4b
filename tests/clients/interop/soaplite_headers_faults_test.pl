#!/usr/bin/perl
# SOAP::Lite against Interop.cgi, the suite's header and fault groups:
# header entries (SOAP::Header, with mustUnderstand and actor) sent with
# echoVoid, the entries of the answer's Header read from the SOM, the
# MustUnderstand fault; every operation of the fault port types, each
# fault's detail as the SOM decodes it. HELLO_URL is the program's URL.
use strict;
use warnings;
use utf8;
use Test::More;
use SOAP::Lite;

binmode(Test::More->builder->$_, ':encoding(UTF-8)') for qw(output failure_output todo_output);

my $url = $ENV{HELLO_URL} or BAIL_OUT("HELLO_URL is not set");
my $ns = 'http://soapinterop.org/echoheader/';
my $next = 'http://schemas.xmlsoap.org/soap/actor/next';
my $other = 'http://example.org/another-actor';

my $interop = SOAP::Lite->proxy("$url/soap/InteropTestPortType")->uri('http://soapinterop.org/')
                         ->on_action(sub { '"http://soapinterop.org/"' });
$interop->on_fault(sub { $_[1] });

# A header entry whose value is a string, or a struct (a hash).
sub header {
    my ($name, $value, $must, $actor, $namespace) = @_;
    my $header = SOAP::Header->name($name)->uri($namespace // $ns)->mustUnderstand($must);
    if (ref $value) {
        $header->value($value)->type('s:SOAPStruct')->attr({'xmlns:s' => 'http://soapinterop.org/xsd'});
    } else {
        $header->value($value)->type('string');
    }
    $header->actor($actor) if defined $actor;
    return $header;
}
sub struct_value {
    return {varString => SOAP::Data->type(string => 'é <&>'), varInt => SOAP::Data->type(int => -3),
            varFloat => SOAP::Data->type(float => 0.5)};
}

for my $must (0, 1) {
    for my $actor (undef, $next) {
        my $label = ($must ? 'mandatory' : 'optional') . (defined $actor ? ', next actor' : ', no actor');
        my $som = $interop->call('echoVoid' => header('echoMeStringRequest', 'é <&>', $must, $actor));
        ok(!$som->fault, "string entry, $label: no fault") or diag($som->faultstring);
        is($som->valueof('//Header/echoMeStringResponse'), 'é <&>', "string entry, $label: echoed");
        $som = $interop->call('echoVoid' => header('echoMeStructRequest', struct_value(), $must, $actor));
        ok(!$som->fault, "struct entry, $label: no fault") or diag($som->faultstring);
        is_deeply($som->valueof('//Header/echoMeStructResponse'),
                  {varString => 'é <&>', varInt => -3, varFloat => 0.5}, "struct entry, $label: echoed");
    }
    for my $name (qw(echoMeStringRequest echoMeStructRequest echoMeUnknown)) {
        my $som = $interop->call('echoVoid' => header($name, $name eq 'echoMeStructRequest' ? struct_value() : 'x',
                                                       $must, $other));
        ok(!$som->fault, "$name for another actor, must $must: no fault") or diag($som->faultstring);
        ok(!defined $som->header, "$name for another actor, must $must: no header");
    }
    my $som = $interop->call('echoVoid' => header('echoMeUnknown', 'u', $must, $next));
    if ($must) {
        ok($som->fault, 'a mandatory unknown entry is refused');
        is($som->faultcode, 'SOAP-ENV:MustUnderstand', 'with the MustUnderstand fault');
        like($som->faultstring, qr/echoMeUnknown/, 'naming the entry');
    } else {
        ok(!$som->fault && !defined $som->header, 'an optional unknown entry is passed over');
    }
}
my $som = $interop->call('echoVoid' => header('echoMeStringRequest', 'x', 1, $next, 'http://unknown.org/echoheader/'));
is($som->faultcode, 'SOAP-ENV:MustUnderstand', 'an entry in another namespace is not understood');

# --- The fault group -------------------------------------------------------
sub port {
    my ($name) = @_;
    my $client = SOAP::Lite->proxy("$url/soap/$name")->uri('http://soapinterop.org/wsdl')->on_action(sub { '""' });
    $client->on_fault(sub { $_[1] });
    return $client;
}
my $simple = port('SimpleRpcEncPortType');
my $complex = port('ComplexRpcEncPortType');
sub p { SOAP::Data->name(@_) }
sub typed { my ($name, $type, $value) = @_; SOAP::Data->name($name)->type($type)->value($value) }
sub t {
    my ($name, $type, $members) = @_;
    return SOAP::Data->name($name)->type("t:$type" => $members)->attr({'xmlns:t' => 'http://soapinterop.org/types'});
}
my %base = (floatMessage => SOAP::Data->type(float => -1.25), shortMessage => SOAP::Data->type(short => -32768));
my %extended = (floatMessage => SOAP::Data->type(float => 3), shortMessage => SOAP::Data->type(short => 32767),
                stringMessage => SOAP::Data->type(string => '&x'), intMessage => SOAP::Data->type(int => 11),
                anotherIntMessage => SOAP::Data->type(int => -12));
my %more = (%extended, booleanMessage => SOAP::Data->type(boolean => 'true'));
my %soapStruct = (varString => 'v', varInt => SOAP::Data->type(int => 7), varFloat => SOAP::Data->type(float => 2.5));
my $floats = SOAP::Data->name(param2 => [map { SOAP::Data->type(float => $_) } 1.5, -0.25]);
my $strings = SOAP::Data->name(param3 => ['p', 'q']);
my $ints = SOAP::Data->name(param => [map { SOAP::Data->type(int => $_) } 1, -2, 3]);

my $base_out = {floatMessage => -1.25, shortMessage => -32768};
my $extended_out = {floatMessage => 3, shortMessage => 32767, stringMessage => '&x', intMessage => 11,
                    anotherIntMessage => -12};
my @cases = (
    [$simple, 'echoEmptyFault', [], part1 => {}],
    [$simple, 'echoStringFault', [typed(param => string => 'é & <x>')], part2 => 'é & <x>'],
    [$simple, 'echoIntArrayFault', [$ints], part5 => [1, -2, 3]],
    [$simple, 'echoMultipleFaults1', [typed(whichFault => int => 1), p(param1 => 'a'), $floats], part1 => {}],
    [$simple, 'echoMultipleFaults1', [typed(whichFault => int => 2), p(param1 => 'a'), $floats], part2 => 'a'],
    [$simple, 'echoMultipleFaults1', [typed(whichFault => int => 3), p(param1 => 'a'), $floats], part7 => [1.5, -0.25]],
    [$simple, 'echoMultipleFaults2', [typed(whichFault => int => 1), p(param1 => 'a'), typed(param2 => float => 2.5),
                                      $strings], part4 => 2.5],
    [$simple, 'echoMultipleFaults2', [typed(whichFault => int => 2), p(param1 => 'a'), typed(param2 => float => 2.5),
                                      $strings], part2 => 'a'],
    [$simple, 'echoMultipleFaults2', [typed(whichFault => int => 3), p(param1 => 'a'), typed(param2 => float => 2.5),
                                      $strings], part6 => ['p', 'q']],
    [$simple, 'echoMultipleFaults3', [typed(whichFault => int => 1), p(param1 => 'one'), p(param2 => 'two')],
     part2 => 'one'],
    [$simple, 'echoMultipleFaults3', [typed(whichFault => int => 2), p(param1 => 'one'), p(param2 => 'two')],
     part2 => 'two'],
    [$simple, 'echoMultipleFaults4', [typed(whichFault => int => 1), typed(param1 => int => 42),
                                      typed(param2 => int => 1)], part3 => 42],
    [$complex, 'echoSOAPStructFault',
     [t(param => SOAPStructFault => {soapStruct => SOAP::Data->type('t:SOAPStruct' => {%soapStruct})})],
     part1 => {soapStruct => {varString => 'v', varInt => 7,
                                                                                    varFloat => 2.5}}],
    [$complex, 'echoBaseStructFault', [t(param => BaseStruct => \%base)], part2 => $base_out],
    [$complex, 'echoExtendedStructFault', [t(param => ExtendedStruct => \%extended)], part3 => $extended_out],
    [$complex, 'echoMultipleFaults1', [typed(whichFault => int => 2), t(param1 => SOAPStruct => \%soapStruct),
                                       t(param2 => BaseStruct => \%base)], part2 => $base_out],
    [$complex, 'echoMultipleFaults2', [typed(whichFault => int => 1), t(param1 => BaseStruct => \%base),
                                       t(param2 => ExtendedStruct => \%extended),
                                       t(param3 => MoreExtendedStruct => \%more)], part2 => $base_out],
    [$complex, 'echoMultipleFaults2', [typed(whichFault => int => 2), t(param1 => BaseStruct => \%base),
                                       t(param2 => ExtendedStruct => \%extended),
                                       t(param3 => MoreExtendedStruct => \%more)], part3 => $extended_out],
    [$complex, 'echoMultipleFaults2', [typed(whichFault => int => 3), t(param1 => BaseStruct => \%base),
                                       t(param2 => ExtendedStruct => \%extended),
                                       t(param3 => MoreExtendedStruct => \%more)],
     part4 => {%$extended_out, booleanMessage => 1}],
);
for my $case (@cases) {
    my ($client, $operation, $args, $part, $expected) = @$case;
    my $what = "$operation($part)";
    my $som = $client->call($operation => @$args);
    ok($som->fault, "$what is a fault") or next;
    ok($som->faultdetail, "$what: a detail") or do { diag($som->faultstring); next };
    is($som->faultcode, 'SOAP-ENV:Server', "$what: Server");
    is_deeply([keys %{$som->faultdetail}], [$part], "$what: the detail's one part");
    is_deeply($som->faultdetail->{$part}, $expected, "$what: its data");
}

# SOAP::Lite's deserializer knows no type it has no class for: the
# enumeration's fault is read from the answer's text.
my $raw = port('SimpleRpcEncPortType')->outputxml(1);
like($raw->call('echoMultipleFaults4' => typed(whichFault => int => 2), typed(param1 => int => 42),
                typed(param2 => int => 2)),
     qr{<detail><NS1:part9 xmlns:NS1="http://soapinterop.org/wsdl" xmlns:NS2="http://soapinterop.org/types" xsi:type="NS2:Enum">2</NS1:part9></detail>},
     'echoMultipleFaults4(part9)');

my $faults = port('SOAPFaultPortType');
$som = $faults->call('echoMustUnderstandFault' => header('param', 'p', 1, undef, 'http://soapinterop.org/wsdl'));
is($som->faultcode, 'SOAP-ENV:MustUnderstand', 'echoMustUnderstandFault');

done_testing();
