// Opens a local page in Debian's headless Chromium with the network cut off: every request other
// than the page's own file is refused and recorded, and so is every console error.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

// Without these the browser keeps trying to reach its vendor's services.
const FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync',
               '--disable-default-apps', '--disable-extensions', '--font-render-hinting=none'];

export async function withBrowser(chromium, run) {
    const profile = mkdtempSync(join(tmpdir(), 'navdigest-chromium-'));
    const browser = await puppeteer.launch({
        executablePath: chromium, headless: true, pipe: true, userDataDir: profile, args: FLAGS,
        // the browser may take a while to start on a loaded machine
        timeout: 60000, protocolTimeout: 60000,
    });
    try {
        return await run(browser);
    } finally {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
    }
}

// Loads the page and waits until its script has marked the body ready. Returns the page and the lists
// of refused requests and console errors, which go on filling while the test interacts with it.
export async function openOffline(browser, htmlPath, viewport = { width: 1440, height: 900 }) {
    const page = await browser.newPage();
    await page.setViewport(Object.assign({ deviceScaleFactor: 1 }, viewport));
    const url = pathToFileURL(htmlPath).href;
    const outside = [], errors = [];
    await page.setRequestInterception(true);
    page.on('request', req => {
        if (req.url() === url || (req.url().startsWith(url + '#'))) { req.continue(); return; }
        outside.push(req.url());
        req.abort('blockedbyclient');
    });
    page.on('console', msg => { if (msg.type() === 'error' || msg.type() === 'assert') errors.push(msg.text()); });
    page.on('pageerror', err => errors.push(String(err)));
    await page.goto(url, { waitUntil: 'load', timeout: 60000 });
    await page.waitForSelector('body[data-ready="1"]', { timeout: 60000 });
    return { page, url, outside, errors };
}

// Pixels of the series colours in a canvas: saturated ones (grid, axes and text are grey). Runs inside
// the page: pass it as text (countColoured.toString()).
export function countColoured(canvas, box) {
    const ctx = canvas.getContext('2d');
    const r = box || { left: 0, top: 0, width: canvas.width, height: canvas.height };
    if (r.width < 1 || r.height < 1) return 0;
    const img = ctx.getImageData(Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)).data;
    let n = 0;
    for (let i = 0; i < img.length; i += 4) {
        const max = Math.max(img[i], img[i + 1], img[i + 2]), min = Math.min(img[i], img[i + 1], img[i + 2]);
        if (img[i + 3] > 0 && max - min > 60) n++;
    }
    return n;
}

// A tiny check list: every check is reported, the process fails when one did.
export class Checks {
    constructor(name) { this.name = name; this.passed = 0; this.failed = 0; }
    ok(cond, what, detail) {
        if (cond) { this.passed++; console.log('ok     ' + what); return true; }
        this.failed++;
        console.log('FAILED ' + what + (detail === undefined ? '' : ': ' + (typeof detail === 'string' ? detail : JSON.stringify(detail))));
        return false;
    }
    equal(actual, expected, what) {
        const a = JSON.stringify(actual), e = JSON.stringify(expected);
        return this.ok(a === e, what, a === e ? undefined : 'got ' + a + ', expected ' + e);
    }
    finish() {
        console.log(this.name + ': ' + this.passed + ' passed, ' + this.failed + ' failed');
        process.exitCode = this.failed > 0 ? 1 : 0;
    }
}

export function parseArgs(argv) {
    const out = {};
    for (let i = 0; i < argv.length; i++) {
        if (argv[i].startsWith('--')) out[argv[i].slice(2)] = argv[i + 1] && !argv[i + 1].startsWith('--') ? argv[++i] : true;
    }
    return out;
}
