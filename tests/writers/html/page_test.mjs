// The log page in a real browser: one fixture's data written into the built template, opened offline
// in headless Chromium, and checked for what an engineer relies on.
//
// node page_test.mjs --fixture NAME --template navdigest-page.template.html --out DIR --chromium /usr/bin/chromium
// leaves DIR/NAME.html, DIR/NAME.json and the screenshot DIR/NAME.png.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fill } from './fill.mjs';
import { FIXTURES } from './fixtures.mjs';
import { withBrowser, openOffline, Checks, parseArgs, countColoured } from './browser.mjs';

const args = parseArgs(process.argv.slice(2));
const make = FIXTURES[args.fixture];
if (!make || !args.template || !args.out || !args.chromium) {
    console.error('usage: node page_test.mjs --fixture ' + Object.keys(FIXTURES).join('|') + ' --template FILE --out DIR --chromium PATH');
    process.exit(2);
}
const fixture = make();
const expect = fixture.expect;
mkdirSync(args.out, { recursive: true });
const htmlPath = join(args.out, fixture.name + '.html');
writeFileSync(join(args.out, fixture.name + '.json'), JSON.stringify(fixture.data));
writeFileSync(htmlPath, fill(readFileSync(args.template, 'utf8'), fixture.data));

const checks = new Checks('page ' + fixture.name);

