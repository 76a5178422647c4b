// Node's soap client (forceSoap12Headers) against Hello.cgi: builds its
// clients from the SOAP 1.2 descriptions (?soap=1.2, rpc and literal) and
// calls SayHello, GetPortTypeList and GetWSDLForPortType in SOAP 1.2, and
// one call that faults. HELLO_URL is the program's URL behind the web
// server; NODE_PATH finds the package pinned for the interop tests.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const soap = require('soap');

const url = process.env.HELLO_URL.replace(/\/$/, '');
const SOAP12_ENVELOPE = 'http://www.w3.org/2003/05/soap-envelope';

async function client(intf, literal) {
  const query = literal ? '?binding=literal&soap=1.2' : '?soap=1.2';
  return soap.createClientAsync(url + '/wsdl/' + intf + query, { forceSoap12Headers: true });
}

// An element with attributes (the rpc answers' xsi:type) comes back as
// { attributes, $value }.
function plain(value) {
  if (value && typeof value === 'object' && '$value' in value) return value.$value;
  return value;
}

// The client refuses an rpc operation whose input message has no part
// (SayHello, GetPortTypeList), in SOAP 1.1 as in 1.2: those go through the
// literal description only.
test('SayHello, literal', async () => {
  const hello = await client('IHello', true);
  const [result] = await hello.SayHelloAsync({});
  assert.strictEqual(result.return, 'Hello World!');
  assert.ok(hello.lastRequest.includes(SOAP12_ENVELOPE), hello.lastRequest);
  assert.ok(hello.lastResponse.includes(SOAP12_ENVELOPE), hello.lastResponse);
});

for (const literal of [false, true]) {
  test('GetWSDLForPortType, ' + (literal ? 'literal' : 'rpc'), async () => {
    const publisher = await client('IWSDLPublish', literal);
    const [result] = await publisher.GetWSDLForPortTypeAsync({ PortType: 'IHello' });
    assert.ok(plain(result.return).includes('name="IHelloservice"'));
    assert.ok(publisher.lastRequest.includes(SOAP12_ENVELOPE), publisher.lastRequest);
  });
}

test('GetPortTypeList, literal', async () => {
  const publisher = await client('IWSDLPublish', true);
  const [result] = await publisher.GetPortTypeListAsync({});
  assert.deepStrictEqual(result.return, ['InquireSoap', 'IWSDLPublish', 'IHello']);
});

test('a misdirected call is a Sender fault', async () => {
  const hello = await client('IHello', true);
  hello.setEndpoint(url + '/soap/literal/IWSDLPublish');
  await assert.rejects(hello.SayHelloAsync({}), (error) => {
    const fault = error.root.Envelope.Body.Fault;
    assert.strictEqual(fault.Code.Value, 'env:Sender');
    assert.strictEqual(plain(fault.Reason.Text),
      "Aucune méthode nommée 'SayHello' n'est supportée par l'interface 'IWSDLPublish'");
    assert.strictEqual(error.response.status, 400);
    return true;
  });
});
