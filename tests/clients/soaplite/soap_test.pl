#!/usr/bin/perl
# Calls the service as SOAP::Lite does by default, without any WSDL: by
# namespace and endpoint, with its own envelope (namesp prefixes, xsi types)
# and its quoted "uri#method" SOAPAction. Then sends hand-made envelope
# variants of the kind other clients write, straight over HTTP.
# HELLO_URL is the program's URL behind the web server.
use strict;
use warnings;
use utf8;
use Test::More;
use SOAP::Lite;
use LWP::UserAgent;
use HTTP::Request;

binmode(Test::More->builder->$_, ':encoding(UTF-8)') for qw(output failure_output todo_output);

my $url = $ENV{HELLO_URL} or BAIL_OUT("HELLO_URL is not set");
my $typesNamespace = 'http://hello-soap.example/soap/types';

# --- SOAP::Lite by namespace and endpoint ------------------------------------

my $hello = SOAP::Lite->uri('urn:HelloIntf-IHello')->proxy("$url/soap/IHello");
my $som = $hello->SayHello();
ok(!$som->fault, 'SayHello raises no fault') or diag($som->faultstring);
is($som->result, 'Hello World!', 'SayHello answers "Hello World!"');

# The path alone names the target when the SOAPAction is empty.
$som = SOAP::Lite->uri('urn:Whatever')->proxy("$url/soap/IHello")->on_action(sub { '' })->SayHello();
is($som->result, 'Hello World!', 'empty SOAPAction: the path finds IHello');

# The publishing service answers its port-type list, in registration order.
$som = SOAP::Lite->uri($typesNamespace)
    ->proxy("$url/soap/IWSDLPublish")
    ->on_action(sub { "$typesNamespace-IWSDLPublish" })
    ->GetPortTypeList();
ok(!$som->fault, 'GetPortTypeList raises no fault') or diag($som->faultstring);
is_deeply($som->result, [qw(InquireSoap IWSDLPublish IHello)], 'GetPortTypeList gives the three names in order');

# Faults reach the client as SOAP faults with the service's own texts.
my @faults = (
    [ 'an operation IHello lacks', 'urn:HelloIntf-IHello', "$url/soap/IHello", 'Foo',
      "Aucune méthode nommée 'Foo' n'est supportée par l'interface 'IHello'" ],
    [ 'a namespace no interface has', 'urn:Nowhere', "$url/soap/IHello", 'SayHello',
      "Aucune interface recensée pour l'action soap '\"urn:Nowhere#SayHello\"'" ],
);
for my $case (@faults) {
    my ($name, $uri, $endpoint, $method, $faultstring) = @$case;
    my $seen;
    my $client = SOAP::Lite->uri($uri)->proxy($endpoint)->on_fault(sub {
        my ($soap, $res) = @_;
        $seen = ref $res ? $res->faultstring : $soap->transport->status;
        return $res;
    });
    my $res = $client->call($method);
    ok(ref $res && $res->fault, "$name: a SOAP fault");
    is($seen, $faultstring, "$name: its faultstring");
    is($client->transport->code, 500, "$name: HTTP status 500");
}

# --- Envelope variants over plain HTTP ---------------------------------------

my $ua = LWP::UserAgent->new(timeout => 20);
my $soapEnv = 'http://schemas.xmlsoap.org/soap/envelope/';
my @variants = (
    [ 'other prefixes and whitespace between elements', '"urn:HelloIntf-IHello#SayHello"',
      qq{<?xml version="1.0" encoding="UTF-8"?>\n<soapenv:Envelope xmlns:soapenv="$soapEnv">\n  <soapenv:Header/>\n  <soapenv:Body>\n    <h:SayHello xmlns:h="urn:HelloIntf-IHello"/>\n  </soapenv:Body>\n</soapenv:Envelope>\n} ],
    [ 'method element in another namespace, unquoted SOAPAction', 'urn:HelloIntf-IHello#SayHello',
      qq{<e:Envelope xmlns:e="$soapEnv"><e:Body><m:SayHello xmlns:m="http://example.org/other"/></e:Body></e:Envelope>} ],
    [ 'method element without namespace and xsi:nil', 'urn:HelloIntf-IHello',
      qq{<S:Envelope xmlns:S="$soapEnv" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><S:Body><SayHello xsi:nil="true"/></S:Body></S:Envelope>} ],
    [ 'default namespace for the envelope, encodingStyle on the method', '',
      qq{<Envelope xmlns="$soapEnv"><Body><sayhello xmlns="urn:HelloIntf-IHello" xmlns:s="$soapEnv" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"></sayhello></Body></Envelope>} ],
    [ 'UTF-8 byte-order mark and a trailing comment', '""',
      qq{\x{FEFF}<soap:Envelope xmlns:soap="$soapEnv"><soap:Body><SayHello/></soap:Body></soap:Envelope><!-- end -->} ],
);
for my $case (@variants) {
    my ($name, $action, $xml) = @$case;
    my $req = HTTP::Request->new(POST => "$url/soap/IHello");
    $req->header('Content-Type' => 'text/xml; charset=utf-8');
    $req->header(SOAPAction => $action) if $action ne '';
    my $bytes = $xml;
    utf8::encode($bytes);
    $req->content($bytes);
    my $res = $ua->request($req);
    is($res->code, 200, "$name: status 200");
    is($res->header('Content-Type'), 'text/xml; charset="utf-8"', "$name: text/xml in UTF-8");
    my $answer = eval { SOAP::Deserializer->deserialize($res->decoded_content) };
    is($answer && $answer->result, 'Hello World!', "$name: Hello World!");
}

done_testing();
