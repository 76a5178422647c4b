// Node's soap client against Interop.cgi, the suite's header and fault
// groups. Header entries go with echoString (the client calls no operation
// whose message has no parts with arguments, echoVoid's), for this service
// or another actor; the answer's Header is what the client hands back, and
// the MustUnderstand fault what it throws. Then every operation of the fault
// port types, the detail read from the error the client throws (its parsed
// form has no namespaces: the element's namespace and xsi:type are read from
// the raw answer). HELLO_URL is the program's URL behind the web server;
// NODE_PATH finds the pinned package.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const soap = require('soap');

const url = process.env.HELLO_URL.replace(/\/$/, '');
const ECHO = 'http://soapinterop.org/echoheader/';
const NEXT = 'http://schemas.xmlsoap.org/soap/actor/next';
const OTHER = 'http://example.org/another-actor';
const XSD = 'http://www.w3.org/2001/XMLSchema';
const FAULTS = 'http://soapinterop.org/wsdl';
const TYPES = 'http://soapinterop.org/types';

const clients = {};
test.before(async () => {
  const portTypes = ['InteropTestPortType', 'SimpleRpcEncPortType', 'ComplexRpcEncPortType', 'SOAPFaultPortType'];
  for (const portType of portTypes) clients[portType] = await soap.createClientAsync(url + '/wsdl/' + portType);
});

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// A header entry as the client sends it, verbatim: `soap` is its envelope's
// prefix, xsi is declared on its Envelope.
function entry(name, { mustUnderstand, actor, ns = ECHO, type, content = '' }) {
  let attributes = ` xmlns:h="${ns}"`;
  if (type) attributes += ` xmlns:s="http://soapinterop.org/xsd" xsi:type="${type}"`;
  if (mustUnderstand !== undefined) attributes += ` soap:mustUnderstand="${mustUnderstand}"`;
  if (actor !== undefined) attributes += ` soap:actor="${actor}"`;
  return `<h:${name}${attributes}>${content}</h:${name}>`;
}
const structContent = '<varString>é &amp; &lt;s&gt;</varString><varInt>-2147483648</varInt><varFloat>-0.5</varFloat>';

// Every leaf as its text, attributes ({ attributes, $value }) left out:
// what the answer carried, whatever type the client made of it.
function texts(value) {
  if (Array.isArray(value)) return value.map(texts);
  if (value && typeof value === 'object') {
    if ('$value' in value) return texts(value.$value);
    const out = {};
    for (const [key, member] of Object.entries(value)) if (key !== 'attributes') out[key] = texts(member);
    return out;
  }
  return value === null || value === undefined ? value : String(value);
}

// The attributes of the first element named `local` (any prefix) in `xml`,
// with its namespace and its xsi:type resolved against its own declarations
// and the Envelope's.
function element(xml, local) {
  const tag = new RegExp(`<(\\w+):${local}\\b([^>]*)>`).exec(xml);
  assert.ok(tag, `no ${local} in ${xml}`);
  const envelope = /<[\w-]+:Envelope\b([^>]*)>/.exec(xml)[1];
  const attributes = {};
  for (const [, name, value] of (envelope + tag[2]).matchAll(/(\S+)="([^"]*)"/g)) attributes[name] = value;
  const resolve = (qname) => {
    const [prefix, name] = qname.split(':');
    return `{${attributes['xmlns:' + prefix]}}${name}`;
  };
  const xsiType = attributes['xsi:type'];
  return { name: resolve(tag[1] + ':' + local), type: xsiType && resolve(xsiType) };
}

// echoString with the entries, checked; then the answer's Header entries
// as the client hands them back (their texts), and the raw answer.
async function withHeaders(...entries) {
  const client = clients.InteropTestPortType;
  client.clearSoapHeaders();
  for (const sent of entries) client.addSoapHeader(sent);
  const [result, raw, header] = await client.echoStringAsync({ inputString: 'body' });
  assert.strictEqual(texts(result).return, 'body');
  return { header: texts(header) ?? {}, raw };
}

