// The page that the real program writes, in a real browser: a test log is made and converted with
// --html, the page is opened offline in headless Chromium, and what it shows is checked against the
// other reports of the same run: the header against the statistics report, the charts against the
// columns of the CSV files that have values, gaps and a week rollover against the CSV's times.
//
// node binary_page_test.mjs --case NAME --navdigest BIN --tools DIR --source DIR --out DIR --chromium PATH
// leaves DIR/NAME/ with the log, its reports and the screenshots NAME.png (whole page), NAME-top.png.
import { join } from 'node:path';
import { withBrowser, openOffline, Checks, parseArgs, countColoured } from './browser.mjs';
import { CASES, convert, readCsv, readStats, column, utcSeconds, expectedCharts } from './logs.mjs';

const args = parseArgs(process.argv.slice(2));
if (!CASES[args.case] || !args.navdigest || !args.tools || !args.source || !args.out || !args.chromium) {
    console.error('usage: node binary_page_test.mjs --case ' + Object.keys(CASES).join('|') +
                  ' --navdigest BIN --tools DIR --source DIR --out DIR --chromium PATH');
    process.exit(2);
}
const run = convert(args.case, args);
const stats = readStats(run.base + '-stats.txt');
const nav = readCsv(run.base + '.csv');
const expect = expectedCharts(run.base);
const checks = new Checks('page of ' + args.case);

// The navigation CSV's epochs with a time: Unix seconds, GPS week and TOW.
const times = nav.rows.map((_, i) => ({
    t: utcSeconds(column(nav, 'UTC Date')[i], column(nav, 'UTC Time')[i]),
    week: column(nav, 'GPS Week')[i], tow: column(nav, 'GPS TOW [s]')[i],
})).filter(x => x.t !== null);
const first = times[0], last = times[times.length - 1];
const utcText = t => new Date(Math.round(t * 1000)).toISOString().replace('T', ' ').slice(0, 23);

