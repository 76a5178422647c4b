// Walks the service pages in headless Chromium as a person would: the
// information page, the IHello detail page, its WSDL document and the
// WS-Inspection document, keeping a screenshot of each.
//
// HELLO_URL: the program's URL behind the web server. SCREENSHOT_DIR: where
// the screenshots go. CHROMIUM: the browser (default: chromium on PATH).
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const helloUrl = process.env.HELLO_URL.replace(/\/$/, '');
const screenshotDir = process.env.SCREENSHOT_DIR || path.join(process.cwd(), 'screenshots');

function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch {}
        }
    }
    throw new Error('chromium not found on PATH; set CHROMIUM');
}

// What a person reads: the rendered text, not the markup.
async function visibleText(page) {
    return page.evaluate(() => (document.body ? document.body.innerText : document.documentElement.textContent));
}

async function shoot(page, name) {
    await page.screenshot({ path: path.join(screenshotDir, name + '.png'), fullPage: true });
}

test('a person walks the service pages', async (t) => {
    fs.mkdirSync(screenshotDir, { recursive: true });
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'hello-chromium-'));
    const context = await chromium.launchPersistentContext(userDataDir, {
        executablePath: findChromium(),
        headless: true,
        // The sandbox cannot start as root; everyone else keeps it.
        chromiumSandbox: process.getuid() !== 0,
        locale: 'en-US',
        args: [
            '--headless',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
        ],
    });
    // Nothing but the service may be reached.
    await context.route('**/*', (route) =>
        route.request().url().startsWith(helloUrl) ? route.continue() : route.abort());
    try {
        const page = context.pages()[0] || (await context.newPage());

        await t.test('information page', async () => {
            const response = await page.goto(helloUrl + '/');
            assert.equal(response.status(), 200);
            assert.equal(await page.title(), 'Hello');
            const text = await visibleText(page);
            assert.match(text, /Hello - Page Infos service/);
            assert.match(text, /IHello/);
            assert.match(text, /IWSDLPublish/);
            // The page declares no character set: the accented letter must
            // still read as é, not as a replacement character.
            assert.match(text, /Liste tous les types de port publiés par ce service/);
            await shoot(page, '1-information-page');
        });

        await t.test('detail page of IHello', async () => {
            await Promise.all([page.waitForNavigation(), page.click('a.IntfName >> text="IHello"')]);
            assert.equal(page.url(), helloUrl + '?intf=IHello');
            const text = await visibleText(page);
            assert.match(text, /urn:HelloIntf-IHello/);
            assert.match(text, /SayHello/);
            assert.doesNotMatch(text, /IWSDLPublish/);
            await shoot(page, '2-detail-page');
        });

        await t.test('WSDL document of IHello', async () => {
            const [response] = await Promise.all([page.waitForNavigation(), page.click('a.WSDL >> text="WSDL"')]);
            assert.equal(page.url(), helloUrl + '/wsdl/IHello');
            assert.match(response.headers()['content-type'], /^text\/xml/);
            // The page shows a rendered tree; the document itself is read
            // as it arrived, with the browser's own XML parser.
            const root = await page.evaluate((source) => {
                const doc = new DOMParser().parseFromString(source, 'application/xml');
                if (doc.querySelector('parsererror')) return 'not well-formed';
                const element = doc.documentElement;
                return { name: element.localName, ns: element.namespaceURI, service: element.getAttribute('name') };
            }, await response.text());
            assert.deepEqual(root, { name: 'definitions', ns: 'http://schemas.xmlsoap.org/wsdl/', service: 'IHelloservice' });
            // The browser shows the document as a tree of its markup.
            const text = await visibleText(page);
            assert.match(text, /<definitions/);
            assert.match(text, /IHelloservice/);
            assert.match(text, /urn:HelloIntf-IHello#SayHello/);
            await shoot(page, '3-wsdl-document');
        });

        await t.test('WS-Inspection document', async () => {
            await page.goBack();
            await page.goBack();
            assert.equal(page.url(), helloUrl + '/');
            const [response] = await Promise.all([page.waitForNavigation(), page.click('a >> text="ici"')]);
            assert.equal(page.url(), helloUrl + '/inspection.wsil');
            const services = await page.evaluate((source) => {
                const doc = new DOMParser().parseFromString(source, 'application/xml');
                if (doc.querySelector('parsererror')) return 'not well-formed';
                return Array.from(doc.documentElement.children).map((service) => ({
                    abstract: service.children[0].textContent,
                    name: service.children[1].textContent,
                    location: service.children[2].getAttribute('location'),
                }));
            }, await response.text());
            assert.deepEqual(services, [
                { abstract: '', name: 'IHello', location: helloUrl + '/wsdl/IHello' },
                {
                    abstract: 'Liste tous les types de port publiés par ce service',
                    name: 'IWSDLPublish',
                    location: helloUrl + '/wsdl/IWSDLPublish',
                },
            ]);
            assert.match(await visibleText(page), /Liste tous les types de port publiés par ce service/);
            await shoot(page, '4-inspection-document');
        });
    } finally {
        await context.close();
        fs.rmSync(userDataDir, { recursive: true, force: true });
    }
});
