// Size and opening time of the HTML page at the bound a decimating writer keeps to (src/writers/html/DATA.md):
// 2 x 8192 rows of navigation and inertial data, 8192 trajectory points, C/N0 rows for a number of
// signals (2 x 4096 rows by default; the writer halves them as signals add up), and sky tracks. Prints
// the page size and the time from navigation start until the page has drawn everything, in Debian's
// headless Chromium.
//
//   node bench/html_page.mjs [build dir (default build)] [signals (default 60)] [C/N0 rows (default 8192)]
//   node bench/html_page.mjs --page FILE.html     times a page the program wrote instead
import { readFileSync, writeFileSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fill } from '../tests/writers/html/fill.mjs';
import { withBrowser, openOffline } from '../tests/writers/html/browser.mjs';

// Opens the page five times offline; prints the times until it has drawn everything.
async function timeOpening(path) {
    await withBrowser('/usr/bin/chromium', async browser => {
        const times = [];
        for (let run = 0; run < 5; run++) {
            const { page, errors, outside } = await openOffline(browser, path);
            const ms = await page.evaluate(() => performance.now());
            if (errors.length || outside.length) throw new Error('page failed: ' + errors.concat(outside).join('; '));
            times.push(ms);
            await page.close();
        }
        times.sort((a, b) => a - b);
        console.log('opened and drawn in ' + times.map(t => (t / 1000).toFixed(2)).join(', ') + ' s (median ' + (times[2] / 1000).toFixed(2) + ' s)');
    });
}

if (process.argv[2] === '--page') {
    const path = resolve(process.argv[3]);
    console.log('page: ' + (statSync(path).size / 1048576).toFixed(2) + ' MB (' + path + ')');
    await timeOpening(path);
    process.exit(0);
}

const build = resolve(process.argv[2] || 'build');
const signalCount = Number(process.argv[3] || 60);
const template = readFileSync(join(build, 'html/navdigest-page.template.html'), 'utf8');

const t0 = 1773480600, hours = 10, span = hours * 3600;
function axis(rows) { return Array.from({ length: rows }, (_, i) => Math.round((t0 + i * span / rows) * 1000) / 1000); }
function wave(rows, base, amp, period, d) {
    const f = 10 ** d;
    return Array.from({ length: rows }, (_, i) => Math.round((base + amp * Math.sin(i / period) + amp * 0.1 * Math.sin(i * 1.7)) * f) / f);
}
const navRows = 16384, insRows = 16384, trackRows = 8192, cn0Rows = Number(process.argv[4] || 8192);
const nav = {
    t: axis(navRows), bucket_s: 4, gap_s: 4, series: {
        mode: Array.from({ length: navRows }, (_, i) => (i % 700 < 80 ? 3 : 4)),
        hdg_mode: Array.from({ length: navRows }, () => 4),
        alt_m: wave(navRows, 420, 60, 900, 3), speed_mps: wave(navRows, 18, 8, 300, 3), vvel_mps: wave(navRows, 0, 0.4, 50, 3),
        course_deg: wave(navRows, 180, 179, 200, 2), heading_deg: wave(navRows, 180, 179, 200, 2), yaw_deg: wave(navRows, 180, 179, 200, 2),
        pitch_deg: wave(navRows, 0, 2, 40, 2), roll_deg: wave(navRows, 0, 3, 30, 2), svs_tracked: wave(navRows, 30, 4, 500, 0),
        svs_used: wave(navRows, 20, 4, 500, 0), pdop: wave(navRows, 1.6, 0.3, 400, 2), hdop: wave(navRows, 0.9, 0.2, 400, 2),
        ehpe_m: wave(navRows, 0.03, 0.02, 100, 3), evpe_m: wave(navRows, 0.05, 0.03, 100, 3), corr_age_s: wave(navRows, 2, 1, 20, 1),
        baseline_2d_m: wave(navRows, 9000, 8000, 3000, 3), baseline_3d_m: wave(navRows, 9000, 8000, 3000, 3),
    },
};
const ins = { t: axis(insRows), bucket_s: 4, gap_s: 4, series: {} };
for (const k of ['temp_c', 'acc_x_g', 'acc_y_g', 'acc_z_g', 'gyr_x_dps', 'gyr_y_dps', 'gyr_z_dps', 'mag_x_mt', 'mag_y_mt', 'mag_z_mt']) {
    ins.series[k] = wave(insRows, 0, 1, 60, k.startsWith('acc') || k.startsWith('gyr') ? 5 : 3);
}
const track = { t: axis(trackRows), bucket_s: 4, gap_s: 4, origin: { lat_deg: 48, lon_deg: 11, alt_m: 400 },
                series: { e_m: wave(trackRows, 0, 90000, 2000, 3), n_m: wave(trackRows, 0, 60000, 1300, 3), mode: nav.series.mode.slice(0, trackRows) } };
const systems = [['GPS', ['L1', 'L2'], 32], ['GLONASS', ['G1', 'G2'], 24], ['Galileo', ['E1', 'E2'], 36], ['BeiDou', ['B1', 'B2'], 63], ['SBAS', ['L1'], 40]];
const signals = [];
for (let k = 0; signals.length < signalCount; k++) {
    const [sys, bands, count] = systems[k % systems.length];
    const sv = 1 + Math.floor(k / systems.length) % count;
    for (const band of bands) if (signals.length < signalCount) {
        // each satellite is above the horizon for part of the log
        const v = wave(cn0Rows, 42, 6, 150 + k, 1).map((x, i) => ((i / cn0Rows * 8192 + k * 400) % 8192 < 5000 ? x : null));
        signals.push({ sys, sv, band, v });
    }
}
const cn0 = { t: axis(cn0Rows), bucket_s: 8, gap_s: 8, signals };
const sky = { gap_s: 60, sats: signals.filter(s => s.band === 'L1' || s.band === 'G1' || s.band === 'E1' || s.band === 'B1').map((s, k) => ({
    sys: s.sys, sv: s.sv, t: axis(600), az_deg: wave(600, 180, 170, 80 + k, 0), el_deg: wave(600, 45, 40, 60 + k, 0),
})) };
const data = {
    format: 'navdigest-page', version: 1, generator: 'navdigest bench',
    log: { name: 'bound.qbp', title: '' }, receiver: { name: '', product: '', serial: '', firmware: '', firmware_date: '', firmware_id: '' },
    summary: { utc_start: t0, utc_end: t0 + span, gps_start: null, gps_end: null, duration_s: span, solution_hz: 10, solution_label: '',
               epochs: span * 10, expected_epochs: span * 10, position_epochs: span * 10, mode_epochs: [0, 0, 0, 40000, span * 10 - 40000, 0, 0, 0, 0, 0],
               distance_m: 1e6, bytes_valid: 1e9, bytes_invalid: 0, error_events: 0 },
    decimated: true, nav, track, cn0, sky, ins,
    messages: [{ type: 258, name: 'GPS TIME', count: span * 10, bytes: span * 160 }],
};

const dir = mkdtempSync(join(tmpdir(), 'navdigest-bench-'));
const path = join(dir, 'bound.html');
writeFileSync(path, fill(template, data));
console.log('page: ' + (statSync(path).size / 1048576).toFixed(2) + ' MB (' + signalCount + ' C/N0 signals x ' + cn0Rows + ' rows)');
await timeOpening(path);
rmSync(dir, { recursive: true, force: true });
