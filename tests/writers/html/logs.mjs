// Pages made by the real program: the test logs (the sample drive, and logs made at test time by the
// project's own tools), a conversion with --html, and what the other reports of the same run say, as
// the oracle of what the page must show.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';

// Each case: how its log is made in dir, from the source tree and the built tools.
export const CASES = {
    // The sample drive of examples/: every fix mode, RTK, dual-antenna heading, inertial samples, five
    // constellations.
    sample_drive: ({ source, dir }) => {
        copyFileSync(join(source, 'examples/drive.qbp'), join(dir, 'drive.qbp'));
        return 'drive.qbp';
    },
    // A real u-blox recording (1 Hz, five constellations with sky positions) with 25 s left out after
    // the first 20 s.
    gap: ({ source, tools, dir }) => {
        execFileSync(join(tools, 'nmea2qbp'), ['--gap', '20:25', '-o', join(dir, 'gap.qbp'),
                                               join(source, 'tests/data/real-nmea/ublox-neo-m9n-nmea.nmea')], { stdio: 'pipe' });
        return 'gap.qbp';
    },
    // A synthesised drive over the end of GPS week 2345 (the time of week wraps from 604799 to 0).
    rollover: ({ tools, dir }) => {
        execFileSync(join(tools, 'qbpsynth'), ['--faults', 'rollover', '--rate', '1', '--seconds', '60', '--seed', '3',
                                               '-o', join(dir, 'rollover.qbp')], { stdio: 'pipe' });
        return 'rollover.qbp';
    },
    // A real static receiver with DGNSS only: no RTK baseline, heading, attitude or inertial data.
    no_rtk_ins: ({ source, dir }) => {
        copyFileSync(join(source, 'examples/real/multi-gnss-1hz.qbp'), join(dir, 'multi-gnss-1hz.qbp'));
        return 'multi-gnss-1hz.qbp';
    },
};

// Makes the case's log in a fresh folder (out/folder) and converts it with --html and the options.
export function convert(name, { navdigest, source, tools, out }, { options = [], folder = name } = {}) {
    const dir = join(out, folder);
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    const log = CASES[name]({ source, tools, dir });
    execFileSync(navdigest, ['--html', ...options, log], { cwd: dir, stdio: 'pipe' });
    return { dir, log, base: join(dir, log.replace(/\.qbp(\.json)?$/, '')) };
}

// The data object embedded in a page.
export function pageData(htmlPath) {
    const html = readFileSync(htmlPath, 'utf8');
    const m = /<script type="application\/json" id="navdigest-(data|index)">([\s\S]*?)<\/script>/.exec(html);
    if (!m) throw new Error(htmlPath + ': no data block');
    return JSON.parse(m[2]);
}

// A CSV report: its header names and its rows of fields (empty fields are '').
export function readCsv(path) {
    const lines = readFileSync(path, 'latin1').split('\r\n').filter(l => l !== '');
    return { head: lines[0].split(','), rows: lines.slice(1).map(l => l.split(',')) };
}
export function column(csv, name) {
    const i = csv.head.indexOf(name);
    if (i < 0) throw new Error('no column ' + name);
    return csv.rows.map(r => r[i]);
}

