#!/usr/bin/perl
# Calls through the classes SOAP::WSDL's wsdl2perl generated from the
# document/literal descriptions (in the directory given first), through the
# literal port: every operation the tests name, and one call that faults.
# Exits 1 after printing every difference.
use strict;
use warnings;
use utf8;
use lib $ARGV[0];
use HelloInterfaces::IHelloservice::IHelloPort;
use PublishInterfaces::IWSDLPublishservice::IWSDLPublishPort;

binmode STDERR, ':encoding(UTF-8)';
my $base = $ENV{HELLO_URL};
my $failures = 0;
sub check {
    my ($condition, $what) = @_;
    return if $condition;
    $failures++;
    print STDERR "FAIL: $what\n";
}

my $hello = HelloInterfaces::IHelloservice::IHelloPort->new();
$hello->get_transport()->timeout(20);
my $greeting = $hello->SayHello({});
check($greeting && $greeting->get_return() eq 'Hello World!', "SayHello: " . ($greeting // 'undef'));

my $publisher = PublishInterfaces::IWSDLPublishservice::IWSDLPublishPort->new();
$publisher->get_transport()->timeout(20);
my $list = $publisher->GetPortTypeList({});
my $names = $list ? $list->get_return() : undef;
my @names = map {"$_"} (ref $names eq 'ARRAY' ? @$names : ($names // ()));
check(join(',', @names) eq 'InquireSoap,IWSDLPublish,IHello', "GetPortTypeList: " . join(',', @names) . " $list");

my $wsdl = $publisher->GetWSDLForPortType({ PortType => 'IHello' });
my $text = $wsdl ? $wsdl->get_return() . '' : "$wsdl";
check(index($text, 'name="IHelloservice"') >= 0 && index($text, 'urn:HelloIntf-IHello#SayHello') >= 0,
      "GetWSDLForPortType(IHello): $text");

# The Hello port pointed at the publishing service's endpoint: an operation
# that interface lacks.
my $misdirected = HelloInterfaces::IHelloservice::IHelloPort->new({ proxy => "$base/soap/literal/IWSDLPublish" });
$misdirected->get_transport()->timeout(20);
my $fault = $misdirected->SayHello({});
check(!$fault && ref $fault && $fault->isa('SOAP::WSDL::SOAP::Typelib::Fault11'), "the misdirected call: " . ref($fault));
if (ref $fault && $fault->can('get_faultstring')) {
    check($fault->get_faultstring() eq "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'",
          "fault string: " . $fault->get_faultstring());
    check($fault->get_faultcode() eq 'SOAP-ENV:Client', "fault code: " . $fault->get_faultcode());
}
exit 1 if $failures;
print "soap-wsdl: SayHello, GetPortTypeList, GetWSDLForPortType and a Client fault through the literal port\n";
