// Node's soap client against Interop.cgi: builds its client from the WSDL
// document of InteropTestPortType and calls every operation with ordinary
// and edge values, checking each value that comes back. HELLO_URL is the
// program's URL behind the web server; NODE_PATH finds the pinned package.
// With HELLO_SOAP_VERSION=1.2 the client reads the SOAP 1.2 description and
// speaks SOAP 1.2 (forceSoap12Headers: its envelope and content type).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const soap = require('soap');

const url = process.env.HELLO_URL.replace(/\/$/, '');
const soap12 = process.env.HELLO_SOAP_VERSION === '1.2';
let client;

test.before(async () => {
  client = await soap.createClientAsync(url + '/wsdl/InteropTestPortType' + (soap12 ? '?soap=1.2' : ''),
                                        soap12 ? { forceSoap12Headers: true } : {});
});

// An element with attributes (the answers' xsi:type) comes back as
// { attributes, $value }: its value is the $value, all the way down.
function plain(value) {
  if (Array.isArray(value)) return value.map(plain);
  if (value instanceof Date) return value;
  if (value && typeof value === 'object') {
    if ('$value' in value) return plain(value.$value);
    const out = {};
    for (const [key, member] of Object.entries(value)) if (key !== 'attributes') out[key] = plain(member);
    return out;
  }
  return value;
}

// The parts of an answer, by name.
async function call(operation, args) {
  const [result] = await client[operation + 'Async'](args);
  return plain(result);
}
const f32 = (x) => Math.fround(x);
// A float as the answer writes it ("INF", "-INF", "NaN" included).
const xsFloat = (text) => ({ INF: Infinity, '-INF': -Infinity, NaN: NaN })[text] ?? Number(text);

test('echoString', async () => {
  for (const text of ['Hello', 'é <&> \u{1F600}', 'a'.repeat(5000)]) {
    assert.strictEqual((await call('echoString', { inputString: text })).return, text);
  }
});

test('echoInteger', async () => {
  for (const n of [0, -1, 2147483647, -2147483648]) {
    assert.strictEqual(Number((await call('echoInteger', { inputInteger: n })).return), n);
  }
});

test('echoFloat', async () => {
  for (const x of [1.5, f32(0.1), f32(3.4028234663852886e38), Infinity, -Infinity]) {
    assert.strictEqual(f32(xsFloat((await call('echoFloat', { inputFloat: x })).return)), f32(x));
  }
});

test('echoBoolean', async () => {
  for (const b of [true, false]) {
    assert.strictEqual(String((await call('echoBoolean', { inputBoolean: b })).return), String(b));
  }
});

test('echoDecimal', async () => {
  // The client reads xsd:decimal into a Number: the digits are checked on
  // the wire.
  const d = '12345678901234567890.12345678901234567890';
  await call('echoDecimal', { inputDecimal: d });
  assert.ok(client.lastResponse.includes('<return xsi:type="xsd:decimal">' + d + '</return>'), client.lastResponse);
});

test('echoDate', async () => {
  for (const sent of ['2001-02-03T04:05:06.789Z', '2001-02-03T04:05:06+05:30']) {
    const got = (await call('echoDate', { inputDate: sent })).return;
    assert.strictEqual(new Date(got).getTime(), new Date(sent).getTime());
  }
});

test('echoBase64', async () => {
  const every = Buffer.from([...Array(256).keys()]);
  const got = (await call('echoBase64', { inputBase64: every.toString('base64') })).return;
  assert.deepStrictEqual(Buffer.from(got, 'base64'), every);
});

test('echoHexBinary', async () => {
  const every = Buffer.from([...Array(256).keys()]);
  const got = (await call('echoHexBinary', { inputHexBinary: every.toString('hex') })).return;
  assert.deepStrictEqual(Buffer.from(got, 'hex'), every);
});

// echoVoid is not called: the client refuses a WSDL message without parts
// for an rpc binding ("invalid message definition for rpc style binding").

test('echoStruct', async () => {
  const got = (await call('echoStruct', { inputStruct: { varString: 'x<', varInt: 7, varFloat: 1.5 } })).return;
  assert.deepStrictEqual([got.varString, Number(got.varInt), Number(got.varFloat)], ['x<', 7, 1.5]);
});

test('echoSimpleTypesAsStruct', async () => {
  const got = (await call('echoSimpleTypesAsStruct', { inputString: 'y', inputInteger: -2147483648, inputFloat: 2.5 }))
    .return;
  assert.deepStrictEqual([got.varString, Number(got.varInt), Number(got.varFloat)], ['y', -2147483648, 2.5]);
});

