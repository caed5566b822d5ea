// The index that the real program writes for a batch, in a real browser: three test logs converted
// together with --html (one with a name that its link must encode), one row per log linking its page,
// with the figures of its statistics report.
//
// node binary_index_test.mjs --navdigest BIN --tools DIR --source DIR --out DIR --chromium PATH
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withBrowser, openOffline, Checks, parseArgs } from './browser.mjs';
import { CASES, readStats } from './logs.mjs';

const args = parseArgs(process.argv.slice(2));
if (!args.navdigest || !args.tools || !args.source || !args.out || !args.chromium) {
    console.error('usage: node binary_index_test.mjs --navdigest BIN --tools DIR --source DIR --out DIR --chromium PATH');
    process.exit(2);
}
const dir = join(args.out, 'index');
rmSync(dir, { recursive: true, force: true });
mkdirSync(dir, { recursive: true });
const names = ['sample_drive', 'gap', 'rollover'].map(name => {
    const made = CASES[name]({ source: args.source, tools: args.tools, dir });
    // a name that a link must encode
    const renamed = name === 'gap' ? 'real gap #1.qbp' : made;
    if (renamed !== made) renameSync(join(dir, made), join(dir, renamed));
    return renamed;
});
execFileSync(args.navdigest, ['--html', '*.qbp'], { cwd: dir, stdio: 'pipe' });

const checks = new Checks('index of a batch');
checks.ok(existsSync(join(dir, 'index.html')), 'the batch wrote index.html');
await withBrowser(args.chromium, async browser => {
    const { page, outside, errors } = await openOffline(browser, join(dir, 'index.html'), { width: 1440, height: 700 });
    const heads = await page.evaluate(() => [...document.querySelectorAll('thead th')].map(th => th.textContent));
    const rows = await page.evaluate(() => [...document.querySelectorAll('tbody tr')].map(tr => ({
        cells: [...tr.cells].map(td => td.textContent),
        href: tr.querySelector('a').href,
    })));
    checks.equal(rows.length, names.length, 'one row per log');
    for (const name of names) {
        const base = name.replace(/\.qbp$/, '');
        const stats = readStats(join(dir, base + '-stats.txt'));
        const row = rows.find(r => r.cells[heads.indexOf('Log')] === './' + name);
        if (!checks.ok(row, 'a row for ' + name)) continue;
        checks.ok(existsSync(fileURLToPath(row.href)) && fileURLToPath(row.href) === join(dir, base + '.html'),
                  'the row of ' + name + ' links its page', row.href);
        checks.equal(row.cells[heads.indexOf('Fix [%]')], stats.modes['all-fixes'].replace(' %', ''),
                     'the fix share of ' + name + ' as its statistics report');
        checks.equal(row.cells[heads.indexOf('Errors [%]')], (stats.errorRate || '').replace(' %', ''),
                     'the error rate of ' + name + ' as its statistics report');
        checks.equal(row.cells[heads.indexOf('Distance [km]')], stats.distanceKm.replace(' km', ''),
                     'the distance of ' + name + ' as its statistics report');
    }
    await page.screenshot({ path: join(args.out, 'index.png'), fullPage: true });
    checks.equal(outside, [], 'no request leaves the page');
    checks.equal(errors, [], 'no console error');
});
checks.finish();