// The figures of a statistics report, as printed.
export function readStats(path) {
    const text = readFileSync(path, 'latin1');
    const get = re => { const m = re.exec(text); return m ? m[1] : null; };
    const section = (title) => { const at = text.indexOf(title + ':\r\n'); return at < 0 ? '' : text.slice(at, text.indexOf('\r\n\r\n', at)); };
    const posModes = section('Position Mode');
    const inPos = name => { const m = new RegExp('^ +' + name + ': +(\\d+) +\\( *([\\d.]+ %)\\)', 'm').exec(posModes); return m ? m[2] : null; };
    return {
        file: get(/^  File Name: +(.*)\r$/m),
        valid: get(/^  Valid: +(\d+ B)/m), validSub: get(/^  Valid: +\d+ B \(([\d.]+ [KM]B)\)/m),
        invalid: get(/^  Invalid: +(\d+ B)/m), invalidSub: get(/^  Invalid: +\d+ B \(([\d.]+ [KM]B)\)/m),
        errorCount: get(/^  Errors Count: +(\d+)/m), errorRate: get(/^  Errors Rate: +([\d.]+ %)/m),
        receiver: ['Receiver Name', 'Product ID', 'Serial Number', 'Firmware Version', 'Firmware Date', 'Firmware ID']
            .map(k => get(new RegExp('^' + k + ': +(.*)\\r$', 'm'))),
        frequency: get(/^Solution Frequency: (.*?) ?\r$/m),
        towStart: get(/^  Start: +([\d.]+) s/m), towEnd: get(/^  End: +([\d.]+) s/m),
        duration: get(/^Duration: +([\d.]+ s)/m), durationSub: get(/^Duration: +[\d.]+ s \((.*)\)\r$/m),
        distance: get(/^Distance Traveled: +([\d.]+ m)/m), distanceKm: get(/^Distance Traveled: +[\d.]+ m \(([\d.]+ km)/m),
        position: get(/^  Position: +(\d+) +\(/m), positionShare: get(/^  Position: +\d+ +\( *([\d.]+ %)\)/m),
        modes: { 'all-fixes': inPos('All Fixes'), 'rtk-fixes': inPos('RTK Fixes'), 'mode-0': inPos('No fix'),
                 'mode-1': inPos('SPS'), 'mode-6': inPos('SBAS'), 'mode-2': inPos('DGPS'), 'mode-3': inPos('RTK Float'),
                 'mode-4': inPos('RTK Fixed'), 'mode-5': inPos('DR') },
        messages: (/^Message: .*\r\n([\s\S]*?)^  Total:/m.exec(text) || ['', ''])[1].split('\r\n').filter(l => l).length,
    };
}

// A UTC date and time of the CSV files as Unix seconds (milliseconds as decimals).
export function utcSeconds(date, time) {
    if (!date || !time) return null;
    return Date.parse(date + 'T' + time + 'Z') / 1000;
}

// Which charts a page must draw, from what the CSV reports of the same run hold: a chart is drawn when
// any of its columns has a value, else it says that the log has no such data.
export function expectedCharts(base) {
    const nav = readCsv(base + '.csv');
    const any = (csv, ...names) => names.some(n => column(csv, n).some(v => v !== ''));
    const navCharts = {
        altitude: ['Alt Ellips [m]'], speed: ['SOG [m/s]', 'COG [deg]', 'Vert Vel [m/s]'], heading: ['Hdg [deg]', 'Yaw [deg]'],
        attitude: ['Roll [deg]', 'Pitch [deg]'], satellites: ['SVs Tracked', 'SVs Used'], dop: ['PDOP', 'HDOP'],
        error: ['EHPE [m]', 'EVPE [m]'], 'corr-age': ['Corr. Age [s]'], baseline: ['Baseline 2D [m]', 'Baseline 3D [m]'],
        'mode-band': ['Pos Mode'],
    };
    const drawn = [], empty = [];
    for (const [id, cols] of Object.entries(navCharts)) (any(nav, ...cols) ? drawn : empty).push(id);

    const trk = readCsv(base + '-trk.csv');
    const bands = [['GPS', 'L1', / L1$/, 0], ['GPS', 'L2', / L2$/, 0], ['GLONASS', 'G1', / G1$/, 0], ['GLONASS', 'G2', / G2$/, 0],
                   ['Galileo', 'E1', / E1$/, 0], ['Galileo', 'E2', / E2$/, 0], ['BeiDou', 'B1', / B1$/, 0], ['BeiDou', 'B2', / B2$/, 0]];
    const cn0 = [];
    for (const [sys, band] of bands) {
        // the satellite columns of one constellation and band, in the CSV's block order
        const cols = cn0Columns(trk, sys, band);
        if (cols.some(i => trk.rows.some(r => r[i] !== ''))) cn0.push('cn0-' + sys + '-' + band);
    }
    if (column(trk, 'SBAS CNo').some(v => v !== '')) cn0.push('cn0-SBAS-L1');
    if (cn0.length) drawn.push(...cn0); else empty.push('cn0');

    const ins = readCsv(base + '-ins.csv');
    const insCharts = { acc: ['Acc X [g]', 'Acc Y [g]', 'Acc Z [g]'], gyr: ['Gyr X [deg/s]', 'Gyr Y [deg/s]', 'Gyr Z [deg/s]'],
                        mag: ['Mag X [mT]', 'Mag Y [mT]', 'Mag Z [mT]'], 'imu-temp': ['IMU Temp [C]'] };
    const insDrawn = Object.entries(insCharts).filter(([, cols]) => any(ins, ...cols)).map(([id]) => id);
    if (insDrawn.length) drawn.push(...insDrawn); else empty.push('ins');

    const canvases = [];
    const fix = column(nav, 'Pos Mode').some((m, i) => m !== '' && m !== '0' && nav.rows[i][nav.head.indexOf('Lat [deg]')] !== '');
    (fix ? canvases : empty).push('trajectory');
    // The sky plot from the SV AZ EL messages (type 151) of the statistics report's message table.
    const skyMessages = /^ +151: +[1-9]/m.test(readFileSync(base + '-stats.txt', 'latin1'));
    (skyMessages ? canvases : empty).push('sky');
    return { drawn, canvases, empty };
}

// Indexes of the tracking CSV's C/N0 columns of a constellation and band: the columns "n B" of the
// block of that constellation (GPS 32, GLONASS 14, Galileo 36, BeiDou 36 satellites, two bands each).
export function cn0Columns(trk, sys, band) {
    const blocks = { GPS: [32, 'L1', 'L2'], GLONASS: [14, 'G1', 'G2'], Galileo: [36, 'E1', 'E2'], BeiDou: [36, 'B1', 'B2'] };
    let at = trk.head.indexOf('1 L1');
    for (const [name, [n, b1, b2]] of Object.entries(blocks)) {
        if (name === sys) {
            const k = band === b1 ? 0 : band === b2 ? 1 : -1;
            return Array.from({ length: n }, (_, i) => at + 2 * i + k);
        }
        at += 2 * n;
    }
    return [];
}
