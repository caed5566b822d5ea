// The data that the real program embeds in a page, against the other reports of the same run.
//
//   --case short   the sample drive, short enough to keep every epoch: each value of the navigation
//                  group equals the navigation CSV's, each C/N0 the tracking CSV's, each inertial value
//                  the inertial CSV's, each trajectory point the trajectory plot's.
//   --case long    a synthesised log of --size-mb megabytes (default 40), decimated: the page stays
//                  under its size bound, each group within its row bound, and every column keeps the
//                  log's extremes (the navigation CSV's minimum and maximum).
//
// node binary_data_test.mjs --case short|long --navdigest BIN --tools DIR --source DIR --out DIR [--size-mb N]
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { Checks, parseArgs } from './browser.mjs';
import { convert, pageData, readCsv, column, utcSeconds, cn0Columns } from './logs.mjs';

const args = parseArgs(process.argv.slice(2));
if (!['short', 'long'].includes(args.case) || !args.navdigest || !args.tools || !args.source || !args.out) {
    console.error('usage: node binary_data_test.mjs --case short|long --navdigest BIN --tools DIR --source DIR --out DIR [--size-mb N]');
    process.exit(2);
}

// The page's navigation columns and the navigation CSV's.
const NAV = {
    mode: 'Pos Mode', hdg_mode: 'Hdg Mode', alt_m: 'Alt Ellips [m]', speed_mps: 'SOG [m/s]', vvel_mps: 'Vert Vel [m/s]',
    course_deg: 'COG [deg]', heading_deg: 'Hdg [deg]', yaw_deg: 'Yaw [deg]', pitch_deg: 'Pitch [deg]', roll_deg: 'Roll [deg]',
    svs_tracked: 'SVs Tracked', svs_used: 'SVs Used', pdop: 'PDOP', hdop: 'HDOP', ehpe_m: 'EHPE [m]', evpe_m: 'EVPE [m]',
    corr_age_s: 'Corr. Age [s]', baseline_2d_m: 'Baseline 2D [m]', baseline_3d_m: 'Baseline 3D [m]',
};
const INS = {
    temp_c: 'IMU Temp [C]', acc_x_g: 'Acc X [g]', acc_y_g: 'Acc Y [g]', acc_z_g: 'Acc Z [g]', gyr_x_dps: 'Gyr X [deg/s]',
    gyr_y_dps: 'Gyr Y [deg/s]', gyr_z_dps: 'Gyr Z [deg/s]', mag_x_mt: 'Mag X [mT]', mag_y_mt: 'Mag Y [mT]', mag_z_mt: 'Mag Z [mT]',
};
const GPS_EPOCH_UNIX = 315964800;
const num = v => (v === '' ? null : Number(v));
const isBreak = (cols, i) => cols.every(c => c[i] === null);

const checks = new Checks('page data, ' + args.case + ' log');
if (args.case === 'short') shortLog(); else longLog();
checks.finish();

// Rows of a group by time, and the rows that are breaks (every column null).
function rowsByTime(group, cols) {
    const at = new Map();
    group.t.forEach((t, i) => { if (!isBreak(cols, i)) at.set(Math.round(t * 1000), i); });
    return at;
}