test('a string entry for this service comes back whatever mustUnderstand says', async () => {
  for (const mustUnderstand of [undefined, '0', '1', 'true']) {
    for (const actor of [undefined, NEXT]) {
      for (const type of [undefined, 'xsd:string']) {
        const what = JSON.stringify({ mustUnderstand, actor, type });
        const { header, raw } = await withHeaders(
          entry('echoMeStringRequest', { mustUnderstand, actor, type, content: escape('é <&> \u{1F600}') }));
        assert.deepStrictEqual(header, { echoMeStringResponse: 'é <&> \u{1F600}' }, what);
        assert.deepStrictEqual(element(raw, 'echoMeStringResponse'),
          { name: `{${ECHO}}echoMeStringResponse`, type: `{${XSD}}string` }, what);
      }
    }
  }
});

test('a struct entry for this service comes back, typed or not, as the client builds it', async () => {
  const expected = { echoMeStructResponse: { varString: 'é & <s>', varInt: '-2147483648', varFloat: '-0.5' } };
  for (const mustUnderstand of ['0', '1']) {
    for (const type of [undefined, 's:SOAPStruct']) {
      const { header, raw } = await withHeaders(
        entry('echoMeStructRequest', { mustUnderstand, actor: NEXT, type, content: structContent }));
      assert.deepStrictEqual(header, expected, JSON.stringify({ mustUnderstand, type }));
      assert.deepStrictEqual(element(raw, 'echoMeStructResponse'),
        { name: `{${ECHO}}echoMeStructResponse`, type: '{http://soapinterop.org/xsd}SOAPStruct' });
    }
  }
  // The client's own form: an object, its members qualified by the entry's
  // namespace.
  const client = clients.InteropTestPortType;
  client.clearSoapHeaders();
  client.addSoapHeader({ echoMeStructRequest: { varString: 'o', varInt: 5, varFloat: 1.5 } }, '', 'h', ECHO);
  const [, , header] = await client.echoStringAsync({ inputString: 'body' });
  assert.deepStrictEqual(texts(header), { echoMeStructResponse: { varString: 'o', varInt: '5', varFloat: '1.5' } });
});

test('both entries in one request both come back', async () => {
  const { header } = await withHeaders(
    entry('echoMeStructRequest', { content: structContent }), entry('echoMeStringRequest', { content: 'x' }));
  assert.deepStrictEqual(header, {
    echoMeStringResponse: 'x',
    echoMeStructResponse: { varString: 'é & <s>', varInt: '-2147483648', varFloat: '-0.5' },
  });
});

test('entries for another actor are neither echoed nor refused', async () => {
  for (const name of ['echoMeStringRequest', 'echoMeStructRequest', 'echoMeUnknown']) {
    for (const mustUnderstand of ['0', '1']) {
      const content = name === 'echoMeStructRequest' ? structContent : 'x';
      const { header, raw } = await withHeaders(entry(name, { mustUnderstand, actor: OTHER, content }));
      assert.deepStrictEqual(header, {}, `${name} ${mustUnderstand}`);
      assert.ok(!raw.includes('Header'), raw);
    }
  }
});

test('an entry nobody here understands is ignored unless it must be understood', async () => {
  for (const actor of [undefined, NEXT]) {
    const { header } = await withHeaders(entry('echoMeUnknown', { mustUnderstand: '0', actor, content: 'u' }));
    assert.deepStrictEqual(header, {});
  }
  const cases = [
    ['echoMeUnknown', entry('echoMeUnknown', { mustUnderstand: '1', actor: NEXT, content: 'u' })],
    ['echoMeUnknown', entry('echoMeUnknown', { mustUnderstand: '1', content: 'u' })],
    ['echoMeStringRequest', entry('echoMeStringRequest',
      { mustUnderstand: '1', actor: NEXT, ns: 'http://unknown.org/echoheader/', content: 'x' })],
  ];
  for (const [name, sent] of cases) {
    await assert.rejects(withHeaders(sent), (e) => {
      const fault = e.root.Envelope.Body.Fault;
      assert.strictEqual(fault.faultcode, 'SOAP-ENV:MustUnderstand');
      assert.strictEqual(fault.faultstring,
        `L'en-tête soap ${name} n'a pu être géré car l'attribut 'mustUnderstand' est à True`);
      return true;
    }, sent);
  }
});

