#!/usr/bin/perl
# Builds a SOAP::Lite proxy from the service's WSDL document and calls
# SayHello through it. HELLO_URL is the program's URL behind the web server.
use strict;
use warnings;
use Test::More;
use SOAP::Lite;

my $url = $ENV{HELLO_URL} or BAIL_OUT("HELLO_URL is not set");

my $service = SOAP::Lite->service("$url/wsdl/IHello");
ok($service, 'proxy built from /wsdl/IHello');

my $result = eval { $service->SayHello() };
is($@, '', 'SayHello raises nothing');
is($result, 'Hello World!', 'SayHello answers through the proxy');

done_testing();