await withBrowser(args.chromium, async browser => {
    const { page, outside, errors } = await openOffline(browser, htmlPath);

    // header figures
    const shown = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-field]')].map(n => [n.dataset.field, n.textContent])));
    for (const [field, text] of Object.entries(expect.header)) checks.equal(shown[field], text, 'header ' + field);

    // every chart drawn, the right ones, and the others saying that the log has no such data
    const layout = await page.evaluate(() => ({
        charts: window.navdigestPage.charts.map(c => c.id),
        empty: [...document.querySelectorAll('[data-chart].empty, [data-chart] > .nodata')].map(n => n.closest('[data-chart]').dataset.chart),
        canvases: [...document.querySelectorAll('[data-chart] canvas.main')].map(n => n.closest('[data-chart]').dataset.chart),
        cards: [...document.querySelectorAll('[data-chart]')].map(n => n.dataset.chart),
    }));
    checks.equal(layout.charts.length, expect.drawn.length, 'number of time charts');
    checks.equal([...layout.charts].sort(), [...expect.drawn].sort(), 'time charts drawn');
    checks.equal([...layout.canvases].sort(), [...expect.canvases].sort(), 'trajectory and sky canvases');
    checks.equal([...new Set(layout.empty)].sort(), [...expect.empty].sort(), 'charts that say the log has no such data');
    const table_card = expect.empty.includes('messages') ? 0 : 1;
    checks.equal(layout.cards.length, expect.drawn.length + expect.canvases.length + expect.empty.length + table_card,
                 'cards in all (charts, canvases, empty notes, message table)');

    const ink = await page.evaluate(`(() => {
        const countColoured = ${countColoured.toString()};
        const out = {};
        for (const { id, u } of window.navdigestPage.charts) out[id] = countColoured(u.ctx.canvas, u.bbox);
        for (const c of document.querySelectorAll('[data-chart] canvas.main')) out[c.closest('[data-chart]').dataset.chart] = countColoured(c);
        return out;
    })()`);
    for (const id of expect.drawn.concat(expect.canvases)) checks.ok(ink[id] > 30, 'chart ' + id + ' has drawn data', ink[id] + ' coloured pixels');

    const table = await page.evaluate(() => [...document.querySelectorAll('[data-chart=messages] tbody tr')].length);
    checks.equal(table, fixture_messages_count(), 'message table rows');

    // a gap is a break: no chart joins the last sample before it to the first after it
    if (expect.gap) {
        const { from, to } = expect.gap;
        const found = await page.evaluate((from, to) => window.navdigestPage.charts.map(({ id, u }) => {
            const xs = u.data[0];
            let inside = 0, valuesInside = 0, breakRows = 0;
            for (let i = 0; i < xs.length; i++) {
                if (xs[i] <= from || xs[i] >= to) continue;
                inside++;
                let all = true;
                for (let s = 1; s < u.data.length; s++) {
                    if (u.data[s][i] !== null) all = false;
                    if (u.data[s][i] != null) valuesInside++;
                }
                if (all) breakRows++;
            }
            return { id, inside, valuesInside, breakRows };
        }), from, to);
        for (const f of found) {
            checks.ok(f.breakRows > 0 && f.valuesInside === 0, 'chart ' + f.id + ' breaks its lines in the gap', f);
        }
        const mid = (from + to) / 2;
        const across = await page.evaluate(`(() => {
            const countColoured = ${countColoured.toString()};
            const out = {};
            for (const { id, u } of window.navdigestPage.charts) {
                const x = Math.round(u.valToPos(${mid}, 'x', true));
                out[id] = countColoured(u.ctx.canvas, { left: x - 1, top: u.bbox.top, width: 3, height: u.bbox.height });
            }
            return out;
        })()`);
        for (const [id, n] of Object.entries(across)) checks.equal(n, 0, 'no line drawn across the gap in ' + id);
    }

    for (const b of expect.breaks || []) {
        const vals = await page.evaluate((b) => {
            const c = window.navdigestPage.charts.find(c => c.id === b.chart);
            const s = c.u.series.findIndex(s => s.label === b.series);
            return c.u.data[0].map((x, i) => [x, c.u.data[s][i]]).filter(([x]) => x > b.from && x < b.to).map(([, v]) => (v === undefined ? 'joined' : v));
        }, b);
        checks.ok(vals.length > 0 && vals.every(v => v === null), b.series + ' is drawn with a break where it was not tracked', vals.slice(0, 5));
    }

    // the whole span on every axis, continuous across a week rollover
    if (expect.span) {
        const spans = await page.evaluate(() => window.navdigestPage.charts.map(({ id, u }) => {
            const xs = u.data[0];
            let increasing = true;
            for (let i = 1; i < xs.length; i++) if (!(xs[i] > xs[i - 1])) increasing = false;
            return { id, min: u.scales.x.min, max: u.scales.x.max, first: u.valToPos(xs[0], 'x'), last: u.valToPos(xs[xs.length - 1], 'x'), width: u.bbox.width / devicePixelRatio, increasing };
        }));
        for (const s of spans) {
            checks.ok(Math.abs(s.min - expect.span.from) < 1e-6 && Math.abs(s.max - expect.span.to) < 1e-6, 'chart ' + s.id + ' spans the log', s);
            checks.ok(s.increasing && s.first < 2 && s.last > s.width - 2, 'chart ' + s.id + ' spreads its data over the whole axis', s);
        }
    }

    if (expect.decimated) {
        checks.ok(await page.$('[data-field=decimated]') !== null, 'the page says that its data were decimated');
    }

    // one time axis: a drag on one chart zooms all, a double-click brings back the full range
    const alt = await page.evaluate(() => {
        const c = window.navdigestPage.charts.find(c => c.id === 'altitude');
        if (!c) return null;
        c.u.root.scrollIntoView({ block: 'center' });
        const r = c.u.over.getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    if (alt) {
        const y = alt.top + alt.height / 2;
        // the first tenth of every fixture has data
        await page.mouse.move(alt.left + alt.width * 0.02, y);
        await page.mouse.down();
        await page.mouse.move(alt.left + alt.width * 0.1, y, { steps: 5 });
        await page.mouse.up();
        const scales = await page.evaluate(() => window.navdigestPage.charts.map(c => [c.u.scales.x.min, c.u.scales.x.max]));
        const full = await page.evaluate(() => window.navdigestPage.view.full);
        const same = scales.every(s => Math.abs(s[0] - scales[0][0]) < 1e-6 && Math.abs(s[1] - scales[0][1]) < 1e-6);
        checks.ok(same && scales[0][1] - scales[0][0] < (full[1] - full[0]) * 0.3, 'a drag on one chart zooms every time chart', scales[0]);

        await page.mouse.move(alt.left + alt.width * 0.5, y);
        const legend = await page.evaluate(() => {
            const c = window.navdigestPage.charts.find(c => c.id === 'altitude');
            return [...c.u.root.querySelectorAll('.u-legend .u-value')].map(n => n.textContent);
        });
        checks.ok(/^\d\d:\d\d:\d\d\.\d{3}$/.test(legend[0]) && / m$/.test(legend[1]), 'the values under the cursor are shown', legend);
        if (expect.canvases.includes('trajectory')) {
            const readout = await page.evaluate(() => document.querySelector('[data-chart=trajectory] .readout').textContent);
            checks.ok(/UTC · .* · E -?\d+\.\d\d m · N -?\d+\.\d\d m$/.test(readout), 'the trajectory shows the position at the cursor time', readout);
        }
        await page.mouse.click(alt.left + alt.width * 0.5, y, { clickCount: 2 });
        const back = await page.evaluate(() => window.navdigestPage.charts.map(c => [c.u.scales.x.min, c.u.scales.x.max]));
        checks.ok(back.every(s => Math.abs(s[0] - full[0]) < 1e-6 && Math.abs(s[1] - full[1]) < 1e-6), 'a double-click shows the full range again', back[0]);
    }

    // C/N0: the legend shows each satellite's value under the cursor, and a click isolates a satellite
    const cn0 = expect.drawn.find(id => id.startsWith('cn0-'));
    if (cn0) {
        const box = await page.evaluate(id => {
            const c = window.navdigestPage.charts.find(c => c.id === id);
            c.u.root.scrollIntoView({ block: 'center' });
            const r = c.u.over.getBoundingClientRect();
            return { left: r.left, top: r.top, width: r.width, height: r.height };
        }, cn0);
        await page.mouse.move(box.left + box.width * 0.05, box.top + box.height / 2);
        const values = await page.evaluate(id => [...document.querySelectorAll('[data-chart="' + id + '"] .chip-val')].map(n => n.textContent), cn0);
        checks.ok(values.length > 0 && values.some(v => /^\d+\.\d$/.test(v)), 'the C/N0 legend shows the values under the cursor', values);
        await page.click('[data-chart="' + cn0 + '"] .chip:nth-of-type(2)');
        const shown = await page.evaluate(id => window.navdigestPage.charts.find(c => c.id === id).u.series.slice(1).map(s => s.show), cn0);
        checks.equal(shown, shown.map((_, i) => i === 1), 'a click on a satellite shows it alone');
        await page.click('[data-chart="' + cn0 + '"] .chip:nth-of-type(2)');
        const all = await page.evaluate(id => window.navdigestPage.charts.find(c => c.id === id).u.series.slice(1).every(s => s.show), cn0);
        checks.ok(all, 'a second click shows every satellite again');
    }

    // A viewport as tall as the page puts the sticky parts where they belong in the picture.
    await page.mouse.move(0, 0);
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.setViewport({ width: 1440, height, deviceScaleFactor: 1 });
    await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(args.out, fixture.name + '.png') });
    // the top of the page as an engineer first sees it on a laptop (as docs/html-page.png shows it)
    await page.screenshot({ path: join(args.out, fixture.name + '-top.png'), clip: { x: 0, y: 0, width: 1440, height: Math.min(height, 1500) } });

    checks.equal(outside, [], 'no request leaves the page');
    checks.equal(errors, [], 'no console error');
});
checks.finish();

function fixture_messages_count() { return fixture.data.messages.length; }