test('echoStructAsSimpleTypes', async () => {
  const got = await call('echoStructAsSimpleTypes', { inputStruct: { varString: 'z', varInt: 42, varFloat: -0.5 } });
  assert.deepStrictEqual([got.outputString, Number(got.outputInteger), Number(got.outputFloat)], ['z', 42, -0.5]);
});

test('echoNestedStruct', async () => {
  const got = (await call('echoNestedStruct', {
    inputStruct: { varString: 'outer', varInt: 1, varFloat: 1.5, varStruct: { varString: 'inner', varInt: 2, varFloat: 2.5 } },
  })).return;
  assert.deepStrictEqual([got.varString, Number(got.varInt), Number(got.varFloat)], ['outer', 1, 1.5]);
  assert.deepStrictEqual([got.varStruct.varString, Number(got.varStruct.varInt), Number(got.varStruct.varFloat)],
    ['inner', 2, 2.5]);
});

// Arrays go as { item: [...] }; an answer of one item has it alone.
const items = (array) => (array.item === undefined ? [] : [].concat(array.item));

test('echoStringArray', async () => {
  const got = (await call('echoStringArray', { inputStringArray: { item: ['a', '', 'é'] } })).return;
  assert.deepStrictEqual(items(got).map((x) => x ?? ''), ['a', '', 'é']);
});

test('echoIntegerArray', async () => {
  const got = (await call('echoIntegerArray', { inputIntegerArray: { item: [1, -2147483648, 2147483647] } })).return;
  assert.deepStrictEqual(items(got).map(Number), [1, -2147483648, 2147483647]);
});

test('echoFloatArray', async () => {
  const sent = [1.5, -2.25, f32(0.1), -Infinity];
  const got = (await call('echoFloatArray', { inputFloatArray: { item: sent } })).return;
  assert.deepStrictEqual(items(got).map((x) => f32(xsFloat(String(x)))), sent.map(f32));
});

test('echoStructArray', async () => {
  const sent = [0, 1, 2, 3, 4].map((i) => ({ varString: 's' + i, varInt: i, varFloat: i + 0.5 }));
  const got = (await call('echoStructArray', { inputStructArray: { item: sent } })).return;
  assert.deepStrictEqual(items(got).map((s) => [s.varString, Number(s.varInt), Number(s.varFloat)]),
    sent.map((s) => [s.varString, s.varInt, s.varFloat]));
});

// The sizes are the encoding's own attributes: SOAP 1.1's arrayType, or
// SOAP 1.2's arraySize.
test('echo2DStringArray', async () => {
  const sizes = soap12
    ? { 'xmlns:enc': 'http://www.w3.org/2003/05/soap-encoding', 'enc:arraySize': '2 3' }
    : { 'xmlns:enc': 'http://schemas.xmlsoap.org/soap/encoding/', 'enc:arrayType': 'xsd:string[2,3]' };
  const got = (await call('echo2DStringArray', {
    input2DStringArray: {
      attributes: { 'xmlns:xsd': 'http://www.w3.org/2001/XMLSchema', ...sizes },
      item: ['a', 'b', 'c', 'd', 'e', 'f'],
    },
  })).return;
  assert.deepStrictEqual(items(got), ['a', 'b', 'c', 'd', 'e', 'f']);
  const answered = soap12 ? 'enc:arraySize="2 3"' : 'SOAP-ENC:arrayType="xsd:string[2,3]"';
  assert.ok(client.lastResponse.includes(answered), client.lastResponse);
});

test('the envelopes are of the version asked for', async () => {
  await call('echoString', { inputString: 'x' });
  const envelope = soap12 ? 'http://www.w3.org/2003/05/soap-envelope' : 'http://schemas.xmlsoap.org/soap/envelope/';
  assert.ok(client.lastRequest.includes(envelope), client.lastRequest);
  assert.ok(client.lastResponse.includes(envelope), client.lastResponse);
});

test('echoNestedArray', async () => {
  const got = (await call('echoNestedArray', {
    inputStruct: { varString: 'outer', varInt: 1, varFloat: 1.5, varArray: { item: ['a', 'b'] } },
  })).return;
  assert.deepStrictEqual([got.varString, Number(got.varInt), Number(got.varFloat)], ['outer', 1, 1.5]);
  assert.deepStrictEqual(items(got.varArray), ['a', 'b']);
});