// The declared fault `operation` answers `args` with: faultcode Server, the
// service's fault string, and the detail's one element (its texts).
async function detail(portType, operation, args) {
  const client = clients[portType];
  let raised;
  await assert.rejects(client[operation + 'Async'](args), (e) => ((raised = e), true));
  assert.ok(raised.root, `${operation}: ${raised}`);
  const fault = raised.root.Envelope.Body.Fault;
  assert.strictEqual(fault.faultcode, 'SOAP-ENV:Server', operation);
  assert.strictEqual(fault.faultstring, `Erreur renvoyée par l'opération '${operation}'`);
  const names = Object.keys(fault.detail);
  assert.strictEqual(names.length, 1, JSON.stringify(fault.detail));
  return { ...element(raised.body, names[0]), value: texts(fault.detail[names[0]]) };
}

const floats = { item: [1.5, -0.25] };
const multiple2 = (whichFault) => ({ whichFault, param1: 'a', param2: 2.5, param3: { item: ['p', 'q'] } });

test('SimpleRpcEncPortType: every operation and every fault it chooses', async () => {
  const cases = [
    ['echoEmptyFault', null, 'part1', 'EmptyFault', {}],
    ['echoStringFault', { param: 'é & <x>' }, 'part2', `{${XSD}}string`, 'é & <x>'],
    ['echoIntArrayFault', { param: { item: [1, -2147483648, 2147483647] } }, 'part5', 'ArrayOfInt',
      { item: ['1', '-2147483648', '2147483647'] }],
    ['echoMultipleFaults1', { whichFault: 1, param1: 'a', param2: floats }, 'part1', 'EmptyFault', {}],
    ['echoMultipleFaults1', { whichFault: 2, param1: 'a', param2: floats }, 'part2', `{${XSD}}string`, 'a'],
    ['echoMultipleFaults1', { whichFault: 3, param1: 'a', param2: floats }, 'part7', 'ArrayOfFloat',
      { item: ['1.5', '-0.25'] }],
    ['echoMultipleFaults2', multiple2(1), 'part4', `{${XSD}}float`, '2.5'],
    ['echoMultipleFaults2', multiple2(2), 'part2', `{${XSD}}string`, 'a'],
    ['echoMultipleFaults2', multiple2(3), 'part6', 'ArrayOfString', { item: ['p', 'q'] }],
    ['echoMultipleFaults4', { whichFault: 1, param1: -7, param2: 1 }, 'part3', `{${XSD}}int`, '-7'],
    ['echoMultipleFaults4', { whichFault: 2, param1: -7, param2: 2 }, 'part9', 'Enum', '2'],
  ];
  for (const [operation, args, part, type, value] of cases) {
    const what = `${operation} ${JSON.stringify(args)}`;
    const got = await detail('SimpleRpcEncPortType', operation, args);
    // The arrays are SOAP-ENC arrays: their xsi:type is the encoding's.
    const arrayType = '{http://schemas.xmlsoap.org/soap/encoding/}Array';
    const expectedType = type.startsWith('{') ? type : type.startsWith('ArrayOf') ? arrayType : `{${TYPES}}${type}`;
    assert.deepStrictEqual(got, { name: `{${FAULTS}}${part}`, type: expectedType, value }, what);
  }
  // Two faults whose elements share a name, told apart by namespace.
  for (const [whichFault, ns, value] of [[1, FAULTS + '/fault1', 'one'], [2, FAULTS + '/fault2', 'two']]) {
    assert.deepStrictEqual(
      await detail('SimpleRpcEncPortType', 'echoMultipleFaults3', { whichFault, param1: 'one', param2: 'two' }),
      { name: `{${ns}}part2`, type: `{${XSD}}string`, value });
  }
});

