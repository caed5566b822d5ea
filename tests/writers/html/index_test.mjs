// The index page of a batch in a real browser: one row per log, linking its page, sortable by column.
//
// node index_test.mjs --template navdigest-index.template.html --out DIR --chromium /usr/bin/chromium
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fill } from './fill.mjs';
import { indexData } from './fixtures.mjs';
import { withBrowser, openOffline, Checks, parseArgs } from './browser.mjs';

const args = parseArgs(process.argv.slice(2));
if (!args.template || !args.out || !args.chromium) {
    console.error('usage: node index_test.mjs --template FILE --out DIR --chromium PATH');
    process.exit(2);
}
const data = indexData();
// A log name that tries to end the data block must stay text.
data.logs[3].log.title = '</script><b>x</b>';
mkdirSync(args.out, { recursive: true });
const htmlPath = join(args.out, 'index.html');
writeFileSync(htmlPath, fill(readFileSync(args.template, 'utf8'), data));

const checks = new Checks('index');
await withBrowser(args.chromium, async browser => {
    const { page, outside, errors } = await openOffline(browser, htmlPath, { width: 1440, height: 700 });
    const rows = () => page.evaluate(() => [...document.querySelectorAll('tbody tr')].map(tr => [...tr.cells].map(td => td.textContent)));
    const heads = await page.evaluate(() => [...document.querySelectorAll('thead th')].map(th => th.textContent));
    const col = name => heads.indexOf(name);

    const first = await rows();
    checks.equal(first.length, 5, 'one row per log');
    const links = await page.evaluate(() => [...document.querySelectorAll('tbody a')].map(a => a.getAttribute('href')).sort());
    checks.equal(links, ['empty_log.html', 'gap_630s.html', 'no_rtk_ins_sky.html', 'short_drive.html', 'week_rollover.html'], 'each row links its page');
    checks.equal(first.map(r => r[col('Start (UTC)')]), ['2026-01-03 23:57:42', '2026-03-14 09:30:00', '2026-05-02 14:05:10', '2026-07-20 06:00:00', '—'],
                 'rows start in order of their start time, a log without one last');
    const drive = first.find(r => r[col('Log')] === 'drive-0314.qbp');
    checks.equal([drive[col('Fix [%]')], drive[col('RTK [%]')], drive[col('Errors [%]')], drive[col('Distance [km]')], drive[col('Epochs')]],
                 ['97.92', '62.50', '0.180', '2.9', '1200'], 'headline figures of the short drive');
    checks.ok(first.some(r => r[col('Log')] === '</script><b>x</b> – highway_sps.qbp'), 'a title with markup is shown as text');

    const sortBy = async name => {
        await page.click('thead th:nth-child(' + (col(name) + 1) + ')');
        return (await rows()).map(r => r[col(name)]);
    };
    const km = await sortBy('Distance [km]');
    checks.equal(km, [...km].sort((a, b) => parseFloat(a) - parseFloat(b)), 'a click on a column head sorts by it, ascending');
    const kmDown = await sortBy('Distance [km]');
    checks.equal(kmDown, [...km].sort((a, b) => parseFloat(b) - parseFloat(a)), 'a second click sorts descending');
    const names = await sortBy('Log');
    checks.equal(names, [...names].sort((a, b) => a.localeCompare(b, undefined, { numeric: true })), 'text columns sort by text');
    const sortState = await page.evaluate(() => document.querySelector('thead th[aria-sort=ascending]').textContent);
    checks.equal(sortState, 'Log', 'the sorted column is marked');

    await page.screenshot({ path: join(args.out, 'index.png'), fullPage: true });
    checks.equal(outside, [], 'no request leaves the page');
    checks.equal(errors, [], 'no console error');
});
checks.finish();