function shortLog() {
    const run = convert('sample_drive', args, { folder: 'short' });
    const data = pageData(run.base + '.html');
    checks.equal(data.decimated, false, 'a short log is not decimated');

    // navigation: one row per epoch, every value the CSV's
    const nav = readCsv(run.base + '.csv');
    const g = data.nav;
    checks.equal(g.bucket_s, 0, 'navigation rows are epochs');
    const keys = Object.keys(NAV).filter(k => column(nav, NAV[k]).some(v => v !== ''));
    checks.equal(Object.keys(g.series).sort(), [...keys].sort(), 'the navigation columns are the CSV columns that have values');
    const cols = keys.map(k => g.series[k]);
    const at = rowsByTime(g, cols);
    const date = column(nav, 'UTC Date'), time = column(nav, 'UTC Time');
    let matched = 0;
    const differ = [];
    nav.rows.forEach((row, r) => {
        const i = at.get(Math.round(utcSeconds(date[r], time[r]) * 1000));
        if (i === undefined) { differ.push('no row at ' + date[r] + ' ' + time[r]); return; }
        matched++;
        for (const k of keys) {
            const want = num(row[nav.head.indexOf(NAV[k])]);
            if (g.series[k][i] !== want) differ.push(time[r] + ' ' + k + ': page ' + g.series[k][i] + ', CSV ' + want);
        }
    });
    checks.equal(matched, nav.rows.length, 'every epoch of the navigation CSV has its row, at its UTC time');
    checks.equal(differ.slice(0, 5), [], 'every navigation value equals the CSV\'s');
    checks.equal(g.t.length - at.size, 0, 'no break rows in a drive without gaps');

    // trajectory: the trajectory plot's points, in order, breaks where there was no fix
    const plot = readFileSync(run.base + '-trj.plt', 'latin1').split('\r\n').filter(l => /^-?\d+\.\d{4} -?\d+\.\d{4} 0x/.test(l))
        .map(l => l.split(' ').slice(0, 2).map(Number));
    const track = data.track;
    const points = track.t.map((_, i) => [track.series.e_m[i], track.series.n_m[i]]).filter(([e]) => e !== null);
    checks.equal(points, plot, 'the trajectory is the trajectory plot\'s, point by point');
    const fixes = column(nav, 'Pos Mode').map((m, r) => m !== '' && m !== '0' && nav.rows[r][nav.head.indexOf('Lat [deg]')] !== '');
    const breaks = fixes.filter((f, r) => !f && r > 0 && fixes[r - 1]).length;
    checks.equal(track.t.length - points.length, breaks, 'one break in the trajectory per run of epochs without a fix');

    // C/N0: per signal, the tracking CSV's value in each epoch where the CSV has a column for it (it holds
    // one SBAS satellite per epoch, satellites up to 36 and two bands per constellation)
    const trk = readCsv(run.base + '-trk.csv');
    const c = data.cn0;
    const vcols = c.signals.map(s => s.v);
    const cat = rowsByTime(c, vcols);
    const bySignal = new Map(c.signals.map(s => [s.sys + ' ' + s.band + ' ' + s.sv, s.v]));
    const trkDate = column(trk, 'UTC Date'), trkTime = column(trk, 'UTC Time');
    const cnDiffer = [];
    let values = 0, beyond = 0;
    const bands = [['GPS', 'L1'], ['GPS', 'L2'], ['GLONASS', 'G1'], ['GLONASS', 'G2'], ['Galileo', 'E1'], ['Galileo', 'E2'], ['BeiDou', 'B1'], ['BeiDou', 'B2']];
    trk.rows.forEach((row, r) => {
        const i = cat.get(Math.round(utcSeconds(trkDate[r], trkTime[r]) * 1000));
        const expect = new Map();
        for (const [sys, band] of bands) cn0Columns(trk, sys, band).forEach((col, k) => { if (row[col] !== '') expect.set(sys + ' ' + band + ' ' + (k + 1), Number(row[col])); });
        const sbas = row[trk.head.indexOf('SBAS CNo')];
        if (sbas !== '') expect.set('SBAS L1 ' + row[trk.head.indexOf('SBAS SV')], Number(sbas));
        const inCsv = key => { const [sys, band, sv] = key.split(' '); return sys !== 'SBAS' && Number(sv) <= 36 && bands.some(b => b[0] === sys && b[1] === band); };
        for (const [key, v] of bySignal) {
            const got = i === undefined ? 'no row' : v[i];
            const want = expect.has(key) ? expect.get(key) : null;
            if (!inCsv(key) && !expect.has(key)) { if (got !== null) beyond++; continue; }
            if (got !== want) cnDiffer.push(trkTime[r] + ' ' + key + ': page ' + got + ', CSV ' + want);
            if (want !== null) values++;
        }
        for (const key of expect.keys()) if (!bySignal.has(key)) cnDiffer.push(key + ' is missing from the page');
    });
    checks.ok(values > 1000, 'the tracking CSV has C/N0 values to compare', values);
    console.log('       (' + beyond + ' C/N0 values of the page have no column in the tracking CSV: more SBAS satellites)');
    checks.equal(cnDiffer.slice(0, 5), [], 'every C/N0 equals the tracking CSV\'s');

    // inertial: the inertial CSV's lines, placed in the week of the epochs around them (the lines
    // before the first epoch wait for its week)
    const ins = readCsv(run.base + '-ins.csv');
    const gi = data.ins;
    const icols = Object.keys(INS).map(k => gi.series[k]);
    const iat = rowsByTime(gi, icols);
    const week = Number(column(nav, 'GPS Week')[0]);
    const offset = week * 604800 + Number(column(nav, 'GPS TOW [s]')[0]) - (utcSeconds(date[0], time[0]) - GPS_EPOCH_UNIX);
    const insDiffer = [];
    let lines = 0;
    ins.rows.forEach(row => {
        const tow = num(row[0]);
        if (tow === null) return;
        lines++;
        const i = iat.get(Math.round((GPS_EPOCH_UNIX + week * 604800 + tow - offset) * 1000));
        if (i === undefined) { insDiffer.push('no row for TOW ' + row[0]); return; }
        for (const [k, name] of Object.entries(INS)) {
            const want = num(row[ins.head.indexOf(name)]);
            if (gi.series[k][i] !== want) insDiffer.push(row[0] + ' ' + k + ': page ' + gi.series[k][i] + ', CSV ' + want);
        }
    });
    checks.equal(iat.size, lines, 'one inertial row per line of the inertial CSV, those before the first epoch too');
    checks.equal(insDiffer.slice(0, 5), [], 'every inertial value equals the inertial CSV\'s');
}