await withBrowser(args.chromium, async browser => {
    const { page, outside, errors } = await openOffline(browser, run.base + '.html');

    // the header shows the statistics report's figures
    const shown = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-field]')].map(n => [n.dataset.field, n.textContent])));
    const header = {
        'log': stats.file, 'duration': stats.duration, 'distance': stats.distance, 'distance-sub': stats.distanceKm,
        'rate': stats.frequency, 'bytes-valid': stats.valid, 'bytes-invalid': stats.invalid,
        'bytes-invalid-sub': (stats.invalidSub ? stats.invalidSub + ' · ' : '') + stats.errorCount + (stats.errorCount === '1' ? ' error event' : ' error events'),
        'error-rate': stats.errorRate, 'epochs': String(nav.rows.length),
        'utc-start': utcText(first.t), 'utc-end': utcText(last.t),
        'utc-start-sub': 'GPS week ' + first.week + ', TOW ' + stats.towStart + ' s',
        'utc-end-sub': 'GPS week ' + last.week + ', TOW ' + stats.towEnd + ' s',
    };
    if (stats.durationSub) header['duration-sub'] = stats.durationSub;
    if (stats.validSub) header['bytes-valid-sub'] = stats.validSub;
    for (const [key, value] of Object.entries(stats.modes)) if (value !== null) header[key] = value;
    for (const [field, text] of Object.entries(header)) checks.equal(shown[field], text, 'header ' + field + ' as the statistics report');
    checks.ok((shown['epochs-sub'] || '').startsWith('position ' + stats.position + ' · ' + stats.positionShare),
              'header epochs with a position as the statistics report', shown['epochs-sub']);
    const ident = await page.evaluate(() => [...document.querySelectorAll('.ident .id-val')].map(n => n.textContent));
    checks.equal(ident, stats.receiver, 'receiver identity as the statistics report');

    // the charts of what the log has, and a note for what it has not
    const layout = await page.evaluate(() => ({
        charts: window.navdigestPage.charts.map(c => c.id),
        empty: [...document.querySelectorAll('[data-chart].empty, [data-chart] > .nodata')].map(n => n.closest('[data-chart]').dataset.chart),
        canvases: [...document.querySelectorAll('[data-chart] canvas.main')].map(n => n.closest('[data-chart]').dataset.chart),
        cards: [...document.querySelectorAll('[data-chart]')].map(n => n.dataset.chart),
    }));
    checks.equal(layout.charts.length, expect.drawn.length, 'number of time charts');
    checks.equal([...layout.charts].sort(), [...expect.drawn].sort(), 'time charts drawn (the CSV columns with values)');
    checks.equal([...layout.canvases].sort(), [...expect.canvases].sort(), 'trajectory and sky canvases');
    checks.equal([...new Set(layout.empty)].sort(), [...expect.empty].sort(), 'charts that say the log has no such data');
    checks.equal(layout.cards.length, expect.drawn.length + expect.canvases.length + expect.empty.length + 1,
                 'cards in all (charts, canvases, empty notes, message table)');
    const ink = await page.evaluate(`(() => {
        const countColoured = ${countColoured.toString()};
        const out = {};
        for (const { id, u } of window.navdigestPage.charts) out[id] = countColoured(u.ctx.canvas, u.bbox);
        for (const c of document.querySelectorAll('[data-chart] canvas.main')) out[c.closest('[data-chart]').dataset.chart] = countColoured(c);
        return out;
    })()`);
    for (const id of expect.drawn.concat(expect.canvases)) checks.ok(ink[id] > 30, 'chart ' + id + ' has drawn data', ink[id] + ' coloured pixels');
    const rows = await page.evaluate(() => document.querySelectorAll('[data-chart=messages] tbody tr').length);
    checks.equal(rows, stats.messages, 'message table rows as the statistics report');

    // every chart spans the log, its times rising, across a week rollover too
    const spans = await page.evaluate(() => window.navdigestPage.charts.map(({ id, u }) => {
        const xs = u.data[0];
        let rising = true;
        for (let i = 1; i < xs.length; i++) if (xs[i] < xs[i - 1]) rising = false;
        return { id, min: u.scales.x.min, max: u.scales.x.max, rising };
    }));
    for (const s of spans) {
        checks.ok(s.rising && s.min <= first.t + 1 && s.max >= last.t - 1 && s.max - s.min <= last.t - first.t + 2,
                  'chart ' + s.id + ' shows the whole log on one rising time axis', s);
    }

    // the longest step between epochs, when it is a gap, is a break in every chart
    let gap = null;
    for (let i = 1; i < times.length; i++) {
        const step = times[i].t - times[i - 1].t;
        if (!gap || step > gap.to - gap.from) gap = { from: times[i - 1].t, to: times[i].t };
    }
    const isGap = gap && gap.to - gap.from >= 20;
    if (args.case === 'gap') checks.ok(isGap, 'the log has its gap', gap);
    if (isGap) {
        const found = await page.evaluate((from, to) => window.navdigestPage.charts.map(({ id, u }) => {
            let values = 0;
            for (let i = 0; i < u.data[0].length; i++) {
                if (u.data[0][i] <= from + 0.001 || u.data[0][i] >= to - 0.001) continue;
                for (let s = 1; s < u.data.length; s++) if (u.data[s][i] != null) values++;
            }
            return { id, values };
        }), gap.from, gap.to);
        for (const f of found) checks.equal(f.values, 0, 'chart ' + f.id + ' has no value in the gap');
        const across = await page.evaluate(`(() => {
            const countColoured = ${countColoured.toString()};
            const out = {};
            for (const { id, u } of window.navdigestPage.charts) {
                const x = Math.round(u.valToPos(${(gap.from + gap.to) / 2}, 'x', true));
                out[id] = countColoured(u.ctx.canvas, { left: x - 1, top: u.bbox.top, width: 3, height: u.bbox.height });
            }
            return out;
        })()`);
        for (const [id, n] of Object.entries(across)) checks.equal(n, 0, 'no line drawn across the gap in ' + id);
    }

    // the whole page, and its top as it first opens on a laptop
    await page.mouse.move(0, 0);
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    await page.setViewport({ width: 1440, height, deviceScaleFactor: 1 });
    await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
    await page.screenshot({ path: join(args.out, args.case + '.png') });
    await page.screenshot({ path: join(args.out, args.case + '-top.png'), clip: { x: 0, y: 0, width: 1440, height: Math.min(height, 1500) } });

    checks.equal(outside, [], 'no request leaves the page');
    checks.equal(errors, [], 'no console error');
});
checks.finish();