test('ComplexRpcEncPortType: structs, derived structs with their own xsi:type', async () => {
  const soapStruct = { varString: 'v<', varInt: 7, varFloat: 2.5 };
  const base = { floatMessage: -1.25, shortMessage: -32768 };
  const extended = { ...base, shortMessage: 32767, stringMessage: '&x', intMessage: 11, anotherIntMessage: -12 };
  const more = { ...extended, floatMessage: 0.5, booleanMessage: true };
  // What comes back is what was sent, as text ('3' for 3, 'true' for true).
  const soapStructTexts = texts(soapStruct);
  const baseTexts = texts(base);
  const extendedTexts = texts(extended);
  const moreTexts = texts(more);
  const multiple2 = (whichFault) => ({ whichFault, param1: base, param2: extended, param3: more });
  const cases = [
    ['echoSOAPStructFault', { param: { soapStruct } }, 'part1', 'SOAPStructFault', { soapStruct: soapStructTexts }],
    ['echoBaseStructFault', { param: base }, 'part2', 'BaseStruct', baseTexts],
    ['echoExtendedStructFault', { param: extended }, 'part3', 'ExtendedStruct', extendedTexts],
    ['echoMultipleFaults1', { whichFault: 1, param1: soapStruct, param2: base }, 'part1', 'SOAPStructFault',
      { soapStruct: soapStructTexts }],
    ['echoMultipleFaults1', { whichFault: 2, param1: soapStruct, param2: base }, 'part2', 'BaseStruct', baseTexts],
    ['echoMultipleFaults2', multiple2(1), 'part2', 'BaseStruct', baseTexts],
    ['echoMultipleFaults2', multiple2(2), 'part3', 'ExtendedStruct', extendedTexts],
    ['echoMultipleFaults2', multiple2(3), 'part4', 'MoreExtendedStruct', moreTexts],
  ];
  for (const [operation, args, part, type, value] of cases) {
    const got = await detail('ComplexRpcEncPortType', operation, args);
    assert.deepStrictEqual(got, { name: `{${FAULTS}}${part}`, type: `{${TYPES}}${type}`, value },
      `${operation} ${args.whichFault ?? ''}`);
    // Members in the order declared, a base's first.
    assert.deepStrictEqual(Object.keys(got.value), Object.keys(value));
  }
});

test('SOAPFaultPortType: the faults of the request itself', async () => {
  const client = clients.SOAPFaultPortType;
  client.clearSoapHeaders();
  client.addSoapHeader(entry('param', { mustUnderstand: '1', ns: FAULTS, type: 'xsd:string', content: 'p' }));
  await assert.rejects(client.echoMustUnderstandFaultAsync(null), (e) => {
    assert.strictEqual(e.root.Envelope.Body.Fault.faultcode, 'SOAP-ENV:MustUnderstand');
    assert.strictEqual(e.root.Envelope.Body.Fault.faultstring,
      "L'en-tête soap param n'a pu être géré car l'attribut 'mustUnderstand' est à True");
    return true;
  });
  client.clearSoapHeaders();
  // An envelope of another version is not one this service reads.
  const otherVersion = (xml) =>
    xml.replace('http://schemas.xmlsoap.org/soap/envelope/', 'http://example.org/another-envelope');
  await assert.rejects(client.echoVersionMismatchFaultAsync(null, { postProcess: otherVersion }), (e) => {
    assert.ok(client.lastRequest.includes('xmlns:soap="http://example.org/another-envelope"'), client.lastRequest);
    assert.deepStrictEqual([e.root.Envelope.Body.Fault.faultcode, e.root.Envelope.Body.Fault.faultstring],
      ['SOAP-ENV:Server', 'Requête SOAP incorrecte']);
    return true;
  });
});