function longLog() {
    const mb = Number(args['size-mb'] || 40);
    const dir = join(args.out, 'long');
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    const log = join(dir, 'long.qbp');
    execFileSync(join(args.tools, 'qbpsynth'), ['--rate', '10', '--size-mb', String(mb), '--seed', '5', '-o', log], { stdio: 'pipe' });
    execFileSync(args.navdigest, ['--html', log], { cwd: dir, stdio: 'pipe' });
    const html = join(dir, 'long.html');
    const size = statSync(html).size;
    checks.ok(size < 10 * 1024 * 1024, 'a ' + mb + ' MB log gives a page under 10 MB', (size / 1048576).toFixed(2) + ' MB');
    const data = pageData(html);
    checks.equal(data.decimated, true, 'a long log is decimated');

    // each bucket gives at most two rows, and a break may stand between two buckets
    const bound = (group, cap) => group.t.length <= 4 * cap;
    checks.ok(data.nav.bucket_s > 0 && bound(data.nav, 8192), 'navigation rows within their bound', [data.nav.t.length, data.nav.bucket_s]);
    checks.ok(data.track.bucket_s > 0 && bound(data.track, 8192), 'trajectory rows within their bound', [data.track.t.length, data.track.bucket_s]);
    checks.ok(data.ins.bucket_s > 0 && bound(data.ins, 8192), 'inertial rows within their bound', [data.ins.t.length, data.ins.bucket_s]);
    const cn0Cap = Math.min(4096, 2 ** Math.floor(Math.log2(300000 / data.cn0.signals.length)));
    checks.ok(bound(data.cn0, cn0Cap), 'C/N0 rows within their bound', [data.cn0.t.length, data.cn0.signals.length, data.cn0.bucket_s]);
    for (const g of [data.nav, data.track, data.ins, data.cn0]) {
        checks.ok(g.t.every((t, i) => i === 0 || t >= g.t[i - 1]), 'times rise in every group');
    }

    // every extreme of the log is in the page
    const nav = readCsv(join(dir, 'long.csv'));
    const wrong = [];
    for (const [k, name] of Object.entries(NAV)) {
        if (k === 'mode' || k === 'hdg_mode') continue;
        const csv = column(nav, name).filter(v => v !== '').map(Number);
        const page = (data.nav.series[k] || []).filter(v => v !== null);
        if (csv.length === 0 && page.length === 0) continue;
        const [cmin, cmax] = [Math.min(...csv), Math.max(...csv)];
        const [pmin, pmax] = [Math.min(...page), Math.max(...page)];
        if (cmin !== pmin || cmax !== pmax) wrong.push(k + ': page ' + pmin + '..' + pmax + ', CSV ' + cmin + '..' + cmax);
        const values = new Set(csv);
        if (!page.every(v => values.has(v))) wrong.push(k + ': a page value that no epoch had');
    }
    checks.equal(wrong, [], 'every navigation column keeps the log\'s minimum and maximum, and only values of epochs');
    checks.equal(data.summary.epochs, nav.rows.length, 'the header counts every epoch');
}
